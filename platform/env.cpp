/*
 * Answers environment and folder questions the way the suite expects: the process environment
 * comes first, then the password database, then fixed defaults. GetEnv scans environ ignoring
 * letter case and falls back to values built by the folder helpers, which read the variables again
 * on each call, so nothing is cached.
 */
#include "env.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return (v && *v) ? std::string(v) : fallback;
}

}  // namespace

std::string loginName() {
    // The password entry of the effective user wins over USER and LOGNAME; with none of them the
    // result is "".
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return envOr("USER", envOr("LOGNAME", ""));
}

std::string homeDir() {
    // HOME comes before the password entry, the reverse of loginName.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_dir;
    return "/";
}

std::string machineDir() { return envOr("MORVANE_MACHINE_DIR", "/var/lib/morvane"); }
std::string windowsDir() { return envOr("MORVANE_WINDIR", machineDir() + "/windows"); }
// The suffix follows the fallback too: XDG_STATE_HOME=/s gives "/s/morvane".
std::string logDir() { return envOr("XDG_STATE_HOME", homeDir() + "/.local/state") + "/morvane"; }
std::string cacheDir() { return envOr("XDG_CACHE_HOME", homeDir() + "/.cache") + "/morvane"; }

std::string programFilesDir() { return geteuid() == 0 ? "/opt" : homeDir() + "/.local/opt"; }

std::string exeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the relative ".", the working folder.
    return ec ? std::string(".") : p.parent_path().string();
}

std::string GetEnv(const std::string& name) {
    std::string want = lower(name);
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // The first matching entry wins, so "Path" and "PATH" both answer "path"; a variable set
        // to an empty value returns "" without falling back.
        if (eq != std::string::npos && lower(entry.substr(0, eq)) == want) return entry.substr(eq + 1);
    }
    // The supplied values are used only when no variable matches in any letter case.
    if (want == "os") return "Windows_NT";
    if (want == "username") return loginName();
    if (want == "temp" || want == "tmp") return envOr("TMPDIR", "/tmp");
    if (want == "windir" || want == "systemroot") return windowsDir();
    if (want == "programfiles") return programFilesDir();
    if (want == "userprofile") return homeDir();
    return "";
}

}  // namespace platform
