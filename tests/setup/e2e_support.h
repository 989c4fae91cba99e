#pragma once
// What the end-to-end tests of Setup share: shell quoting, running a command for its
// output, waiting for a condition, and the processes of a program file.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_env.h"

namespace setupe2e {

namespace fs = std::filesystem;

inline std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string run(const std::string& cmd) {
    std::string out;
    testsupport::runCommand(cmd + " 2>&1", &out);
    return out;
}

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline bool waitFor(const std::function<bool()>& cond, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return cond();
}

// The processes running the program file (also after it was deleted).
inline std::vector<int> processesOf(const std::string& program) {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code lec;
        std::string exe = fs::read_symlink(e.path() / "exe", lec).string();
        if (exe == program || exe == program + " (deleted)") pids.push_back(std::stoi(name));
    }
    return pids;
}

}  // namespace setupe2e
