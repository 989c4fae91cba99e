/*
 * Searches drives for a file with a depth-first walk. TreeSearch holds the wanted names, the
 * root's device and the folders already entered; walk() reads each folder whole, sorts it, tests
 * its files and then descends into its subfolders. The public functions filter the platform's
 * drives by type and run a fresh TreeSearch per drive, so visited folders are not shared between
 * drives.
 */
#include "common/find_file1.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "platform/drives.h"
#include "platform/process.h"
#include "ui/application.h"

namespace FindFile1 {
namespace {

// Lowers ASCII letters only; other bytes, such as those of UTF-8 letters, compare unchanged.
std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string join(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

struct Entry {
    std::string name;
    unsigned char type;
};

class TreeSearch {
public:
    // The lowered name is always wanted; the native name is added when the platform returns a
    // non-empty one.
    explicit TreeSearch(const std::string& fileName) {
        names_.push_back(lowerAscii(fileName));
        std::string native = platform::nativeProgramName(fileName);
        if (!native.empty()) names_.push_back(native);
    }

    // Returns "" when root is empty, missing or not a folder; root's device fixes the file system
    // that the walk stays on.
    std::string run(const std::string& root) {
        struct stat st;
        if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
        device_ = st.st_dev;
        std::string found;
        walk(root, true, found);
        return found;
    }

private:
    bool wanted(const std::string& name) const {
        return std::find(names_.begin(), names_.end(), lowerAscii(name)) != names_.end();
    }

    // A symbolic link or an unknown type is checked with stat, so a link to a regular file counts
    // as a file.
    static bool isFile(const std::string& path, unsigned char type) {
        if (type == DT_REG) return true;
        if (type != DT_LNK && type != DT_UNKNOWN) return false;
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // lstat does not follow links, so a link to a folder never counts as a folder; only unknown
    // types need the call.
    static bool isFolder(const std::string& path, unsigned char type) {
        if (type == DT_DIR) return true;
        if (type != DT_UNKNOWN) return false;
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // Root is opened even through a link, and every other folder with O_NOFOLLOW. A folder on
    // another device, or one already seen by device and inode, is skipped, which also stops loops.
    bool walk(const std::string& dir, bool isRoot, std::string& found) {
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
        if (fd < 0) return false;
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_dev != device_ || !visited_.insert({st.st_dev, st.st_ino}).second) {
            close(fd);
            return false;
        }
        DIR* d = fdopendir(fd);
        if (!d) {
            close(fd);
            return false;
        }
        // Entries are read in full and the stream is closed before descending, so no descriptor
        // stays open during the recursion.
        std::vector<Entry> entries;
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            entries.push_back({e->d_name, e->d_type});
        }
        closedir(d);
        // Sorting by byte order makes the result the same whatever order readdir returns.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });

        for (auto& e : entries) {
            if (!wanted(e.name)) continue;
            std::string path = join(dir, e.name);
            if (isFile(path, e.type)) {
                found = path;
                return true;
            }
        }
        for (auto& e : entries) {
            std::string path = join(dir, e.name);
            // These are compared as full paths, so they are skipped only directly below "/".
            if (path == "/proc" || path == "/sys" || path == "/dev") continue;
            if (isFolder(path, e.type) && walk(path, false, found)) return true;
        }
        return false;
    }

    std::vector<std::string> names_;
    dev_t device_ = 0;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

// The type comes from platform::GetDriveType; only two of its values count.
bool IsSearchDrive(const std::string& drive) {
    std::uint32_t type = platform::GetDriveType(drive);
    return type == platform::DRIVE_FIXED || type == platform::DRIVE_NO_ROOT_DIR;
}

std::vector<std::string> ListSearchDrives() {
    std::vector<std::string> out;
    for (auto& drive : platform::logicalDrives())
        if (IsSearchDrive(drive)) out.push_back(drive);
    return out;
}

// An empty name returns "" without walking.
std::string SearchDriveForFile(const std::string& root, const std::string& fileName) {
    ui::DoEvents();
    std::string found = fileName.empty() ? "" : TreeSearch(fileName).run(root);
    ui::DoEvents();
    return found;
}

std::string FindFileOnDrives(const std::string& fileName) {
    for (auto& drive : ListSearchDrives()) {
        std::string found = SearchDriveForFile(drive, fileName);
        if (!found.empty()) return found;
    }
    return "";
}

}  // namespace FindFile1
