/*
 * Carries out the watcher's moves and ownership checks on paths given as strings. moveFile first
 * tries renameNoReplace. Only on EXDEV does copyAcross copy the file into a fresh hidden temporary
 * in the target's folder, sync it, rename it into place without replacing, and then unlink the
 * source. exists, ownedByUserOrRoot and ownerOf use lstat, so a symbolic link is judged as itself,
 * not by its target.
 */
#include "assistant/job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/files.h"

namespace jobfiles {

namespace {

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a/b" gives "/a", "/b" gives "/", and "b" gives ".", so the appended temporary name always
    // lands in the target's folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Short writes resume where they stopped. The function returns 0 at the end of input, or the errno
// of the first failing read or write.
int copyData(int in, int out) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

int copyAcross(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat succeeded but the file is not regular, errno may be 0. EINVAL is returned in
        // that case.
        int err = errno ? errno : EINVAL;
        ::close(in);
        return err;
    }
    std::random_device rd;
    std::string temp;
    int out = -1;
    // Up to 20 random names are tried. O_EXCL never opens an existing file, and any error other
    // than EEXIST stops the attempts at once.
    for (int attempt = 0; attempt < 20 && out < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/.morvanea-%08x.part", static_cast<unsigned>(rd()));
        temp = folderOf(to) + name;
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        int err = errno;
        ::close(in);
        return err;
    }
    int err = copyData(in, out);
    if (!err && ::fsync(out) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    // The data is synced before the rename. A target that appeared in the meantime gives EEXIST,
    // and the temporary is then removed while the source stays.
    if (!err) err = renameNoReplace(temp, to);
    if (err) {
        ::unlink(temp.c_str());
        return err;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st {};
    // Links, FIFOs and devices count as existing; only folders do not.
    return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int renameNoReplace(const std::string& from, const std::string& to) {
    return platform::renameNoReplace(from, to);
}

int moveFile(const std::string& from, const std::string& to) {
    int err = renameNoReplace(from, to);
    if (err == EXDEV) err = copyAcross(from, to);
    return err;
}

bool ownedByUserOrRoot(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

Owner ownerOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Owner::kNone;
    if (!S_ISREG(st.st_mode)) return Owner::kNotAFile;
    if (st.st_uid == ::geteuid()) return Owner::kMine;
    // A link, FIFO or device under the job's name is kNotAFile whoever owns it.
    return st.st_uid == 0 ? Owner::kRoot : Owner::kStranger;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace jobfiles
