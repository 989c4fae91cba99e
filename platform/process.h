#pragma once
// Starting programs from a Windows command line, and watching them end.
//
// The suite builds command lines as text ("<program> <arguments>") and starts them
// with a window style; it then polls the exit code, which reads STILL_ACTIVE while
// the program runs. Here the text is split the Windows way, the program name goes
// through the table of program names and PATH, and the program is started without a
// shell. Programs of the suite also receive the argument text exactly as the sender
// built it (see commandLine()), because they parse it themselves.
//
// Calls return a status; nothing throws and nothing exits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Window styles as the suite passes them (Visual Basic's values).
enum WindowStyle : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

// The exit code of a process that has not ended yet.
inline constexpr std::uint32_t STILL_ACTIVE = 259;

// ---- Command lines ----

struct CommandLineParts {
    std::string program;            // the first word, without its quotes
    std::string tail;               // the rest after the blanks that follow the program, unchanged
    std::vector<std::string> args;  // the tail split into arguments
};

// Program first: in double quotes up to the next double quote, otherwise up to the
// first blank or tab. The tail by the usual rules: blanks and tabs separate; double
// quotes group and are removed; 2n backslashes before a quote give n backslashes and
// the quote groups, 2n+1 give n backslashes and a literal quote; backslashes before
// anything else are literal; inside quotes "" is a literal quote; "" alone is an
// empty argument.
CommandLineParts splitCommandLine(const std::string& commandLine);
std::vector<std::string> splitArguments(const std::string& tail);

// One argument in the form splitArguments() reads back unchanged: as it is when it
// needs nothing, else in double quotes with quotes and the backslashes before them
// escaped. quoteArgumentAlways() quotes even a plain word.
std::string quoteArgument(const std::string& arg);
std::string quoteArgumentAlways(const std::string& arg);

// ---- Program names ----

struct ProgramName {
    const char* windowsName;  // as the suite spells it: "MorvaneA.exe"
    const char* nativeName;   // the program file here: "morvanea"
};
const std::vector<ProgramName>& programNames();

// The native file name of a Windows program name of the suite, ignoring letter case
// and any folder: "C:/x/MORVANE.EXE" -> "morvane". "" for a name not in the table.
std::string nativeProgramName(const std::string& windowsName);

// True when the file name of path is one of the suite's native program names.
bool isSuiteProgram(const std::string& path);

// The file a program name denotes, or "" when there is none. A name with a folder is
// looked for in that folder only; a bare name in the running program's folder, then
// in the absolute folders of PATH (there only executable files count). The table's native name is tried
// before the name as given, and a name that does not match exactly may match another
// letter case, as on Windows.
std::string resolveProgram(const std::string& program);

// ---- Starting ----

// Another user for the started program (only root can start one): its ids, the
// supplementary groups of its account, its home folder as working directory, and an
// environment of its own instead of ours.
struct RunAs {
    unsigned uid = 0;
    unsigned gid = 0;
    std::string name;  // the account, for its supplementary groups
    std::string home;  // the working directory; "" keeps ours
    std::vector<std::string> environment;  // "NAME=value" entries: all the program gets
};

struct StartOptions {
    // Where the started program's standard output and error go: "" = where ours go,
    // otherwise a file that is created or emptied.
    std::string stdoutPath;
    std::string stderrPath;
    // Set: the program runs as that user (see RunAs); it cannot be started otherwise.
    std::optional<RunAs> runAs;
};

struct StartResult {
    int pid = 0;          // the process identifier (what Visual Basic's Shell returns)
    std::string program;  // the program file that was (or would have been) started
    int error = 0;        // errno when it could not be started
    std::string message;  // "cannot start <program>: <strerror>", or "" on success
    bool ok() const { return pid > 0; }
};

// Starts a command line. The window style goes to programs of the suite (see
// startWindowStyle()); other programs ignore it. Handles and descriptors of ours are
// not inherited. The process runs on its own; see OpenProcess() to watch it.
StartResult StartProcess(const std::string& commandLine, int windowStyle, const StartOptions& options = {});

// ---- Watching ----

// A handle to a process we started. Each OpenProcess() needs its CloseHandle().
struct ProcessHandle {
    int pid = 0;
    bool valid() const { return pid > 0; }
};

// Opens a process that this program started (also one that has ended since, while
// its code is remembered). An invalid handle for any other identifier.
ProcessHandle OpenProcess(int pid);

// The exit code: STILL_ACTIVE while the process runs, then its own code; a process
// killed by a signal gets 128 + the signal number. False for an invalid handle.
bool GetExitCodeProcess(const ProcessHandle& handle, std::uint32_t& exitCode);

// Waits at most maxMs for the process to end and returns as soon as it has ended
// (true), or false after maxMs or for an invalid handle. maxMs 0 only looks.
bool waitForExit(const ProcessHandle& handle, std::uint32_t maxMs);

void CloseHandle(ProcessHandle& handle);

// A new descriptor (the caller closes it) that becomes readable when the process ends,
// for an event loop to wait on; -1 when the system gives none or the process has ended.
int processDescriptor(const ProcessHandle& handle);

// Collects the exit codes of started programs that have ended, so none lingers as a
// zombie. Every call above does this too; a long-running program may call it now
// and then.
void reapChildren();

// ---- The receiving side ----

// The text after the program's name, as Windows gives it to a program. Started by
// StartProcess() as a program of the suite: exactly the text the sender built.
// Otherwise (from a shell) rebuilt from argv: arguments joined by blanks, quoted
// where they need it, and every name after a "/m" switch quoted, as the merge form
// expects; "/q /o out.pdf in.ps" and "config" stay as they are.
std::string commandLine(int argc, char** argv);
std::string joinArguments(const std::vector<std::string>& args);

// The window style this program was started with; vbNormalFocus when not told.
int startWindowStyle();

}  // namespace platform
