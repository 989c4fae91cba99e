#include "mvmailer/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "ui/msgbox.h"

extern char** environ;

namespace mvmailer {
namespace {

Host g_realHost;
Host* g_host = &g_realHost;

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

int Host::messageBox(const std::string& prompt, int buttons, const std::string& title) {
    return ui::MsgBox(prompt, buttons, title);
}

Launch Host::start(const std::vector<std::string>& argv, bool wait) {
    return startProgram(argv, wait);
}

Host& host() {
    return *g_host;
}
void setHost(Host* replacement) {
    g_host = replacement ? replacement : &g_realHost;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        // Only absolute entries: a relative one would mean the folder we happen to work in.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

Launch startProgram(const std::vector<std::string>& argv, bool wait) {
    Launch result;
    if (argv.empty() || argv[0].empty()) {
        result.error = "no program";
        return result;
    }
    // Everything the child needs is prepared before fork: after it, only calls that
    // are safe in a forked copy of a program with threads.
    std::vector<std::string> args = argv;
    args[0] = findProgram(argv[0]);
    if (args[0].empty()) {
        result.error = argv[0] + ": no such program, or not executable";
        return result;
    }
    std::vector<char*> pointers;
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const char* program = args[0].c_str();

    int report[2];  // the child writes errno here when exec fails; closed by a good exec
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        result.error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (pid == 0) {
        if (!wait) {
            // A grandchild in its own session: it outlives us and is nobody's zombie.
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild < 0) {
                int e = errno;
                (void)!::write(report[1], &e, sizeof e);
                ::_exit(127);
            }
            if (grandchild > 0) ::_exit(0);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program, pointers.data(), environ);
        int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int childErrno = 0;
    ssize_t n;
    while ((n = ::read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);

    int status = 0;
    pid_t w;
    while ((w = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        result.error = std::string(program) + ": " + std::strerror(childErrno);
        return result;
    }
    result.started = true;
    if (!wait) {
        result.exitCode = 0;
    } else if (w == pid) {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        // A program that ignores SIGCHLD has its children collected for it; the
        // program ran, and nothing says it failed.
        result.exitCode = 0;
    }
    return result;
}

}  // namespace mvmailer
