#pragma once
// Plays the CUPS scheduler for the backend: starts it with a job's arguments and
// environment, feeds the job on stdin or as a file, and collects what it says.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace spooler {

namespace fs = std::filesystem;

fs::path backendProgram();

struct Launch {
    std::vector<std::string> args;           // what follows argv[0]; none: device discovery
    std::map<std::string, std::string> env;  // DEVICE_URI and the like; PATH is always set
    std::optional<std::string> stdinText;    // the job on stdin; nullopt: /dev/null
    bool stdinPipe = false;                  // stdin stays an open pipe that the test writes to
    bool unprivileged = false;               // when the test runs as root, run the backend as nobody
};

// One running backend. Its output goes to files in `scratch`.
class Backend {
public:
    Backend(const Launch& launch, const fs::path& scratch);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The exit code, or 128 + the signal that ended it.
    int wait();
    bool running();
    void kill(int sig);
    void writeStdin(const std::string& bytes);
    void closeStdin();
    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::optional<int> status_;
    fs::path outFile_, errFile_;
};

struct Result {
    int code;
    std::string out, err;
};
Result run(const Launch& launch, const fs::path& scratch);

// Polls until the condition holds; false when it never does within a generous bound
// that only keeps a broken test from hanging.
bool waitUntil(const std::function<bool()>& condition);

// The device URI of a port file, with everything but unreserved characters %-escaped.
std::string deviceUri(const fs::path& portFile, bool tripleSlash = false);

// Hidden files in a folder: temporary job files the backend left behind.
std::vector<std::string> hiddenFiles(const fs::path& folder);

std::string loginName();

}  // namespace spooler
