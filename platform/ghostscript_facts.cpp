#include "ghostscript_facts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "env.h"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Only absolute PATH entries count: an empty or relative entry would pick a "gs" out
// of whatever folder the converter happens to work in (the output folder, which holds
// files named by print jobs).
std::string searchPath(const std::string& name, const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = (fs::path(dir) / name).string();
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string resolveProgram(const std::string& override, const std::string& path) {
    std::string name = override.empty() ? "gs" : override;
    if (name.find('/') == std::string::npos) return searchPath(name, path);
    std::error_code ec;
    std::string full = fs::absolute(name, ec).lexically_normal().string();
    return !ec && isExecutableFile(full) ? full : std::string();
}

// Runs `program --version` without a shell and gives its first line, "" on any failure.
std::string runVersion(const std::string& program) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg0 = program, arg1 = "--version";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {};
    }
    std::string text;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (text.size() < 4096) text.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    pid_t w;
    while ((w = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // ECHILD: a program that ignores SIGCHLD has its children reaped for it; the
    // output then has to speak for itself.
    if (w == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return {};
    if (w < 0 && errno != ECHILD) return {};
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return ghostscriptVersionKey(text).empty() ? std::string() : text;
}

std::mutex g_mutex;

const std::string& runningProgramDir() {
    static const std::string dir = exeDir();
    return dir;
}

}  // namespace

std::string ghostscriptProgram() {
    // Every registry access consults the facts, so the lookup is redone only when
    // the variables that decide it change.
    static std::string lastOverride, lastPath, lastResult;
    static bool known = false;
    std::string override = envText("MORVANE_GS"), path = envText("PATH");
    std::lock_guard lock(g_mutex);
    if (!known || override != lastOverride || path != lastPath) {
        lastOverride = override;
        lastPath = path;
        lastResult = resolveProgram(override, path);
        known = true;
    }
    return lastResult;
}

namespace {

// What identifies the installed program file: a new Ghostscript (an update replaces the
// file) gets asked again.
std::string fileIdentity(const std::string& program) {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Starting gs only to ask its version costs every converter run more than the rest of
// its start-up: the answer is kept in the user's cache folder, one line per program
// ("<program> TAB <identity> TAB <version>"), for as long as the program file is the same.
std::string cachedVersion(const std::string& program, const std::string& identity) {
    std::ifstream in(cacheDir() + "/ghostscript-version");
    for (std::string line; std::getline(in, line);) {
        std::size_t a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
        if (b == std::string::npos) continue;
        if (line.compare(0, a, program) == 0 && a == program.size() && line.substr(a + 1, b - a - 1) == identity)
            return line.substr(b + 1);
    }
    return {};
}

void rememberVersion(const std::string& program, const std::string& identity, const std::string& version) {
    if (program.find_first_of("\t\n") != std::string::npos || version.find_first_of("\t\n") != std::string::npos)
        return;
    std::error_code ec;
    fs::create_directories(cacheDir(), ec);
    std::string path = cacheDir() + "/ghostscript-version";
    std::string keep, line;
    {
        std::ifstream in(path);
        while (std::getline(in, line))
            if (line.compare(0, program.size() + 1, program + "\t") != 0) keep += line + "\n";
    }
    // Written whole beside its place and renamed onto it: a reader never sees half of it.
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return;
    std::string text = keep + program + "\t" + identity + "\t" + version + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace

std::string ghostscriptVersion(const std::string& program) {
    static std::map<std::string, std::string> versions;
    if (program.empty()) return {};
    std::lock_guard lock(g_mutex);
    auto it = versions.find(program);
    if (it != versions.end()) return it->second;
    std::string identity = fileIdentity(program);
    std::string version = identity.empty() ? "" : cachedVersion(program, identity);
    if (version.empty()) {
        version = runVersion(program);
        if (!version.empty() && !identity.empty()) rememberVersion(program, identity, version);
    }
    return versions.emplace(program, version).first->second;
}

std::string ghostscriptVersionKey(const std::string& version) {
    // Digits separated by single dots, nothing else.
    if (version.empty() || version.front() == '.' || version.back() == '.') return {};
    for (size_t i = 0; i < version.size(); ++i) {
        char c = version[i];
        if (c == '.' ? version[i - 1] == '.' : (c < '0' || c > '9')) return {};
    }
    size_t first = version.find('.');
    if (first == std::string::npos) return version;
    return version.substr(0, version.find('.', first + 1));
}

std::string ghostscriptBridgeIn(const std::string& programDir) {
    if (programDir.empty()) return {};
    fs::path dir(programDir);
    for (const fs::path& candidate :
         {dir / kGhostscriptBridgeName, (dir / ".." / "libexec" / "morvane" / kGhostscriptBridgeName)}) {
        std::string p = candidate.lexically_normal().string();
        if (isExecutableFile(p)) return p;
    }
    return {};
}

std::string ghostscriptBridge() {
    return ghostscriptBridgeIn(runningProgramDir());
}

bool isGhostscriptBridge(const std::string& programFile) {
    // Bridges are small; a large file is no bridge, and the search stops there.
    constexpr std::size_t kChunk = 1 << 16, kLargestBridge = std::size_t(64) << 20;
    const std::string_view mark(kGhostscriptBridgeMark);
    // Non-blocking, so a FIFO under the name cannot hold the search up.
    int fd = ::open(programFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= kLargestBridge) {
        // The window keeps the end of the previous chunk, so a mark across two reads counts.
        std::string window;
        std::string chunk(kChunk, '\0');
        for (;;) {
            ssize_t n = ::read(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            window.append(chunk.data(), std::size_t(n));
            if (std::string_view(window).find(mark) != std::string_view::npos) {
                found = true;
                break;
            }
            window.erase(0, window.size() - std::min(window.size(), mark.size() - 1));
        }
    }
    ::close(fd);
    return found;
}

bool isIdleGhostscriptBridge(const std::string& programFile) {
    // With gs there every bridge converts: no need to read the program file.
    if (!ghostscriptProgram().empty()) return false;
    std::string own = ghostscriptBridge();
    std::error_code ec;
    if (!own.empty() && fs::equivalent(programFile, own, ec)) return true;
    return isGhostscriptBridge(programFile);
}

void ghostscriptFactsIn(const std::string& programDir, std::vector<RegistryFact>& out) {
    // The bridge is looked for first: without it nothing is registered and gs is
    // never started.
    std::string bridge = ghostscriptBridgeIn(programDir);
    if (bridge.empty()) return;
    std::string gs = ghostscriptProgram();
    std::string version = ghostscriptVersion(gs);
    std::string key = ghostscriptVersionKey(version);
    if (key.empty()) return;
    std::string product = kGhostscriptProductKey;
    out.push_back({HKEY_LOCAL_MACHINE, product, "", "Ghostscript " + version + " (" + gs + ")"});
    out.push_back({HKEY_LOCAL_MACHINE, product + "\\" + key, "GS_DLL",
                   (fs::path(bridge).parent_path() / "gsdll32.dll").string()});
}

void ghostscriptFacts(std::vector<RegistryFact>& out) {
    ghostscriptFactsIn(runningProgramDir(), out);
}

}  // namespace platform
