/*
 * Starts and stops a private CUPS server through the cups-private.sh script, handing it the
 * backend and an optional wait time as environment variables. The constructor records whether
 * start exited with 0 and keeps what it printed. The destructor always runs stop, whether or not
 * start succeeded.
 */
#include "private_cups.h"

#include <unistd.h>

#include "temp_env.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Quotes for the shell by turning each ' into '\'' inside single quotes, so it's becomes
// 'it'\''s'.
std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string script() {
    return (sourceDir() / "scripts/cups-private.sh").string();
}

}  // namespace

std::string privateCupsUnavailable() {
    if (geteuid() != 0) return "the private server runs its backend as root";
    if (!fs::exists("/usr/sbin/cupsd")) return "no cupsd";
    return "";
}

PrivateCups::PrivateCups(fs::path dir, const std::string& backend, int waitSeconds) : dir_(std::move(dir)) {
    std::string cmd = "MORVANE_BACKEND=" + shq(backend);
    if (waitSeconds > 0) cmd += " MORVANE_BACKEND_WAIT_SECONDS=" + std::to_string(waitSeconds);
    cmd += " bash " + shq(script()) + " start " + shq(dir_.string()) + " 2>&1";
    started_ = runCommand(cmd, &log_) == 0;
}

PrivateCups::~PrivateCups() {
    runCommand("bash " + shq(script()) + " stop " + shq(dir_.string()) + " >/dev/null 2>&1");
}

std::string PrivateCups::errorLog() const {
    return readFile(dir_ / "log/error_log");
}

}  // namespace testsupport
