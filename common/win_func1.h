#pragma once
// Handing documents, programs and web addresses to the desktop, and the folder where
// programs are installed.

#include <string>

namespace WinFunc1 {

// What the shell answers: above 32 is success.
inline constexpr int kShellStarted = 42;
inline constexpr int SE_ERR_FNF = 2;       // the file (or its program) is not there
inline constexpr int SE_ERR_NOASSOC = 31;  // nothing opens it with that verb

// Opens a document, program or web address with the verb ("open") and show mode.
// A document goes to the program its extension is associated with in HKCR
// (".ext" -> ProgID -> shell\<verb>\command, "%1" replaced by the file), a web
// address to its scheme's handler there; without an association "open" hands it to
// xdg-open. A program of the suite is started. Lets pending window events run twice
// afterwards. True when the result is above 32.
bool ShellOpen(const std::string& file, int showMode, const std::string& verb);

// The same, giving the shell's result code.
int shellExecute(const std::string& verb, const std::string& file, int showMode);

// An association's command with "%1" replaced by the file so that the file stays one
// argument whatever it contains, inside the command's quotes or not.
std::string fillCommand(const std::string& command, const std::string& file);

// The folder where programs are installed, without a trailing separator:
// the environment variable "programfiles" when it is not empty (unchanged);
// otherwise the program folder that holds the HTML handler's folder (HKCR
// "htmlfile\shell\open\command": /opt or ~/.local/opt); otherwise, also when the
// handler lives among the system's own programs, platform::programFilesDir().
std::string FindProgramFilesDir();

}  // namespace WinFunc1
