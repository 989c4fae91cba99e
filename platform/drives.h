#pragma once
// Drives as the suite knows them, on a system of mounted file systems. A drive is a
// mounted file system: "/" is the system drive, every further mount point another
// drive. Pseudo file systems (proc, sysfs, cgroup, ...) and whatever is mounted
// below /proc, /sys or /dev are no drives.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum : std::uint32_t {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,  // the path is no drive's root
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct MountEntry {
    std::string source;      // "/dev/sda1", "server:/export", "tmpfs", ...
    std::string mountPoint;  // with the table's octal escapes decoded
    std::string fsType;
};

// The mounted file systems, in the format of /proc/self/mounts, in mount order.
std::vector<MountEntry> readMounts(const std::string& table = "/proc/self/mounts");

// The kind of drive a mounted file system is: fixed for local disk file systems
// (removable when the device says so or the desktop mounted it under /media or
// /run/media), remote for network file systems, CD-ROM for disc and read-only image
// file systems, RAM disk for tmpfs; DRIVE_UNKNOWN for pseudo and unknown ones.
std::uint32_t driveTypeOf(const MountEntry& mount, bool removableDevice);

// Whether the block device behind a source like "/dev/sdb1" is removable.
bool isRemovableDevice(const std::string& source);

// The drives' roots: "/" first, then the other mount points in name order.
std::vector<std::string> logicalDrives(const std::string& table = "/proc/self/mounts");

// The type of the drive whose root is the path; DRIVE_NO_ROOT_DIR when the path is
// no mount point.
std::uint32_t GetDriveType(const std::string& root, const std::string& table = "/proc/self/mounts");

}  // namespace platform
