#pragma once
// A private little world for one test: its own home, XDG folders, machine folder
// and temporary folder, so registry stores, logs and working folders never touch
// the developer's own. The previous environment comes back when it goes.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path machineDir() const { return root_ / "machine"; }
    std::filesystem::path stateDir() const { return root_ / "home/.local/state"; }
    std::filesystem::path configDir() const { return root_ / "home/.config"; }
    std::filesystem::path tmpDir() const { return root_ / "tmp"; }

    // Sets (or, with nullopt, removes) a variable for the life of this object.
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes text to a file, creating its folder.
void writeFile(const std::filesystem::path& p, const std::string& text);
std::string readFile(const std::filesystem::path& p);

// Runs a shell command line and returns its exit status (-1 when it could not run).
int runCommand(const std::string& cmd, std::string* output = nullptr);

// The folder with the built programs (MORVANE_BUILD_BIN overrides the build's own).
std::filesystem::path binDir();
std::filesystem::path sourceDir();

}  // namespace testsupport
