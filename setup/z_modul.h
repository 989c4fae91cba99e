#pragma once
// Setup's look for Ghostscript: the registered AFPL and GNU Ghostscript, the rule that
// accepts a "gswin32c.exe" found on the drives, and running an installer until it ends.

#include <string>

namespace ZModul {

// The path of "gswin32c.exe" of the registered GNU Ghostscript (HKLM
// "software\gnu ghostscript", last version subkey, GS_DLL cut at "gsdll32.dll"); the
// marker "nicht gefunden" when the key does not exist; "" when the entry is incomplete.
std::string FindGnuGhostscript();

// The same for AFPL Ghostscript, falling back to GNU Ghostscript as described there.
std::string FindGhostscript();

// A lookup's result counts when it is not empty and names an existing file. A program
// of the suite counts under its Windows name: "<folder>/gswin32c.exe" is the bridge
// "gswin32c" in that folder. A bridge whose gs is missing does not count.
bool NamesExistingFile(const std::string& path);

// A "gswin32c.exe" found by searching the drives counts only below a 7.0x folder: the
// path must contain "7.0" (letter case counts), and a bridge whose gs is missing does
// not count.
bool AcceptDriveSearchResult(const std::string& path);

// Starts the command line with the window style and returns when the started program
// has ended, letting window events run meanwhile. A program that cannot be started is
// not waited for.
void ShellAndWait(const std::string& command, int windowStyle);

// The Ghostscript installer shipped beside Setup: the first file of the folder, in name
// order, whose name matches "gs*.run" without regard to letter case; "" when none.
std::string FindGhostscriptInstaller(const std::string& folder);

}  // namespace ZModul
