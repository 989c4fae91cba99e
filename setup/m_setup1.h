#pragma once
// Setup's main module: its process-wide state, the debug log, where Setup takes its
// files from, and the installation sequence. One instance, used only on the
// user-interface thread.

#include <functional>
#include <string>
#include <vector>

namespace mSetup1 {

struct State {
    bool debugOn = false;
    std::string installDir;
    std::string workingDir;
    std::string outputDir;
    double progressFullWidth = 0;
    // The folder last confirmed in the directory chooser; kept between uses.
    std::string chosenDir;
    // /S: no questions, the step lines and every message on standard output.
    bool silent = false;
    // Started without a display and without a desktop script: nobody could use a window.
    bool noDisplay = false;
};

extern State state;

// Back to the state of a freshly started process (programs run in-process in tests).
void resetState();

// ---- Debug log ----

// platform::logDir() + "/Morvanes.log".
std::string DebugLogPath();
// Creates the log anew and keeps it open; false when it cannot be created.
bool OpenDebugLog();
void CloseDebugLog();
// One line followed by CR LF, while debugOn; each line reaches the file at once.
void Log(const std::string& line);
// Message 5, ten blanks and the program's version.
std::string VersionLine();

// ---- The source folder ----

// The folder Setup takes its files from: $MORVANE_SETUP_SOURCE when set, else the folder
// of the running program. Setup makes it the current directory at start.
std::string SourceFolder();
// A file of the source folder by its name there. The files of a build or installed tree
// lie in the program folder and beside it: "<source>/<name>", "<source>/../share/morvane/
// <name>", "<source>/../libexec/morvane/<name>". A program of the suite may be given by
// its Windows name ("MorvaneA.exe"). The first that exists, else "<source>/<name>".
std::string SourceFile(const std::string& name);
// The CUPS backend of the source tree: "<source>/../lib/cups/backend/morvane", else
// "<source>/morvane-backend"; "" when there is none.
std::string SourceBackend();

// ---- Searching the drives (tests narrow it to their own folders) ----

struct FileSearch {
    // FindFile1::FindFileOnDrives
    std::function<std::string(const std::string& fileName)> onDrives;
    // FindFile1::SearchDriveForFile
    std::function<std::string(const std::string& root, const std::string& fileName)> inTree;
};
FileSearch& fileSearch();

// ---- What the installation needs of the main window ----

class SetupView {
public:
    virtual ~SetupView() = default;
    virtual void SetProgress(int /*percent*/) {}
};
SetupView& view();
void setView(SetupView* window);

// ---- Folders and names ----

// The default install folder: the program-files folder & "/morvane".
std::string DefaultInstallDir();
// The default working folder. Installing for everybody (as root) the print jobs of all
// users land in one shared drop folder beside the machine store
// (platform::machineDir() + "/jobs"); a user who installs for themselves keeps the
// install folder as working folder.
std::string DefaultWorkingDir();
// Whether this Setup installs for all users (runs as root).
bool ForAllUsers();

// The printer's port: workingDir & "/Morvane.ps", one leading and one trailing character
// removed first when workingDir begins with a double quote.
std::string PortName(const std::string& workingDir);
// "desktop" in any letter case.
bool IsDesktop(const std::string& outputDir);
// "" and "nicht gefunden" count as not set.
bool IsSet(const std::string& registryText);

// ---- The quit request to a running assistant ----

// The folder a running assistant watches: the first that is set of MorvaneWorkingDir
// under the local machine, under the current user, and in the environment; else the
// fallback.
std::string WatchedFolder(const std::string& fallback);
// Writes the quit request as "Morvane.ps" into the folder and waits at most waitMs (real
// time) for an assistant to take it. A job file that is waiting there is never replaced:
// the request waits for it to be taken first, and is left out if it is not. A request
// that nobody took is taken back, so no assistant started later reads it. True when an
// assistant took the request.
bool SendQuitRequest(const std::string& folder, unsigned waitMs);
// Ends every running assistant: the quit request into each user's own folder in the
// working folder and into the working folder itself (all at once, one wait of at most
// waitMs), then SIGTERM to whatever assistant still runs from the install folder's
// program file (one that watches a folder of its own choosing).
void StopAssistants(const std::string& workingFolder, const std::string& installDir, unsigned waitMs);

// The folders of an installation for all users: the working folder becomes root's
// alone (0755; the port makes each user's own folder in it) unless it holds anything
// but the suite's job files (then it is somebody's and stays as it is); an output folder
// other than the desktop that Setup just made (root's and empty) becomes a drop folder
// for everybody's PDFs (1777).
void PrepareSharedFolders(const std::string& workingFolder, const std::string& outputDir);

// Makes the printer take jobs only in the submitting user's real name (an installation
// for all users; see platform/cups_policy.h). A failure is said, not fatal.
void SecurePrinter(const std::string& printer);
// Makes an existing queue of that name keep documents' fonts as fonts on their way
// through CUPS' filters (platform/cups_policy.h). A failure is said, not fatal.
void KeepFontsInPrinter(const std::string& printer);
// Starts the assistant: for a user's own installation as that user; as root for the
// desktop user who ran Setup through sudo or pkexec (none when there is none).
void StartAssistant();

// ---- Speaking to the administrator ----

// Silent mode: one line on standard output (a message's line breaks kept); otherwise
// nothing. Tests catch the lines through sayOutput().
void Say(const std::string& text);
std::function<void(const std::string&)>& sayOutput();
// A message: on standard output in silent mode, else in a message box.
void Tell(const std::string& text, int buttons, const std::string& title);

// ---- Before anything is changed ----

// What Setup asks of the machine before it installs; tests put in their own answers.
struct InstallChecks {
    std::function<bool()> administrator;  // ForAllUsers
    std::function<bool()> printServer;    // PrintServerReachable
};
InstallChecks& installChecks();
// The CUPS server answers (an empty list of printers is an answer).
bool PrintServerReachable();
// 0 when the installation may begin; else the message that says why not (130: not an
// administrator, 132: CUPS is not running).
int InstallBlocker();

// ---- What the installation made that was not there before ----

// Notes the path and each of its folders that do not exist yet, so that the removal can
// take away exactly those (HKLM "SetupCreated", one path a line).
void NoteCreated(const std::string& path);
// The path and its folders that do not exist yet (deepest first), to be noted once the
// installation is sure to begin.
std::vector<std::string> NotYetThere(const std::string& path);
void NoteCreated(const std::vector<std::string>& paths);
std::vector<std::string> CreatedByInstall();
// Deepest first: a noted file goes (a list file only when nothing but empty sections is
// left in it), a noted folder when it is empty; a noted "mime" folder whose packages are
// gone holds only what update-mime-database generated and goes whole.
void RemoveCreated(const std::vector<std::string>& paths);

// ---- The programs on the PATH ----

// The programs a user starts by name.
inline constexpr const char* kLinkedPrograms[] = {"morvane",  "morvanea",    "mvjoin",
                                                  "mvmailer", "morvane-reg", "morvane-uninstall"};
// $MORVANE_LINK_DIR when it is an absolute folder, else /usr/local/bin for all users and
// ~/.local/bin for one.
std::string ProgramLinkDir();
// Symbolic links in ProgramLinkDir to the installed programs (the mail launcher where it
// was placed). A file there that is not our link stays untouched.
void LinkPrograms();
// Removes those links, and only links that point into the install folder or at the mail
// launcher.
void UnlinkPrograms(const std::string& installDir, const std::string& mailer);

// The printer "Morvane" exists, is not stopped and accepts jobs; why not otherwise.
bool PrinterWorks(std::string& why);

// ---- The installation ----

// The whole sequence; ends the program.
[[noreturn]] void Install();

// Its steps, in order (each ignores its own failures unless it says otherwise).
void StopOldAssistant();     // 2
void DeleteOldFiles();       // 3
void CopyFiles();            // 4
void RegisterFolders();      // 5
void RegisterAssociation();  // 6
void RegisterUninstall();    // 7
void RegisterAutostart();    // 8
void MakeStartMenu();        // 9
// 10: true when Ghostscript is there. Otherwise message 6, the download window, and the
// program ends (exit code 1).
bool CheckGhostscript();
void CheckAssistantCopied();  // 11
// The program icon into the icon theme (after the Start menu, whose entries show it).
void InstallIcons();

struct PrinterSteps {
    std::string portName;
    bool printerPossible = true;
};
void MakePort(PrinterSteps& p);                  // 12
void MakePrinter(PrinterSteps& p);               // 13
void ShowImportantSteps(const PrinterSteps& p);  // 14
void PlaceMailLauncher();                        // 15
[[noreturn]] void Finish();                      // 16

// The three driver names the printer is tried with, in order.
inline constexpr const char* kDriverNames[] = {"Apple Laserwriter 12/600", "Apple Color LW 12/660 PS",
                                               "Apple LaserWriter"};

// The folder that holds "msoe.dll", or "".
std::string FindOutlookExpressDir();

// The shortcut files of the Start-menu folder, in the current language (".lnk" names).
struct Shortcut {
    std::string linkName;
    std::string target;
};
std::vector<Shortcut> StartMenuShortcuts(const std::string& installDir);
// The Start-menu folder: the common Programs folder & "/Morvane".
std::string StartMenuFolder();

}  // namespace mSetup1
