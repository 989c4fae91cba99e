/*
 * Starts the backend program as a child process the way the CUPS scheduler would, and collects its
 * exit status and output for tests. The Backend constructor builds argv and an environment of a
 * fixed PATH plus the job's variables. It wires stdin to a pipe, a written file or /dev/null,
 * sends stdout and stderr to numbered files under the scratch folder, and spawns the child. wait,
 * running and kill then act on that child, and status_ holds the first reaped status so later
 * calls neither reap again nor signal a process that has already ended. run is the one-shot form:
 * spawn, wait, then read both output files.
 */
#include "spooler.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "temp_env.h"

namespace spooler {

// The path comes from the build as the MORVANE_BACKEND_PROGRAM macro, and every spawn that does
// not go through setpriv executes it.
fs::path backendProgram() {
    return MORVANE_BACKEND_PROGRAM;
}

Backend::Backend(const Launch& launch, const fs::path& scratch) {
    // The counter is shared by every Backend in the process, so a test's second backend writes
    // backend-2.out and backend-2.err and does not overwrite the first one's files in the same
    // scratch folder.
    static int counter = 0;
    ++counter;
    outFile_ = scratch / ("backend-" + std::to_string(counter) + ".out");
    errFile_ = scratch / ("backend-" + std::to_string(counter) + ".err");
    // The folder must exist before the child starts, because the spawn actions open the output
    // files inside it.
    fs::create_directories(scratch);

    std::vector<std::string> argv;
    // Only a test running as root that asks for an unprivileged run goes through setpriv, which
    // switches to uid and gid 65534 with no supplementary groups before executing the backend. A
    // non-root test runs the backend directly even when unprivileged is set.
    if (launch.unprivileged && geteuid() == 0)
        argv = {"/usr/bin/setpriv",       "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                backendProgram().string()};
    else {
        // cupsd puts the device URI in argv[0].
        auto uri = launch.env.find("DEVICE_URI");
        // argv[0] is the DEVICE_URI value when the job environment has one, else the program path.
        // The executable is chosen separately below, so argv[0] does not decide what runs.
        argv = {uri != launch.env.end() ? uri->second : backendProgram().string()};
    }
    // Job arguments follow argv[0], or follow the program path after setpriv's --. With no args
    // the backend gets only its argv[0].
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    // The child inherits nothing from the test process's environment, only this PATH and the
    // Launch variables. A PATH key in env would add a second PATH entry after this one.
    std::vector<std::string> envv = {"PATH=/usr/bin:/bin"};
    for (auto& [k, v] : launch.env) envv.push_back(k + "=" + v);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int pipeFds[2] = {-1, -1};
    fs::path stdinFile = scratch / ("backend-" + std::to_string(counter) + ".in");
    if (launch.stdinPipe) {
        // O_CLOEXEC keeps the test's write end from leaking into this child or later ones. The
        // dup2 action gives the child a descriptor 0 without that flag, so its stdin survives
        // exec. If pipe creation fails, the whole test process aborts.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_adddup2(&fa, pipeFds[0], 0);
    } else if (launch.stdinText) {
        // The job text goes to backend-N.in in scratch, and the child opens it read-only, so the
        // backend reads a regular file rather than a pipe.
        testsupport::writeFile(stdinFile, *launch.stdinText);
        posix_spawn_file_actions_addopen(&fa, 0, stdinFile.c_str(), O_RDONLY, 0);
    } else {
        // With neither a pipe nor text, a backend that reads stdin sees end of file at once.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    }
    // Both output files are created or truncated with mode 0644 before the child runs, so out()
    // and err() always find a file once the spawn was attempted.
    posix_spawn_file_actions_addopen(&fa, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The char* arrays point into the argv and envv strings, which stay alive until after
    // posix_spawn returns. Both arrays are NULL-terminated, as exec requires.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : envv) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    // posix_spawn does not search PATH, so this must be an absolute path: setpriv when the branch
    // above put it in argv[0], otherwise the backend program, whatever argv[0] holds.
    std::string path = launch.unprivileged && geteuid() == 0 ? argv[0] : backendProgram().string();
    // If the spawn fails, pid_ is -1: wait then returns -1, running returns false, and kill and
    // the destructor do nothing.
    if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (launch.stdinPipe) {
        // The read end now belongs to the child. Closing the parent's copy means the backend sees
        // end of file once closeStdin closes the write end.
        close(pipeFds[0]);
        stdin_ = pipeFds[1];
    }
}

Backend::~Backend() {
    // stdin is closed first so a backend blocked on reading can finish. Any child not yet reaped
    // is then killed with SIGKILL and reaped, so no child process outlives the Backend.
    closeStdin();
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

// Blocks in waitpid, retrying when a signal interrupts it, and stores the raw status; later calls
// only decode the stored value. Example: exit(1) returns 1, and death by SIGTERM (15) returns 128
// + 15 = 143. A status that is neither exited nor signalled gives -1.
int Backend::wait() {
    if (!status_) {
        if (pid_ <= 0) return -1;
        int st = 0;
        while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        status_ = st;
    }
    if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
    return -1;
}

// Polls without blocking. When the child has ended it is reaped here and its status stored, so a
// later wait returns the code without calling waitpid again.
bool Backend::running() {
    if (status_ || pid_ <= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

// The status check keeps a signal from going to a pid that was already reaped and may have been
// reused by another process.
void Backend::kill(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

// Keeps writing until every byte is in the pipe, resuming after short writes and after EINTR. Any
// other error, or having no pipe, drops the rest without reporting it. While the pipe is full and
// the backend is not reading, the call blocks.
void Backend::writeStdin(const std::string& bytes) {
    size_t done = 0;
    while (stdin_ >= 0 && done < bytes.size()) {
        ssize_t n = ::write(stdin_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
}

// Setting the descriptor to -1 makes any later call, including the destructor's, do nothing.
void Backend::closeStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

// The file is read again on each call, so output the child writes later shows up in the next call.
std::string Backend::out() const {
    return testsupport::readFile(outFile_);
}
std::string Backend::err() const {
    return testsupport::readFile(errFile_);
}

// The Backend destructor runs only after out and err are read. Since wait has already stored the
// status, the destructor just closes stdin.
Result run(const Launch& launch, const fs::path& scratch) {
    Backend b(launch, scratch);
    int code = b.wait();
    return {code, b.out(), b.err()};
}

bool waitUntil(const std::function<bool()>& condition) {
    // The deadline is 60 seconds from the first call. The condition is checked first and then
    // about every 5 ms, so a condition that already holds returns true without sleeping.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string deviceUri(const fs::path& portFile, bool tripleSlash) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = tripleSlash ? "morvane://" : "morvane:";
    for (unsigned char c : portFile.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::vector<std::string> hiddenFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception. Names come back in directory order, unsorted.
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
    return names;
}

std::string loginName() {
    // When the user database has no entry for the effective uid, the numeric uid is returned as
    // text.
    passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : std::to_string(geteuid());
}

}  // namespace spooler
