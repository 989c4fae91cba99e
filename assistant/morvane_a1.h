#pragma once
// The assistant's main module: its process-wide state, the debug log, the single-instance
// lock, the folder rules, and the print-file watcher in both of its modes. One instance,
// used only on the user-interface thread.
//
// The watcher works on files named without a folder ("Morvane.ps", "Step1.ps", "1.ps"),
// relative to the current directory, which FindWorkingDir sets to the working folder.
// That directory is kept as a path in the state (currentDir) rather than as the
// process's own working directory: on Linux a watched folder can be removed and made
// again while the program runs, and a path finds the new one where a process's
// directory would stay on the deleted one.

#include <cstdint>
#include <string>
#include <vector>

namespace MorvaneA1 {

// A job handed on to the converter, from the hand-on until its conversion is over.
struct HandedOnJob {
    std::string path;        // the job in the output folder
    std::int64_t since = 0;  // when it was handed on (nanoseconds since the epoch)
    bool started = false;    // its converter was started (or lived on from an earlier run)
    int id = 0;              // the launcher's id of the converter this run started
    int pid = 0;             // the process of the converter, this run's or an earlier run's
};

struct State {
    bool debugOn = false;
    std::string installDir;
    // installDir + "/morvane"; wrapped in double quotes once it held a blank and a job
    // was handed on (the quoted form then stays).
    std::string converterPath;
    std::string workingDir;
    // The folder the printer's port writes into (the working folder as a full path),
    // and this user's own folder in it, where the port puts this user's jobs: the
    // watcher's current directory.
    std::string baseDir;
    std::string currentDir;
    bool multiDocMode = false;
    int multiDocCount = 0;
    int refreshTick = 1;
    // The tray icon's animation: steps since it started (0..17), the frame shown last
    // (0..8), the blink picture (0..1).
    int animSteps = 0;
    int animFrame = 0;
    int blinkFrame = 0;

    // ---- our own bookkeeping ----
    // The jobs of the collection being made, as full paths in the order taken.
    std::vector<std::string> collected;
    // Multi-document conversions handed to the converter whose end is still awaited.
    int collectionsConverting = 0;
    // Jobs that could not be moved into the output folder, waiting in the working folder
    // under names of their own ("Step1-1.ps" ...), oldest first.
    std::vector<std::string> setAside;
    // The output folder's trouble was reported (once, until a job gets through again).
    bool outputTroubleReported = false;
    // The working folder last reported as unusable ("" none).
    std::string workingTroubleReported;
    // A watcher pass is running (a message box inside it lets the timers run).
    bool passRunning = false;
    // The job file last left alone (another user's, root's, not a file), as path and
    // inode, so that it is logged once.
    std::string leftAlone;
    // Jobs handed on whose conversion is not over, in the order handed on; the record
    // of an earlier run was read (handed_on.h).
    std::vector<HandedOnJob> handedOn;
    bool handedOnLoaded = false;
    // The most converters at once; 0: handedon::DefaultLimit().
    int conversionLimit = 0;
};

extern State state;

// Back to the state of a freshly started process: fields, log, lock, view, launcher.
void resetState();

// ---- Debug log ($XDG_STATE_HOME/morvane/Morvanea.log) ----

std::string DebugLogPath();
// Creates the log anew (emptied) and keeps it open; false when it cannot be created.
bool OpenDebugLog();
// Opens the log when it is not open yet, without emptying it; an open log stays.
bool OpenDebugLogKeep();
void CloseDebugLog();
bool DebugLogOpen();
// One line followed by CR LF while debugOn; each line reaches the file at once.
void Log(const std::string& line);
// "Morvane 2.11 Assistent Version 2.11.0" and "OS = Windows XP".
std::string VersionLine();
std::string OsLine();

// ---- One assistant per user ----

// $XDG_RUNTIME_DIR/morvanea.lock (the log folder when there is no runtime folder).
std::string InstanceLockPath();
// Takes the lock for the life of the process (flock on an open file, so it dies with
// the process). False when another assistant holds it. A lock file that cannot be
// made at all does not keep the assistant from running.
bool AcquireInstanceLock();
void ReleaseInstanceLock();

// ---- Folders ----

// A registry text that counts as set (neither "" nor "nicht gefunden").
bool IsSet(const std::string& value);
std::string ExpandEnvRefs(const std::string& text);
// The working-directory rule: sets workingDir and enters this user's folder in it
// (currentDir), writing line 007 when it changes. That folder is made when it is
// missing and the working folder lets us; otherwise the port makes it with the user's
// first job, and it is watched meanwhile without a word. A working folder that does not
// exist, or an own folder that is not a folder of this user's or cannot be written, is
// reported once (message 76, the folder, message 77), and watched all the same.
void FindWorkingDir();
// The login name of the user this assistant runs as (from the password database, not
// from the environment): the name of this user's folder in the working folder.
std::string UserName();
// The output-directory rule: the prefix, always ending in "/". expand false leaves the
// %NAME% references (the settings window shows them so).
std::string OutputPrefix(bool expand = true);
// A file of the current directory.
std::string PathIn(const std::string& name);
// Makes the working folder dir (a relative one is taken from the one before) the base
// and this user's folder in it the current directory.
void EnterFolder(const std::string& dir);
// A folder that exists and that this user can write into.
bool FolderUsable(const std::string& dir);
// A program path as a command line's first word: in double quotes when it holds a blank
// (a Windows command line would find such a program by trying; ours does not).
std::string StartableProgram(const std::string& path);

// ---- What the watcher does to the tray icon (the main form's part) ----

class TrayView {
public:
    virtual ~TrayView() = default;
    virtual void startAnimation() {}            // Timer2 on
    virtual void stopAnimation() {}             // Timer2 off
    virtual void animate() {}                   // AnimateTrayIcon
    virtual void startBlinking() {}             // Timer3 on
    virtual void stopBlinking() {}              // Timer3 off
    virtual void blink() {}                     // BlinkTrayIcon
    virtual void showNormalIcon() {}            // Image1, modify only
    virtual void setTrayIcon(int /*which*/) {}  // SetTrayIcon: re-registers the icon
    virtual void setMultiDocCaption(bool /*on*/) {}
    // The current directory changed: the folder watch follows it.
    virtual void currentDirChanged() {}
};
TrayView& view();
void setView(TrayView* v);

// ---- Starting programs ----

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts a command line without waiting; an id above 0, or 0 when it could not start.
    virtual int start(const std::string& commandLine, int windowStyle);
    // The exit code, 259 (STILL_ACTIVE) while it runs; 1 for an id it does not know.
    virtual std::uint32_t exitCode(int id);
    // The caller has no more questions about the program.
    virtual void release(int id);
    // A new descriptor (the caller closes it) that becomes readable when the program
    // ends, for the event loop to wake on; -1 when there is none.
    virtual int endDescriptor(int id);
};
Launcher& launcher();
void setLauncher(Launcher* l);

// ---- The watcher ----

// The converter's command line for a job: converterPath (quoted for good when it holds
// a blank), the target in double quotes, and " /a" unless noAutoConvert.
std::string ConverterCommandLine(const std::string& target, bool noAutoConvert);

// A job about to be moved into the output folder under that path is to be converted. It
// is recorded before the move, so that no kill between the move and the converter's
// start can lose it; RunConversions starts its converter.
void RecordHandOn(const std::string& path);
// The move did not happen after all.
void ForgetHandOn(const std::string& path);
// Notices the conversions that are over and starts waiting ones while fewer than the
// limit run. The first call takes up the jobs an earlier run handed on and did not see
// through.
void RunConversions();
// Stops waking on the running converters' ends (the state goes back to a fresh start).
void ForgetConversionWatches();

// One pass of the normal watcher.
void CheckForJob();
// The waiting job belongs to this user, or names none (terminal-server mode).
bool IsOwnJob();
// One pass in multi-document mode.
void CollectJob();
// The tray menu entry mnMultiDocMode.
void SwitchMultiDocMode();

// What Timer1 does on each tick: the pass of the current mode, and the icon refresh
// after a normal pass.
void Tick();
// A pass at once, for a change in the working folder between ticks: the same pass as
// a tick's, without the refresh.
void PassNow();

}  // namespace MorvaneA1
