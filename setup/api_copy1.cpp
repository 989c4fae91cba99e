/*
 * Performs shell-style copy, move, delete and rename on POSIX file systems. SHFileOperation
 * expands the source name into paths, then, per function, resolves each target and asks
 * prepareFolder and collision whether to go on. It hands the work to copyTree, moveOne,
 * moveToTrash or removeTree; every step returns 0 or an errno value, and the first failure stops
 * the loop. ModeFlags turns a mode word into flags, the Shell* wrappers reduce the result to a
 * bool, and MakeDirectory uses ShellCopy to make a folder.
 */
#include "setup/api_copy1.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"

namespace API_COPY1 {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// The sources a name stands for: itself, or the entries of its folder that match its
// wildcards (letter case ignored, "*.*" is everything), in name order.
int expand(const std::string& from, unsigned flags, std::vector<fs::path>& out) {
    // A relative name is made absolute against the current directory before its last part is split
    // off as the pattern.
    fs::path p = fs::absolute(fs::path(from));
    std::string pattern = p.filename().string();
    if (!hasWildcard(pattern)) {
        std::error_code ec;
        // symlink_status counts a dangling link as present; without wildcards no folder listing is
        // needed.
        if (!fs::exists(fs::symlink_status(p, ec))) return ENOENT;
        out.push_back(p);
        return 0;
    }
    // Under fnmatch "*.*" would require a dot in the name, so it is widened to "*" to also match
    // names without one.
    if (pattern == "*.*") pattern = "*";
    std::error_code ec;
    fs::directory_iterator it(p.parent_path(), ec);
    if (ec) return ec.value();
    for (const auto& e : it) {
        std::string name = e.path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        if ((flags & FOF_FILESONLY) && e.is_directory(ec)) continue;
        out.push_back(e.path());
    }
    if (out.empty()) return ENOENT;
    std::sort(out.begin(), out.end());
    return 0;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

// A name in the target's folder that is not taken: "Copy of x", "Copy (2) of x", ...
fs::path freeName(const fs::path& target) {
    fs::path dir = target.parent_path();
    std::string name = target.filename().string();
    // Names are tried in order: for "/d/x" first "/d/Copy of x", then "/d/Copy (2) of x", "/d/Copy
    // (3) of x". The loop ends only on a name that is not present.
    for (int n = 1;; ++n) {
        fs::path p =
            dir / ((n == 1 ? std::string("Copy of ") : "Copy (" + std::to_string(n) + ") of ") + name);
        if (!present(p)) return p;
    }
}

// The target's folder, made when a flag allows it.
int prepareFolder(const fs::path& target, unsigned flags) {
    fs::path dir = target.parent_path();
    if (isDir(dir)) return 0;
    // Without either flag a missing folder is a question nobody answers, and the call fails with
    // ENOENT.
    if (!(flags & (FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION))) return ENOENT;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return ec ? ec.value() : 0;
}

// What to do with a target that is there: 0 go on (replace or merge), -1 use a free
// name, an errno value to stop.
int collision(const fs::path& target, unsigned flags) {
    if (!present(target)) return 0;
    if (flags & FOF_RENAMEONCOLLISION) return -1;
    if (flags & FOF_NOCONFIRMATION) return 0;
    return EEXIST;
}

int copyFile(const fs::path& src, const fs::path& dest) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    // Anything but a regular file fails; EINVAL is used when errno holds nothing.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = errno ? errno : EINVAL;
        ::close(in);
        return e;
    }
    // Written beside the target, then renamed onto it: the target is replaced whole, a
    // program that is running keeps its old file, and a link at the target is replaced
    // rather than followed.
    std::string tmp = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
    // The temporary name has a leading dot and a unique suffix from mkostemp. It lies in the
    // target's own folder, so the rename stays on one file system.
    int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return e;
    }
    int err = 0;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err) break;
    }
    if (!err && ::fchmod(out, st.st_mode & 0777) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    if (!err && ::rename(tmp.c_str(), dest.c_str()) != 0) err = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (err) ::unlink(tmp.c_str());
    return err;
}

int copyTree(const fs::path& src, const fs::path& dest, unsigned flags) {
    // A non-folder source is a file copy. A folder is merged into an existing folder, and a
    // non-folder at the target is removed first.
    if (!isDir(src)) return copyFile(src, dest);
    std::error_code ec;
    if (!isDir(dest)) {
        if (present(dest)) fs::remove(dest, ec);
        fs::create_directory(dest, ec);
        if (ec) return ec.value();
    }
    for (const auto& e : fs::directory_iterator(src, ec)) {
        // The first failing entry stops the copy; entries already copied stay.
        if (int err = copyTree(e.path(), dest / e.path().filename(), flags)) return err;
    }
    return ec ? ec.value() : 0;
}

int removeTree(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    return ec ? ec.value() : 0;
}

std::string dataHome() {
    const char* d = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used, as the base directory rules require.
    if (d && *d == '/') return d;
    return platform::homeDir() + "/.local/share";
}

// The Trash's path text: every byte but the unreserved ones and "/" %-escaped.
std::string trashEscape(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // For example, "/tmp/a b" becomes "/tmp/a%20b".
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The freedesktop.org Trash of the user: the info file reserves the name, then the
// entry moves into files/.
int moveToTrash(const fs::path& p) {
    fs::path trash = fs::path(dataHome()) / "Trash";
    std::error_code ec;
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    fs::permissions(trash, fs::perms::owner_all, ec);
    std::string base = p.filename().string();
    // Names are tried as "x", "x.2", "x.3" and so on up to 9999. Creating the info file with
    // O_EXCL claims the name before anything moves.
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        fs::path info = trash / "info" / (name + ".trashinfo");
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        char date[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
        std::string text = "[Trash Info]\nPath=" + trashEscape(p.string()) + "\nDeletionDate=" + date + "\n";
        // A short write gives EIO, and the entry is then not moved.
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        fs::path dest = trash / "files" / name;
        int err = written ? 0 : EIO;
        if (!err && ::rename(p.c_str(), dest.c_str()) != 0) {
            err = errno;
            // Across file systems the entry is copied into the Trash and then removed from its
            // place.
            if (err == EXDEV) {
                err = copyTree(p, dest, 0);
                if (!err) err = removeTree(p);
            }
        }
        // Any failure removes the info file, so no record points at an entry that is not in
        // files/.
        if (err) ::unlink(info.c_str());
        return err;
    }
    return EEXIST;
}

int moveOne(const fs::path& src, const fs::path& dest, unsigned flags) {
    if (::rename(src.c_str(), dest.c_str()) == 0) return 0;
    int err = errno;
    // Another file system, or a folder onto a folder that is there: copy, then remove.
    if (err != EXDEV && err != ENOTEMPTY && err != EEXIST && err != EISDIR) return err;
    if (int e = copyTree(src, dest, flags)) return e;
    return removeTree(src);
}

}  // namespace

unsigned ModeFlags(const std::string& mode, bool copy) {
    std::string m = lower(mode);
    // The empty mode for copy gives FOF_NOCONFIRMMKDIR, FOF_ALLOWUNDO, FOF_NOCONFIRMATION and
    // FOF_MULTIDESTFILES; for the other functions it gives the same without FOF_NOCONFIRMMKDIR.
    if (m.empty()) return copy ? 0x0251 : 0x0051;
    if (m == "silent") return 0x020C;
    if (m == "simple") return 0x0308;
    // "nodirs" for copy is FOF_FILESONLY alone, so no folder is made and an existing target fails
    // with EEXIST.
    if (m == "nodirs") return copy ? 0x0080 : 0x00D1;
    return 0;
}

int SHFileOperation(unsigned function, const std::string& from, const std::string& to, unsigned flags) {
    if (from.empty()) return ENOENT;
    std::vector<fs::path> sources;
    if (int err = expand(from, flags, sources)) return err;

    if (function == FO_DELETE) {
        for (const auto& s : sources)
            if (int err = (flags & FOF_ALLOWUNDO) ? moveToTrash(s) : removeTree(s)) return err;
        return 0;
    }
    if (to.empty()) return ENOENT;
    fs::path target = fs::absolute(fs::path(to));
    if (function == FO_RENAME) {
        // A bare new name stays in the source's folder.
        if (to.find('/') == std::string::npos) target = sources.front().parent_path() / to;
        // A rename needs exactly one source; a wildcard that matches two names fails with EINVAL.
        if (sources.size() != 1) return EINVAL;
        int c = collision(target, flags);
        if (c > 0) return c;
        if (c < 0) target = freeName(target);
        return ::rename(sources.front().c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (function != FO_COPY && function != FO_MOVE) return EINVAL;

    bool intoFolder = isDir(target) || sources.size() > 1;
    for (const auto& s : sources) {
        fs::path dest = intoFolder ? target / s.filename() : target;
        if (dest == s) return EINVAL;  // onto itself
        if (int err = prepareFolder(dest, flags)) return err;
        int c = collision(dest, flags);
        if (c > 0) return c;
        if (c < 0) dest = freeName(dest);
        // Sources are handled in name order, and the first failure stops the rest; those already
        // handled stay done.
        int err = function == FO_COPY ? copyTree(s, dest, flags) : moveOne(s, dest, flags);
        if (err) return err;
    }
    return 0;
}

bool ShellCopy(const std::string& source, const std::string& target, const std::string& mode) {
    return SHFileOperation(FO_COPY, source, target, ModeFlags(mode, true)) == 0;
}

bool ShellMove(const std::string& source, const std::string& target, const std::string& mode) {
    return SHFileOperation(FO_MOVE, source, target, ModeFlags(mode, false)) == 0;
}

bool ShellDelete(const std::string& source, const std::string& mode) {
    return SHFileOperation(FO_DELETE, source, "", ModeFlags(mode, false)) == 0;
}

bool ShellRename(const std::string& source, const std::string& target, const std::string& mode) {
    return SHFileOperation(FO_RENAME, source, target, ModeFlags(mode, false)) == 0;
}

bool MakeDirectory(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return false;
    // The probe is a uniquely named .tmp file in the folder that GetEnv("temp") gives; mkstemps
    // keeps the four-character suffix.
    std::string probe = platform::GetEnv("temp") + "/mkd-XXXXXX.tmp";
    int fd = ::mkstemps(probe.data(), 4);
    if (fd < 0) return false;
    bool written = ::write(fd, "x\r\n", 3) == 3;
    ::close(fd);
    if (written) {
        fs::path inFolder = fs::path(folder) / "mkd.tmp";
        // ShellCopy uses the empty mode, whose FOF_NOCONFIRMMKDIR makes every missing folder of
        // the path; the copied probe is then deleted.
        if (ShellCopy(probe, inFolder.string())) {
            std::error_code ec;
            fs::remove(inFolder, ec);
        }
    }
    ::unlink(probe.c_str());
    std::error_code ec;
    // The answer is whether the folder exists, not whether the copy succeeded; a failed probe
    // write gives false.
    return written && fs::is_directory(folder, ec);
}

}  // namespace API_COPY1
