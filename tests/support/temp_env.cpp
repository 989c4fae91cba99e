/*
 * Builds a throwaway home, XDG and machine layout under a fresh temporary folder and points the
 * process environment at it. Every variable it touched is restored when the TempEnv is destroyed.
 * set saves a variable's original value only once, so repeated sets still restore what was there
 * before. Small file and shell helpers shared by the tests live here as well.
 */
#include "temp_env.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// Every test runs as on a machine without a display, in a UTF-8 locale, unless it says otherwise.
const bool kDefaults = [] {
    // The final 0 keeps a value that is already set, so a run can still choose its own display or
    // locale. This runs once, during static initialization.
    setenv("MORVANE_UI", "headless", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 0);
    return true;
}();
}  // namespace

TempEnv::TempEnv() {
    std::string tmpl = (fs::temp_directory_path() / "morvane-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder. Without that folder no test
    // could be isolated, so the process aborts.
    if (!mkdtemp(tmpl.data())) std::abort();
    root_ = tmpl;
    for (auto p : {home(), machineDir(), stateDir(), configDir(), tmpDir(), root_ / "home/.cache",
                   root_ / "home/.local/share"})
        fs::create_directories(p);
    set("HOME", home().string());
    set("XDG_CONFIG_HOME", configDir().string());
    set("XDG_STATE_HOME", stateDir().string());
    set("XDG_CACHE_HOME", (root_ / "home/.cache").string());
    set("XDG_DATA_HOME", (root_ / "home/.local/share").string());
    set("MORVANE_MACHINE_DIR", machineDir().string());
    set("TMPDIR", tmpDir().string());
    set("MORVANE_UI", "headless");
    set("LANG", "C.UTF-8");
    set("LC_ALL", std::nullopt);
    set("LC_MESSAGES", std::nullopt);
    set("OS", std::nullopt);
}

TempEnv::~TempEnv() {
    // Puts each saved variable back, and unsets those that did not exist before the first set.
    for (auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    std::error_code ec;
    // Owner permissions are added back first, because a test may have locked its folders and that
    // would stop remove_all. The error code keeps both calls from throwing inside the destructor.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void TempEnv::set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first set of a name saves the old value, so a later set cannot save the test's own
    // value as the one to restore.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

void writeFile(const fs::path& p, const std::string& text) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int runCommand(const std::string& cmd, std::string* output) {
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    std::array<char, 4096> buf;
    size_t n;
    // All output is drained before pclose so the command never blocks on a full pipe. The output
    // is discarded when no string is given.
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0)
        if (output) output->append(buf.data(), n);
    int st = pclose(f);
    // A command that was ended by a signal also yields -1.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

fs::path binDir() {
    const char* b = std::getenv("MORVANE_BUILD_BIN");
    // When the variable is unset, the compile-time definition of the same name is used.
    return b ? fs::path(b) : fs::path(MORVANE_BUILD_BIN);
}

fs::path sourceDir() { return MORVANE_SOURCE_DIR; }

}  // namespace testsupport
