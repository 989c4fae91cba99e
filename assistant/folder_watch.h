#pragma once
// Notice of a file arriving in a folder (inotify), so that the watcher can run a pass at
// once instead of at its next tick. Only a file moved in or written and closed counts:
// a file that is merely created may still be written.

#include <string>

namespace assistant {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder (and stops watching the one before); false when it cannot be
    // watched (it does not exist, or no watch is left).
    bool watch(const std::string& dir);
    void stop();
    bool active() const { return wd_ >= 0; }
    // The descriptor to wait on: readable when something happened (-1 without inotify).
    int fd() const { return fd_; }
    const std::string& folder() const { return dir_; }

    // Reads what happened since the last call without waiting: true when a file of that
    // name arrived. A folder that went away ends the watch (active() turns false).
    bool arrived(const std::string& name);

private:
    int fd_ = -1;
    int wd_ = -1;
    std::string dir_;
};

}  // namespace assistant
