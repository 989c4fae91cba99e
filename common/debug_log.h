#pragma once
// The programs' debug logs: one file, created anew (or, for a log that must survive a
// restart of its program, continued) and held open; every line ends in CR LF and is
// flushed at once, so a crash loses nothing that was logged.

#include <cstdio>
#include <string>

class DebugLogFile {
public:
    DebugLogFile() = default;
    DebugLogFile(const DebugLogFile&) = delete;
    DebugLogFile& operator=(const DebugLogFile&) = delete;
    ~DebugLogFile() { close(); }

    // Opens path (emptied, or continued with append), making its folder first: the
    // logs' folder, unlike "C:\", may not exist yet. False when it cannot; error()
    // then names the file and the reason.
    bool open(const std::string& path, bool append = false);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

    // Writes one line and CR LF; nothing while closed.
    void write(const std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};
