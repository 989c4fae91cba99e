#pragma once
// The jobs this user's assistant has handed on to the converter, kept in a small file of
// its own ($XDG_STATE_HOME/morvane/Morvanea.jobs) until each one's conversion is over.
//
// Once a job is moved into the output folder only its converter knows what becomes of
// it. An assistant killed together with its converters (a session's process group, the
// OOM killer) left those jobs in the output folder for good; with the record the next
// start finds them and has them converted. A job is converted again only when its
// PostScript file is still there, still this user's own, and no complete PDF was made
// from it since it was handed on.

#include <cstdint>
#include <string>
#include <vector>

namespace handedon {

struct Record {
    std::string path;        // the job in the output folder
    std::int64_t since = 0;  // when it was handed on, nanoseconds since the epoch
    int pid = 0;             // its converter's process, 0 while it waits for its turn
};

std::string RecordPath();

// The records; none when there is no file or it cannot be read. A line that cannot be
// read is left out.
std::vector<Record> Load();
// Replaces the file as a whole (a new file renamed onto it), so that a kill at any
// moment leaves either the old records or the new ones. False when it cannot be written.
bool Save(const std::vector<Record>& records);

// One record as a line and back: since, pid and path separated by tabs; in the path a
// backslash, tab, CR and LF are written as \\, \t, \r, \n.
std::string FormatLine(const Record& r);
bool ParseLine(const std::string& line, Record& r);

std::int64_t Now();

// A complete PDF (it begins with "%PDF-" and ends with "%%EOF") was made from the job
// since that time: the converter's name for it, "<name>.pdf", or one of its numbered
// names "<name>(1).pdf", "<name>(2).pdf" ... that it takes when that one is there.
bool PdfMadeSince(const std::string& psPath, std::int64_t since);

// The process is still a converter at work on that job (its command line names it):
// after a restart of the assistant, its converters may have lived on.
bool ConverterStillRuns(int pid, const std::string& psPath);

// The most conversions that run at once: the processors this program may use, at
// least 2.
int DefaultLimit();

}  // namespace handedon
