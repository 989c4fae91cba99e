/*
 * Wraps one inotify descriptor and at most one folder watch on it. watch replaces the previous
 * watch, and arrived drains every queued event without blocking and reports whether any of them
 * named the given file. The descriptor stays open across watches and is closed only by the
 * destructor.
 */
#include "assistant/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace assistant {

FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    stop();
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::watch(const std::string& dir) {
    stop();
    dir_ = dir;
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    wd_ = ::inotify_add_watch(fd_, dir.c_str(),
                              IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    return wd_ >= 0;
}

void FolderWatch::stop() {
    if (fd_ >= 0 && wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
}

bool FolderWatch::arrived(const std::string& name) {
    if (fd_ < 0) return false;
    bool hit = false;
    // There is room for sixteen events that each carry the longest possible name, so any single
    // event fits in one read.
    alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        // The descriptor is non-blocking, so an empty queue ends the loop with -1 at once instead
        // of waiting for the next event.
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->wd == wd_) {
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // The folder went (or was renamed away): its path may come back later.
                    ::inotify_rm_watch(fd_, wd_);
                    wd_ = -1;
                } else if (ev->len && name == ev->name) {
                    hit = true;
                }
            }
            p += sizeof(inotify_event) + ev->len;
        }
    }
    return hit;
}

}  // namespace assistant
