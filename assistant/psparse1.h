#pragma once
// The check of print files on Windows 95, 98 and Me (every system whose `OS` variable is
// not "windows_nt"): the job is copied line by line, losing the first control character
// DC4 (code 20) that the printer drivers of those systems put into it.

#include <string>

namespace PSParse1 {

// Copies source to target (file names in the working folder; an existing target is
// replaced), removing the first code 20 of the job, then deletes source. Lines end at
// CR LF or a lone CR (a lone LF stays inside its line) and are written with CR LF.
// With the debug log on it writes line 014 and the check log "w9x.log". Any failure
// ends it quietly: both files closed, source kept.
void ParseW95PsFile(const std::string& source, const std::string& target);

}  // namespace PSParse1
