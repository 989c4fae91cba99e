/*
 * Starts programs from Windows-style command lines and tracks them in a mutex-guarded table keyed
 * by pid. StartProcess splits the text, resolves the program through the name table, the running
 * program's folder and PATH, and spawns it by posix_spawn, or by fork when it must run as another
 * user. Suite programs also get the original argument text and window style in their environment,
 * which commandLine and startWindowStyle read back. OpenProcess, GetExitCodeProcess, waitForExit
 * and processDescriptor read the table and collect exit codes with non-blocking waitpid.
 * CloseHandle releases handles, so ended entries can be forgotten.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/env.h"

extern char** environ;

namespace platform {
namespace {

// The text a program of the suite was started with, and its window style.
constexpr const char* kCmdlineVar = "MORVANE_CMDLINE";
// Both variables are stripped from every child's environment and set again only for suite
// programs, so other children never pass stale values on.
constexpr const char* kWindowStyleVar = "MORVANE_WINDOW_STYLE";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Both slash kinds count, so "C:\x\a.exe" yields "a.exe".
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Exactly a slash and one ASCII letter, such as "/m" or "/Q"; "/mx" and "/1" are ordinary
// arguments.
bool isSwitch(const std::string& arg) {
    return arg.size() == 2 && arg[0] == '/' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'));
}

bool needsQuotes(const std::string& arg) {
    // An empty argument must be quoted, or it would vanish when the text is split again.
    return arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
}

// ---- program files ----

bool usableFile(const std::string& path, bool requireExec) {
    struct stat st;
    // Only regular files count, so a directory of the same name is passed over; requireExec
    // further demands execute permission for this process.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return !requireExec || access(path.c_str(), X_OK) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A file of that name in dir in another letter case (the first in name order).
std::string findIgnoringCase(const std::string& dir, const std::string& name, bool requireExec) {
    // An empty dir reads the current directory, while joinPath keeps the bare name, so the result
    // stays relative.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return "";
    std::string want = lowerAscii(name), best;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (lowerAscii(n) != want) continue;
        std::string full = joinPath(dir, n);
        // The smallest full path wins, so the choice does not depend on readdir order; "Setup.exe"
        // sorts before "setup.exe".
        if (usableFile(full, requireExec) && (best.empty() || full < best)) best = full;
    }
    closedir(d);
    return best;
}

std::vector<std::string> candidateNames(const std::string& base) {
    std::string native = nativeProgramName(base);
    // "mvjoin.exe" gives {"mvjoin", "mvjoin.exe"}; a name not in the table, or one equal to its
    // native name, gives only itself.
    if (native.empty() || native == base) return {base};
    return {native, base};
}

// ---- the table of started processes ----

struct Child {
    // Becomes readable when the process ends; -1 when the system gives none, or once the code has
    // been collected.
    int pidfd = -1;
    bool ended = false;
    // Stays STILL_ACTIVE until markEnded stores the real code.
    std::uint32_t code = STILL_ACTIVE;
    // Open handles; an entry with any is never forgotten.
    int handles = 0;
    // Set by the first OpenProcess; an opened entry is dropped as soon as it has ended and has no
    // handles left.
    bool opened = false;
    std::uint64_t endedAt = 0;  // order of ending, to forget the oldest first
};

// Ended processes that nobody opened are remembered for a while, so a caller that
// opens its process only after a very short program has ended still reads its code.
constexpr std::size_t kRememberedUnopened = 64;

// Guards gChildren and gEndCounter; every function named ...Locked expects it to be held.
std::mutex gMutex;
std::map<int, Child> gChildren;
std::uint64_t gEndCounter = 0;

std::uint32_t codeFromStatus(int status) {
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    // A signal death becomes 128 plus the signal number, so SIGKILL gives 137. A status that
    // neither exited nor was signaled gives 1.
    if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return 1;
}

void markEnded(Child& c, std::uint32_t code) {
    c.ended = true;
    c.code = code;
    c.endedAt = ++gEndCounter;
    // The table's descriptor is closed here, which is why waitForExit and processDescriptor work
    // on duplicates.
    if (c.pidfd >= 0) close(c.pidfd);
    c.pidfd = -1;
}

void reapOneLocked(int pid, Child& c) {
    if (c.ended) return;
    int status = 0;
    // WNOHANG keeps this from blocking; a result of 0 means the process still runs, and the entry
    // is left as it was.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
        markEnded(c, codeFromStatus(status));
    else if (r < 0 && errno == ECHILD)
        markEnded(c, 0);  // collected elsewhere; its code is lost
}

// Ended entries without handles are erased at once if ever opened. Unopened ones are kept until
// more than 64 pile up; then the oldest by end order go, so 70 lose the 6 that ended first.
void forgetLocked() {
    std::vector<std::pair<std::uint64_t, int>> unopened;
    for (auto it = gChildren.begin(); it != gChildren.end();) {
        Child& c = it->second;
        if (c.ended && c.handles == 0) {
            if (c.opened) {
                it = gChildren.erase(it);
                continue;
            }
            unopened.emplace_back(c.endedAt, it->first);
        }
        ++it;
    }
    if (unopened.size() <= kRememberedUnopened) return;
    // Pairs sort by endedAt first, so the oldest endings come first and the newest 64 survive.
    std::sort(unopened.begin(), unopened.end());
    for (std::size_t i = 0; i + kRememberedUnopened < unopened.size(); ++i)
        gChildren.erase(unopened[i].second);
}

void reapLocked() {
    for (auto& [pid, c] : gChildren) reapOneLocked(pid, c);
    forgetLocked();
}

int openPidfd(int pid) {
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        // Close-on-exec keeps later children from inheriting the descriptor.
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// The environment for the child: ours without the suite's start variables, and
// with them again for a program of the suite.
std::vector<std::string> childEnvironment(bool suite, const std::string& tail, int windowStyle) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name == kCmdlineVar || name == kWindowStyleVar) continue;
        env.push_back(std::move(entry));
    }
    if (suite) {
        // The tail is passed unchanged; the receiving commandLine() checks it against its own argv
        // before trusting it.
        env.push_back(std::string(kCmdlineVar) + "=" + tail);
        env.push_back(std::string(kWindowStyleVar) + "=" + std::to_string(windowStyle));
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    // The pointers point into strings, which must outlive the result and must not be resized; the
    // trailing null ends the list as exec expects.
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// posix_spawn cannot change the user, so this one forks. Everything that is not
// async-signal-safe (the group list, the strings) is made before the fork; the child
// only redirects, drops to the user, and execs. 0 or an errno value, as posix_spawn.
int spawnAsUser(const RunAs& who, const std::string& program, std::vector<char*>& argv,
                const StartOptions& options, pid_t& pidOut) {
    // Without root, a start is only allowed as our own uid; any other uid gets EPERM before
    // anything is done.
    if (::geteuid() != 0 && who.uid != ::geteuid()) return EPERM;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    // When 64 slots are too few, getgrouplist fails and sets count to the size it needs, so a
    // second call is made with the larger vector; if that fails as well, no groups are kept.
    if (::getgrouplist(who.name.c_str(), who.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(who.name.c_str(), who.gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    // The list always holds at least the primary group.
    if (groups.empty()) groups.push_back(who.gid);
    std::vector<std::string> envStrings = who.environment;
    std::vector<char*> envp = pointers(envStrings);
    int errPipe[2];
    // A successful execve closes the close-on-exec pipe, so the parent reads end-of-file; a
    // failing child writes its errno first.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return errno;

    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return err;
    }
    if (pid == 0) {
        auto fail = [&](int err) {
            // _exit skips atexit handlers and stdio flushing, which belong to the parent's copy.
            [[maybe_unused]] ssize_t n = ::write(errPipe[1], &err, sizeof err);
            ::_exit(127);
        };
        sigset_t none;
        sigemptyset(&none);
        // Dispositions and the mask are reset here, as the posix_spawn path does through its
        // attributes.
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const auto& [fd, path] : {std::pair{1, &options.stdoutPath}, {2, &options.stderrPath}}) {
            if (path->empty()) continue;
            int f = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            // The files are opened before privileges drop, so they are created with the caller's
            // rights.
            if (f < 0 || ::dup2(f, fd) < 0) fail(errno);
            ::close(f);
        }
        // A setgroups failure stops the start only under root; an unprivileged start as our own
        // uid carries on without it.
        if (::setgroups(groups.size(), groups.data()) != 0 && ::geteuid() == 0) fail(errno);
        // The gid is set before the uid, because after setuid the process could no longer change
        // its group.
        if (::setgid(who.gid) != 0 || ::setuid(who.uid) != 0) fail(errno);
        // If home cannot be entered the child works in "/", and the start fails only when that
        // fails too.
        if (!who.home.empty() && ::chdir(who.home.c_str()) != 0 && ::chdir("/") != 0) fail(errno);
        // Like a Windows process, the new one inherits none of our files.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(program.c_str(), argv.data(), envp.data());
        fail(errno);
    }
    ::close(errPipe[1]);
    int childErr = 0;
    ssize_t n;
    do n = ::read(errPipe[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);
    // A full errno-sized read means the child failed, so it is reaped at once and its errno
    // returned; end-of-file means execve succeeded.
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return childErr;
    }
    pidOut = pid;
    return 0;
}

}  // namespace

// ---- command lines ----

std::vector<std::string> splitArguments(const std::string& s) {
    std::vector<std::string> args;
    std::size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && isBlank(s[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = s[i];
            if (!quoted && isBlank(c)) break;
            if (c == '\\') {
                // Before a quote, k backslashes keep k/2, and an odd k makes the quote literal:
                // three backslashes and a quote give one backslash and a quote. Elsewhere all k
                // stay.
                std::size_t k = 0;
                while (i < n && s[i] == '\\') ++k, ++i;
                if (i < n && s[i] == '"') {
                    arg.append(k / 2, '\\');
                    if (k % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(k, '\\');
                }
            } else if (c == '"') {
                // Inside quotes a doubled quote is one literal quote and grouping goes on, so
                // "a""b" gives a"b.
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // It is pushed even when empty, so a lone "" gives one empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

CommandLineParts splitCommandLine(const std::string& commandLine) {
    CommandLineParts parts;
    std::size_t i = 0, n = commandLine.size();
    while (i < n && isBlank(commandLine[i])) ++i;
    if (i < n && commandLine[i] == '"') {
        // A quoted program ends at the very next quote, with no escapes. An unclosed quote makes
        // the rest the program and leaves the tail empty.
        std::size_t close = commandLine.find('"', i + 1);
        if (close == std::string::npos) {
            parts.program = commandLine.substr(i + 1);
            i = n;
        } else {
            parts.program = commandLine.substr(i + 1, close - i - 1);
            i = close + 1;
        }
    } else {
        std::size_t start = i;
        while (i < n && !isBlank(commandLine[i])) ++i;
        parts.program = commandLine.substr(start, i - start);
    }
    while (i < n && isBlank(commandLine[i])) ++i;
    parts.tail = commandLine.substr(i);
    parts.args = splitArguments(parts.tail);
    return parts;
}

std::string quoteArgumentAlways(const std::string& arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            // Backslashes are held back until the next character shows whether they stand before a
            // quote.
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Before a quote they are doubled, and one more escapes the quote, so a\"b becomes
            // "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');  // they stand before the closing quote
    out += '"';
    return out;
}

std::string quoteArgument(const std::string& arg) {
    return needsQuotes(arg) ? quoteArgumentAlways(arg) : arg;
}

std::string joinArguments(const std::vector<std::string>& args) {
    std::string out;
    bool merge = false;  // the merge form reads its names between double quotes
    for (const auto& a : args) {
        if (!out.empty()) out += ' ';
        if (isSwitch(a)) {
            out += a;
            // Once /m or /M appears, every later non-switch argument is quoted, even a plain one:
            // {"/m","a","b"} gives /m "a" "b".
            if (a[1] == 'm' || a[1] == 'M') merge = true;
        } else {
            out += merge ? quoteArgumentAlways(a) : quoteArgument(a);
        }
    }
    return out;
}

// ---- program names ----

const std::vector<ProgramName>& programNames() {
    static const std::vector<ProgramName> table = {
        {"Morvane.exe", "morvane"},   {"MorvaneA.exe", "morvanea"},   {"mvjoin.exe", "mvjoin"},
        {"mvmailer.exe", "mvmailer"}, {"setup.exe", "morvane-setup"}, {"uninstall.exe", "morvane-uninstall"},
        {"gswin32c.exe", "gswin32c"},
        // The printer installation command line: "rundll32 printui.dll,PrintUIEntry ...".
        {"rundll32", "morvane-printui"},
    };
    return table;
}

std::string nativeProgramName(const std::string& windowsName) {
    // Both sides are lowercased, so "C:\x\MVJOIN.EXE" gives "mvjoin".
    std::string base = lowerAscii(baseName(windowsName));
    for (auto& row : programNames())
        if (base == lowerAscii(row.windowsName)) return row.nativeName;
    return "";
}

bool isSuiteProgram(const std::string& path) {
    // Native names in the table are all lowercase, so a lowercased base such as that of
    // "/opt/MVJOIN" still matches.
    std::string base = lowerAscii(baseName(path));
    for (auto& row : programNames())
        if (base == row.nativeName) return true;
    return false;
}

std::string resolveProgram(const std::string& program) {
    if (program.empty()) return "";
    auto slash = program.rfind('/');
    if (slash != std::string::npos) {
        // A lone leading slash keeps "/" as the folder, so "/mvjoin" is looked for in "/".
        std::string dir = slash == 0 ? "/" : program.substr(0, slash);
        auto names = candidateNames(program.substr(slash + 1));
        // Within a given folder any regular file counts, executable or not; exact names are tried
        // before any case-insensitive match.
        for (auto& name : names)
            if (usableFile(joinPath(dir, name), false)) return joinPath(dir, name);
        for (auto& name : names)
            if (auto f = findIgnoringCase(dir, name, false); !f.empty()) return f;
        return "";
    }
    // The running program's folder comes before every PATH entry; without PATH a fixed list of
    // system folders is used.
    std::vector<std::string> dirs = {exeDir()};
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0;;) {
        auto colon = p.find(':', start);
        std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Only absolute entries: an empty or relative one would take programs out of
        // the working folder, where files are named after print jobs.
        if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    auto names = candidateNames(program);
    // Exact names in all folders are tried before any case variant, so an exact match in a later
    // PATH folder beats a case variant in an earlier one.
    for (auto& dir : dirs)
        for (auto& name : names)
            if (usableFile(joinPath(dir, name), true)) return joinPath(dir, name);
    for (auto& dir : dirs)
        for (auto& name : names)
            if (auto f = findIgnoringCase(dir, name, true); !f.empty()) return f;
    return "";
}

// ---- starting ----

StartResult StartProcess(const std::string& commandLine, int windowStyle, const StartOptions& options) {
    // Collecting ended children first keeps zombies from building up across starts.
    reapChildren();
    StartResult result;
    CommandLineParts parts = splitCommandLine(commandLine);
    result.program = resolveProgram(parts.program);
    if (result.program.empty()) {
        result.program = parts.program;
        result.error = ENOENT;
        result.message = "cannot start " +
                         (parts.program.empty() ? std::string("(empty command line)") : parts.program) +
                         ": " + std::strerror(ENOENT);
        return result;
    }

    // argv[0] is the resolved path, followed by the arguments split from the tail.
    std::vector<std::string> argStrings = {result.program};
    argStrings.insert(argStrings.end(), parts.args.begin(), parts.args.end());
    std::vector<std::string> envStrings =
        childEnvironment(isSuiteProgram(result.program), parts.tail, windowStyle);
    std::vector<char*> argv = pointers(argStrings), envp = pointers(envStrings);

    // The file actions and attributes serve only posix_spawn; spawnAsUser redirects and resets
    // signals itself, and it uses the RunAs environment instead of envStrings.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!options.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Like a Windows process, the new one inherits none of our files.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    // The child starts with no signal blocked and every signal at its default, whatever we ignore
    // or block.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int rc = options.runAs
                 ? spawnAsUser(*options.runAs, result.program, argv, options, pid)
                 : posix_spawn(&pid, result.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start leaves pid 0, so ok() is false.
    if (rc != 0) {
        result.error = rc;
        result.message = "cannot start " + result.program + ": " + std::strerror(rc);
        return result;
    }
    result.pid = pid;
    std::lock_guard<std::mutex> lock(gMutex);
    Child c;
    // Only a started process enters the table; a pidfd of -1 makes waitForExit fall back to
    // sleeping and checking.
    c.pidfd = openPidfd(pid);
    gChildren[pid] = c;
    return result;
}

// ---- watching ----

void reapChildren() {
    std::lock_guard<std::mutex> lock(gMutex);
    reapLocked();
}

ProcessHandle OpenProcess(int pid) {
    std::lock_guard<std::mutex> lock(gMutex);
    reapLocked();
    auto it = gChildren.find(pid);
    // Only pids in the table open, ended ones still remembered included; each success counts one
    // handle.
    if (pid <= 0 || it == gChildren.end()) return {};
    it->second.handles++;
    it->second.opened = true;
    return {pid};
}

bool GetExitCodeProcess(const ProcessHandle& handle, std::uint32_t& exitCode) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gChildren.find(handle.pid);
    // A pid whose entry has no open handles is refused, even when the table knows it.
    if (!handle.valid() || it == gChildren.end() || it->second.handles == 0) return false;
    reapOneLocked(it->first, it->second);
    exitCode = it->second.code;
    return true;
}

bool waitForExit(const ProcessHandle& handle, std::uint32_t maxMs) {
    using Clock = std::chrono::steady_clock;
    // With maxMs 0 the deadline is now, so the process is checked, polled with no wait or not at
    // all, and checked again before false.
    const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    int pidfd = -1;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gChildren.find(handle.pid);
        if (!handle.valid() || it == gChildren.end() || it->second.handles == 0) return false;
        reapOneLocked(it->first, it->second);
        if (it->second.ended) return true;
        // Our own copy: the table closes its descriptor when it collects the code.
        if (it->second.pidfd >= 0) pidfd = fcntl(it->second.pidfd, F_DUPFD_CLOEXEC, 0);
    }
    // Closes the duplicate on every return; it holds a reference, so setting pidfd to -1 after an
    // explicit close prevents a second close.
    struct Closer {
        int& fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } closer{pidfd};
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        if (pidfd >= 0) {
            // Readable as soon as the process has ended.
            pollfd p{pidfd, POLLIN, 0};
            // The timeout is clamped to int; a result of 0 or EINTR falls through to the check
            // below.
            int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
            if (r < 0 && errno != EINTR) {  // look by polling from now on
                close(pidfd);
                pidfd = -1;
            }
        } else if (left > 0) {
            // Without a descriptor the loop wakes at least every 2 ms to check with waitpid.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 2)));
        }
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gChildren.find(handle.pid);
        // The entry can be forgotten while the lock is released, once it has ended and its handles
        // are closed elsewhere.
        if (it == gChildren.end()) return false;
        reapOneLocked(it->first, it->second);
        if (it->second.ended) return true;
        if (Clock::now() >= deadline) return false;
    }
}

int processDescriptor(const ProcessHandle& handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gChildren.find(handle.pid);
    if (!handle.valid() || it == gChildren.end() || it->second.handles == 0) return -1;
    reapOneLocked(it->first, it->second);
    if (it->second.ended || it->second.pidfd < 0) return -1;
    // A duplicate, because the table closes its own descriptor when it collects the code; a
    // failing fcntl also gives -1.
    return fcntl(it->second.pidfd, F_DUPFD_CLOEXEC, 0);
}

void CloseHandle(ProcessHandle& handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gChildren.find(handle.pid);
    if (handle.valid() && it != gChildren.end() && it->second.handles > 0) it->second.handles--;
    // Resetting the caller's handle makes a second close of it do nothing; the reap that follows
    // can drop an ended, opened entry at once.
    handle = {};
    reapLocked();
}

// ---- the receiving side ----

std::string commandLine(int argc, char** argv) {
    std::vector<std::string> given;
    // argv[0], the program's own path, is not part of the text.
    for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
    // The sender's own text, when it is the text these arguments came from; an
    // inherited stale one (a shell started from one of our programs) is not.
    if (const char* text = std::getenv(kCmdlineVar); text && splitArguments(text) == given) return text;
    return joinArguments(given);
}

int startWindowStyle() {
    const char* v = std::getenv(kWindowStyleVar);
    // Only one character counts: an empty value, "10" or an unlisted digit such as "5" all give
    // vbNormalFocus.
    if (!v || !*v || v[1] != '\0') return vbNormalFocus;
    switch (v[0]) {
        case '0':
            return vbHide;
        case '1':
            return vbNormalFocus;
        case '2':
            return vbMinimizedFocus;
        case '3':
            return vbMaximizedFocus;
        case '4':
            return vbNormalNoFocus;
        case '6':
            return vbMinimizedNoFocus;
        default:
            return vbNormalFocus;
    }
}

}  // namespace platform
