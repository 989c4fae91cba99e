#pragma once
// morvane-reg: reads and changes the registry store from a shell, with the syntax an
// administrator knows from Windows' reg.exe:
//   morvane-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
//   morvane-reg query  KEY [/v NAME | /ve] [/s]
//   morvane-reg delete KEY [/v NAME | /ve | /va] [/f]
// KEY starts with its root (HKLM, HKCU, HKCR, HKU, HKCC or the long names).

#include <iosfwd>
#include <string>
#include <vector>

namespace regtool {

// Runs one command; returns the exit code (0 success, 1 failure). Questions (overwrite,
// delete) are read from `in`; no answer counts as "No".
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);

}  // namespace regtool
