/*
 * Reads a mount table in the /proc/self/mounts format and turns its entries into drive roots and
 * drive types. readMounts parses each line into source, mount point and file system type, decoding
 * octal escapes. logicalDrives drops mounts under /proc, /sys or /dev and those driveTypeOf rates
 * unknown. GetDriveType picks the last entry on a root and classifies it, asking sysfs through
 * isRemovableDevice whether its device is removable. No state is kept: each call reads the table
 * again.
 */
#include "platform/drives.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {
namespace {

// "/mnt/my\040disk" -> "/mnt/my disk"
std::string decodeMountField(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash without three octal digits after it, or too near the end, is copied as it
        // stands.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                // The first digit is limited to 0–3 so the value fits a byte: "\040" gives 0*64 +
                // 4*8 + 0 = 32.
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool inSet(const std::string& s, std::initializer_list<const char*> set) {
    return std::any_of(set.begin(), set.end(), [&](const char* x) { return s == x; });
}

bool below(const std::string& path, const std::string& dir) {
    // The slash is appended so that "/devices" is not below "/dev" while "/dev/shm" is.
    return path == dir || path.rfind(dir + "/", 0) == 0;
}

// Strips trailing slashes but never the root itself: "/mnt/usb//" becomes "/mnt/usb", "/" stays
// "/".
std::string normalRoot(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string readSmallFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string s;
    // Only the first line counts; a missing or unreadable file gives "".
    std::getline(in, s);
    return s;
}

}  // namespace

std::vector<MountEntry> readMounts(const std::string& table) {
    std::vector<MountEntry> out;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry m;
        // Lines with fewer than three fields are skipped and the options after the type are
        // ignored; decoding comes after splitting, so an escaped space never splits a field.
        if (!(fields >> m.source >> m.mountPoint >> m.fsType)) continue;
        m.source = decodeMountField(m.source);
        m.mountPoint = decodeMountField(m.mountPoint);
        out.push_back(std::move(m));
    }
    return out;
}

bool isRemovableDevice(const std::string& source) {
    namespace fs = std::filesystem;
    // Sources such as "server:/export" or "tmpfs" have no block device and are never removable.
    if (source.rfind("/dev/", 0) != 0) return false;
    std::error_code ec;
    fs::path dev = fs::canonical(source, ec);  // /dev/disk/by-uuid/... and /dev/mapper/... are links
    if (ec) dev = source;
    // sysfs names block devices by kernel name; canonical follows the link into the device tree,
    // where a partition's parent folder is its disk.
    fs::path sys = fs::canonical(fs::path("/sys/class/block") / dev.filename(), ec);
    if (ec) return false;
    // A partition has no flag of its own; its disk has.
    for (fs::path p : {sys, sys.parent_path()})
        if (std::string flag = readSmallFile(p / "removable"); !flag.empty()) return flag == "1";
    // Neither the device nor its parent had a readable flag.
    return false;
}

std::uint32_t driveTypeOf(const MountEntry& m, bool removableDevice) {
    const std::string& t = m.fsType;
    // Remote, disc and RAM types are decided from the type alone, before the source or the
    // removable flag is looked at.
    if (inSet(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "lustre",
                  "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.davfs2"}))
        return DRIVE_REMOTE;
    if (inSet(t, {"iso9660", "udf", "squashfs", "erofs"})) return DRIVE_CDROM;
    if (inSet(t, {"tmpfs", "ramfs"})) return DRIVE_RAMDISK;
    bool localFs = inSet(t, {"ext2", "ext3",     "ext4",    "xfs",      "btrfs",   "zfs",     "f2fs",
                             "jfs",  "reiserfs", "nilfs2",  "bcachefs", "vfat",    "msdos",   "exfat",
                             "ntfs", "ntfs3",    "fuseblk", "hfs",      "hfsplus", "overlay", "aufs"});
    // An unlisted type still counts as a disk when its source is a /dev path; "proc" mounted from
    // "proc" gives DRIVE_UNKNOWN.
    if (!localFs && m.source.rfind("/dev/", 0) != 0) return DRIVE_UNKNOWN;
    // Desktop mount folders make a drive removable even when sysfs says otherwise.
    if (removableDevice || below(m.mountPoint, "/media") || below(m.mountPoint, "/run/media"))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

std::vector<std::string> logicalDrives(const std::string& table) {
    std::set<std::string> roots;
    bool system = false;
    for (auto& m : readMounts(table)) {
        std::string root = normalRoot(m.mountPoint);
        if (below(root, "/proc") || below(root, "/sys") || below(root, "/dev")) continue;
        // Passing false avoids sysfs reads; the flag cannot change whether the result is
        // DRIVE_UNKNOWN.
        if (driveTypeOf(m, false) == DRIVE_UNKNOWN) continue;
        // "/" is kept apart so it can go first; the set sorts the other roots and keeps a root
        // mounted twice only once.
        if (root == "/")
            system = true;
        else
            roots.insert(root);
    }
    std::vector<std::string> out;
    if (system) out.push_back("/");
    out.insert(out.end(), roots.begin(), roots.end());
    return out;
}

std::uint32_t GetDriveType(const std::string& root, const std::string& table) {
    std::string want = normalRoot(root);
    const MountEntry* found = nullptr;
    auto mounts = readMounts(table);
    for (auto& m : mounts)  // the last mount on a point is the one that shows
        if (normalRoot(m.mountPoint) == want) found = &m;
    // Checked before the pseudo folders, so an unmounted "/proc/x" gives DRIVE_NO_ROOT_DIR while a
    // mounted "/proc" gives DRIVE_UNKNOWN.
    if (!found) return DRIVE_NO_ROOT_DIR;
    if (below(want, "/proc") || below(want, "/sys") || below(want, "/dev")) return DRIVE_UNKNOWN;
    // The device is probed only here, for the one entry that was found.
    return driveTypeOf(*found, isRemovableDevice(found->source));
}

}  // namespace platform
