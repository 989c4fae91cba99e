/*
 * Holds the assistant's process-wide state and the helpers around it: a debug log that writes only
 * while state.debugOn is set, a one-per-user lock kept as an flock on an open descriptor, and the
 * rules that pick the working and output folders from environment and registry values. EnterFolder
 * turns a working folder into baseDir and this user's currentDir, and tells the tray view when
 * currentDir changes; FindWorkingDir calls it and then checks the user's folder. The view and
 * launcher are replaceable pointers that fall back to built-in defaults, and resetState puts all
 * of it back as a fresh process has it.
 */
#include "assistant/morvane_a1.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/debug_log.h"
#include "common/os_version1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "ui/msgbox.h"

#ifndef MORVANE_VERSION_TEXT
// Used only by VersionLine; a build that defines MORVANE_VERSION_TEXT replaces this fallback.
#define MORVANE_VERSION_TEXT "0.0.0"
#endif

namespace fs = std::filesystem;

namespace MorvaneA1 {

State state;

namespace {

DebugLogFile g_log;
int g_lockFd = -1;

// A TrayView whose methods do nothing, so calls such as view().currentDirChanged() are harmless
// before a form calls setView, and setView(nullptr) goes back to it.
TrayView g_nullView;
TrayView* g_view = &g_nullView;

// The default launcher; setLauncher(nullptr) goes back to it.
Launcher g_platformLauncher;
Launcher* g_launcher = &g_platformLauncher;

// Open handles of the programs started, so that a caller can read an exit code after
// the program has ended.
std::map<int, platform::ProcessHandle> g_handles;

// Strips trailing slashes but keeps a lone "/", so the root stays a path: "/srv/spool//" gives
// "/srv/spool".
std::string withoutTrailingSeparators(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool FolderExists(const std::string& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

std::string hkcu(const char* name) {
    return Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, name);
}
std::string hklm(const char* name) {
    return Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, name);
}

}  // namespace

// Handles are closed and the map emptied here, so an id from before the reset gets exit code 1 and
// descriptor -1.
void resetState() {
    CloseDebugLog();
    ReleaseInstanceLock();
    ForgetConversionWatches();
    for (auto& [id, h] : g_handles) platform::CloseHandle(h);
    g_handles.clear();
    state = State{};
    g_view = &g_nullView;
    g_launcher = &g_platformLauncher;
}

// ---------------------------------------------------------------------------- debug log

std::string DebugLogPath() {
    return platform::logDir() + "/Morvanea.log";
}

bool OpenDebugLog() {
    return g_log.open(DebugLogPath());
}

bool OpenDebugLogKeep() {
    return g_log.isOpen() || g_log.open(DebugLogPath(), true);
}

void CloseDebugLog() {
    g_log.close();
}

bool DebugLogOpen() {
    return g_log.isOpen();
}

// Nothing is written while debugOn is false, even when the log file is open.
void Log(const std::string& line) {
    if (state.debugOn) g_log.write(line);
}

std::string VersionLine() {
    return Texte1::msg(5) + " Assistent Version " + MORVANE_VERSION_TEXT;
}

std::string OsLine() {
    return "OS = " + OS_Version1::WindowsVersionName();
}

// ------------------------------------------------------------------------ instance lock

std::string InstanceLockPath() {
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder counts only when it is set, non-empty and absolute; "run/user" falls back
    // to the log folder.
    std::string dir = rt && *rt && rt[0] == '/' ? std::string(rt) : platform::logDir();
    return dir + "/morvanea.lock";
}

bool AcquireInstanceLock() {
    if (g_lockFd >= 0) return true;
    std::string path = InstanceLockPath();
    std::error_code ec;
    // Errors are ignored: a folder that cannot be made makes the open below fail, which still lets
    // the assistant run.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // O_NOFOLLOW refuses a symbolic link at the lock path; O_CLOEXEC keeps the descriptor, and
    // with it the lock, out of the converters this program starts.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // g_lockFd stays -1, so a later call tries again.
    if (fd < 0) return true;
    // LOCK_NB returns at once: EWOULDBLOCK means another process holds the lock (false); any other
    // error is treated as having it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return err != EWOULDBLOCK;
    }
    // The lock lasts as long as this descriptor stays open.
    g_lockFd = fd;
    return true;
}

void ReleaseInstanceLock() {
    if (g_lockFd >= 0) ::close(g_lockFd);
    g_lockFd = -1;
}

// ------------------------------------------------------------------------------ folders

bool IsSet(const std::string& value) {
    return !value.empty() && value != Registery1::kKeyNotFound;
}

// Each %NAME% is replaced by the variable's value: with HOME=/home/u, "%HOME%/out" gives
// "/home/u/out". A lone '%' with no partner, and everything after it, is kept as it stands.
std::string ExpandEnvRefs(const std::string& text) {
    std::string out;
    std::string rest = text;
    for (;;) {
        std::size_t first = rest.find('%');
        if (first == std::string::npos) return out + rest;
        std::string before = rest.substr(0, first);
        std::string after = rest.substr(first + 1);
        std::size_t second = after.find('%');
        if (second == std::string::npos) return out + rest;
        // A blank between the two percents means no name: "%a b%x%" keeps the first '%' as text
        // and goes on from "a b%x%", so only %x% is expanded.
        if (after.substr(0, second).find(' ') != std::string::npos) {
            out += before + "%";
            rest = after;
            continue;
        }
        std::string name = after.substr(0, second);
        rest = after.substr(second + 1);
        out += before;
        // "%%" disappears.
        if (name.empty()) continue;
        std::string value = platform::GetEnv(name);
        // An unset or empty variable keeps its reference, "%NAME%".
        out += value.empty() ? "%" + name + "%" : value;
    }
}

void FindWorkingDir() {
    std::string dir = state.baseDir.empty() ? state.currentDir : state.baseDir;
    // Later sources win: environment over the folder entered before, HKLM over the environment,
    // HKCU over all.
    if (std::string env = platform::GetEnv(Settings::kWorkingDir); !env.empty()) dir = env;
    if (std::string v = hklm(Settings::kWorkingDir); IsSet(v)) dir = v;
    if (std::string v = hkcu(Settings::kWorkingDir); IsSet(v)) dir = v;
    state.workingDir = ExpandEnvRefs(dir);
    std::string before = state.currentDir;
    EnterFolder(state.workingDir);
    if (state.currentDir != before) Log("007 MorvaneWorkingDir = " + state.workingDir);

    // The user's own folder: made here where the working folder lets us (it is ours, or a
    // drop folder); in a working folder of the administrator's the port makes it.
    const char* own = state.currentDir.c_str();
    struct stat st {};
    bool present = ::lstat(own, &st) == 0;
    // The folder is made only when lstat reported it missing; the second lstat fills st for the
    // checks below.
    if (!present && errno == ENOENT && ::mkdir(own, 0700) == 0) present = ::lstat(own, &st) == 0;
    // lstat does not follow links, so a link to a folder fails S_ISDIR; the folder must also
    // belong to the effective user and allow writing and searching.
    bool usable = present && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && FolderUsable(own);
    // The user's folder is missing while the working folder exists, so it is left for the
    // printer's port to make.
    bool waitingForPort = !present && FolderExists(state.baseDir);
    // The printer's port writes into this folder; when it cannot, nothing will ever
    // arrive, so say so once (not on every pass).
    if (usable || waitingForPort) {
        // Clearing it lets a later trouble with the same folder be reported again.
        state.workingTroubleReported.clear();
    } else if (state.workingTroubleReported != state.currentDir) {
        state.workingTroubleReported = state.currentDir;
        ui::MsgBox(Texte1::msg(76) + state.currentDir + Texte1::msg(77), ui::vbExclamation, Texte1::msg(3));
    }
}

std::string UserName() {
    // Looked up once per process; when the password database has no entry, the numeric id is used,
    // such as "1000".
    static const std::string name = [] {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        ::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found);
        return found ? std::string(found->pw_name) : std::to_string(::geteuid());
    }();
    return name;
}

bool FolderUsable(const std::string& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

void EnterFolder(const std::string& dir) {
    if (dir.empty()) return;
    std::string before = state.currentDir;
    std::string from = state.baseDir.empty() ? state.currentDir : state.baseDir;
    fs::path p(dir);
    // A relative folder is taken from baseDir, else currentDir, else the process's directory:
    // baseDir "/srv/spool" and "../pdf" give "/srv/pdf".
    if (p.is_relative()) p = fs::path(from.empty() ? fs::current_path().string() : from) / p;
    state.baseDir = withoutTrailingSeparators(p.lexically_normal().string());
    // The root as base gives "/u", not "//u".
    state.currentDir = (state.baseDir == "/" ? "" : state.baseDir) + "/" + UserName();
    if (state.currentDir != before) view().currentDirChanged();
}

std::string StartableProgram(const std::string& path) {
    // Kept unchanged when empty, already quoted or without a blank; "/opt/my apps/morvane" becomes
    // quoted.
    if (path.empty() || path[0] == '"' || path.find(' ') == std::string::npos) return path;
    return "\"" + path + "\"";
}

std::string OutputPrefix(bool expand) {
    std::string prefix =
        Registery1::ReadRegString(Settings::HKCU, Settings::kShellFoldersKey, Settings::kDesktop) + "/";
    if (std::string v = hklm(Settings::kOutputDir); IsSet(v)) prefix = v + "/";
    if (std::string env = platform::GetEnv(Settings::kOutputDir); !env.empty()) prefix = env + "/";
    if (std::string v = hkcu(Settings::kOutputDir); IsSet(v)) prefix = v + "/";
    if (!expand) return prefix;
    prefix = ExpandEnvRefs(prefix);
    // A relative folder lies in the current directory, as it did on Windows.
    if (!prefix.empty() && prefix[0] != '/') prefix = state.currentDir + "/" + prefix;
    return prefix;
}

std::string PathIn(const std::string& name) {
    // Avoids "//name" when currentDir is "/".
    return state.currentDir == "/" ? "/" + name : state.currentDir + "/" + name;
}

// ---------------------------------------------------------------------- view, launcher

TrayView& view() {
    return *g_view;
}
void setView(TrayView* v) {
    g_view = v ? v : &g_nullView;
}

int Launcher::start(const std::string& commandLine, int windowStyle) {
    platform::StartResult r = platform::StartProcess(commandLine, windowStyle);
    if (!r.ok()) return 0;
    // The process id is the id callers use from then on; the handle stays open until release or
    // resetState.
    g_handles[r.pid] = platform::OpenProcess(r.pid);
    return r.pid;
}

std::uint32_t Launcher::exitCode(int id) {
    auto it = g_handles.find(id);
    std::uint32_t code = 1;
    // An unknown id and a failed query both give 1.
    if (it == g_handles.end() || !platform::GetExitCodeProcess(it->second, code)) return 1;
    return code;
}

int Launcher::endDescriptor(int id) {
    auto it = g_handles.find(id);
    return it == g_handles.end() ? -1 : platform::processDescriptor(it->second);
}

// After release, exitCode for the id gives 1 and endDescriptor -1.
void Launcher::release(int id) {
    auto it = g_handles.find(id);
    if (it == g_handles.end()) return;
    platform::CloseHandle(it->second);
    g_handles.erase(it);
}

Launcher& launcher() {
    return *g_launcher;
}
void setLauncher(Launcher* l) {
    g_launcher = l ? l : &g_platformLauncher;
}

}  // namespace MorvaneA1
