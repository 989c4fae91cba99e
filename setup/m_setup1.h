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
