/*
 * Checks how mounts are classed as drive types, and how the drive list and single lookups are read
 * from a mount table file. The first test feeds driveTypeOf single entries together with a
 * removable-device flag. The second writes a table file and passes its path to logicalDrives and
 * GetDriveType.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include "temp_env.h"

using namespace platform;

// Each entry gives source, mount point and file-system type. Mount points under /media or
// /run/media count as removable even when the device flag is false. An unknown type on a device
// falls back to fixed, squashfs images count as discs, and kernel or desktop pseudo file systems
// are unknown.
TEST(Drives, KindOfEveryMountedFileSystem) {
    struct Case {
        const char* name;
        MountEntry mount;
        bool removableDevice;
        std::uint32_t expected;
    } cases[] = {
        {"local disk", {"/dev/sda1", "/", "ext4"}, false, DRIVE_FIXED},
        {"container root", {"overlay", "/", "overlay"}, false, DRIVE_FIXED},
        {"removable device", {"/dev/sdb1", "/mnt/stick", "vfat"}, true, DRIVE_REMOVABLE},
        {"mounted by the desktop", {"/dev/sdc1", "/media/anna/DISK", "ext4"}, false, DRIVE_REMOVABLE},
        {"mounted by the desktop, run/media",
         {"/dev/sdc1", "/run/media/anna/DISK", "xfs"},
         false,
         DRIVE_REMOVABLE},
        {"unknown file system on a device", {"/dev/sdd1", "/data", "weirdfs"}, false, DRIVE_FIXED},
        {"network share", {"server:/export", "/net", "nfs4"}, false, DRIVE_REMOTE},
        {"windows share", {"//server/share", "/mnt/share", "cifs"}, false, DRIVE_REMOTE},
        {"ssh", {"anna@host:", "/mnt/ssh", "fuse.sshfs"}, false, DRIVE_REMOTE},
        {"disc", {"/dev/sr0", "/media/cd", "iso9660"}, true, DRIVE_CDROM},
        {"package image", {"/dev/loop3", "/snap/core/1", "squashfs"}, false, DRIVE_CDROM},
        {"tmpfs", {"tmpfs", "/run", "tmpfs"}, false, DRIVE_RAMDISK},
        {"proc", {"proc", "/proc", "proc"}, false, DRIVE_UNKNOWN},
        {"cgroup", {"cgroup2", "/sys/fs/cgroup", "cgroup2"}, false, DRIVE_UNKNOWN},
        {"desktop's virtual files",
         {"gvfsd-fuse", "/run/user/1000/gvfs", "fuse.gvfsd-fuse"},
         false,
         DRIVE_UNKNOWN},
    };
    for (auto& c : cases) EXPECT_EQ(driveTypeOf(c.mount, c.removableDevice), c.expected) << c.name;
}

TEST(Drives, TableOfDrivesFromTheMounts) {
    testsupport::TempEnv env;
    std::string table = (env.root() / "mounts").string();
    // The table holds the cases the reader must survive: \040 standing for a blank in a mount
    // point, two entries each for / and /boot, pseudo mounts, tmpfs below /dev and /sys, and a
    // line too short to parse.
    testsupport::writeFile(table,
                           "rootfs / rootfs rw 0 0\n"
                           "proc /proc proc rw 0 0\n"
                           "/dev/vda / ext4 rw 0 0\n"
                           "tmpfs /dev/shm tmpfs rw 0 0\n"
                           "tmpfs /sys/fs/cgroup tmpfs rw 0 0\n"
                           "/dev/vdb /home ext4 rw 0 0\n"
                           "/dev/vdc /mnt/my\\040disk ext4 rw 0 0\n"
                           "tmpfs /run tmpfs rw 0 0\n"
                           "server:/x /net nfs rw 0 0\n"
                           "/dev/vda1 /boot vfat rw 0 0\n"
                           "tmpfs /boot tmpfs rw 0 0\n"
                           "broken line\n");
    // The list comes back sorted with each mount point once. proc and the tmpfs mounts below /dev
    // and /sys are left out, while tmpfs on /run stays.
    EXPECT_EQ(logicalDrives(table),
              (std::vector<std::string>{"/", "/boot", "/home", "/mnt/my disk", "/net", "/run"}));
    struct Case {
        const char* name;
        std::string root;
        std::uint32_t expected;
    } cases[] = {
        {"system drive", "/", DRIVE_FIXED},
        {"trailing slash", "/home/", DRIVE_FIXED},
        {"escaped blank", "/mnt/my disk", DRIVE_FIXED},
        {"a folder is no root", "/home/anna", DRIVE_NO_ROOT_DIR},
        {"the last mount on a point shows", "/boot", DRIVE_RAMDISK},
        {"network", "/net", DRIVE_REMOTE},
        {"pseudo", "/proc", DRIVE_UNKNOWN},
        {"below /dev", "/dev/shm", DRIVE_UNKNOWN},
    };
    // A trailing slash is ignored, and a folder that is not itself a mount point gives
    // DRIVE_NO_ROOT_DIR. /boot reports the tmpfs rather than the vfat partition because the later
    // table line wins.
    for (auto& c : cases) EXPECT_EQ(GetDriveType(c.root, table), c.expected) << c.name;
}
