/*
 * Keeps one FILE open between calls. open() closes any earlier file and clears the last error
 * first, so a failed open leaves the object closed with error() set.
 */
#include "common/debug_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

bool DebugLogFile::open(const std::string& path, bool append) {
    close();
    error_.clear();
    std::error_code ec;
    // A failure to create the folder is ignored here; fopen then fails and its errno gives the
    // reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // "e": the programs we start must not inherit the log.
    file_ = std::fopen(path.c_str(), append ? "abe" : "wbe");
    if (!file_) error_ = path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

void DebugLogFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void DebugLogFile::write(const std::string& line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    std::fflush(file_);
}
