#pragma once
// A private CUPS server (scripts/cups-private.sh) for one test or test suite: its own
// folder, a Unix socket, our backend. It is stopped however the test ends.

#include <filesystem>
#include <string>

namespace testsupport {

// Why such a server cannot run here ("" when it can): it runs our backend as root.
std::string privateCupsUnavailable();

class PrivateCups {
public:
    // backend: the built backend program; waitSeconds > 0 shortens how long the backend
    // waits for a taken-over port before it asks CUPS to retry.
    PrivateCups(std::filesystem::path dir, const std::string& backend, int waitSeconds = 0);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool started() const { return started_; }
    const std::string& log() const { return log_; }  // what starting it said
    std::string socket() const { return (dir_ / "cups.sock").string(); }
    std::filesystem::path serverBin() const { return dir_ / "serverbin"; }
    std::filesystem::path confDir() const { return dir_ / "conf"; }
    std::string errorLog() const;

private:
    std::filesystem::path dir_;
    bool started_ = false;
    std::string log_;
};

}  // namespace testsupport
