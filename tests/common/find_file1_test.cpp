/*
 * Checks FindFile1's search of one directory tree for a file name, and its choice of which mount
 * points count as search drives. The first test builds a tree under a temporary root holding two
 * directory links that form loops, a link to a folder outside the tree and a link to a file. Each
 * lookup must return the matched path exactly as found on disk, or an empty string when nothing
 * matches.
 */
#include "common/find_file1.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_env.h"

using namespace FindFile1;
namespace fs = std::filesystem;

TEST(FindFile1, SearchesOneTreeWithoutFollowingLinks) {
    testsupport::TempEnv env;
    fs::path root = env.root() / "drive", outside = env.root() / "outside";
    testsupport::writeFile(root / "a/b/c/GSWIN32C", "bridge");
    testsupport::writeFile(root / "z/Msoe.Dll", "x");
    testsupport::writeFile(root / "same.txt", "top");
    testsupport::writeFile(root / "a/same.txt", "deeper");
    testsupport::writeFile(root / "a/b/c/folder.bin/inside", "a folder of that name is no file");
    testsupport::writeFile(outside / "only-outside.txt", "x");
    testsupport::writeFile(outside / "real.bin", "x");
    // A search that followed directory links would run in circles through either loop, so a
    // finished search also shows that they are not followed.
    fs::create_directory_symlink("..", root / "a/loop");            // a loop
    fs::create_directory_symlink(root, root / "a/b/back-to-root");  // another
    fs::create_directory_symlink(outside, root / "outside-link");
    // A symbolic link to a file must still be found, unlike links to folders.
    fs::create_symlink(outside / "real.bin", root / "a/linked.bin");
    // expected is the exact returned string. The trailing-slash case therefore expects the doubled
    // slash that comes from the root argument, and an empty expected means not found.
    struct Case {
        const char* name;
        std::string root, file, expected;
    } cases[] = {
        {"a program under its native name, any case", root.string(), "gswin32c.exe",
         (root / "a/b/c/GSWIN32C").string()},
        {"name in another case", root.string(), "msoe.dll", (root / "z/Msoe.Dll").string()},
        {"a folder's files before its subfolders", root.string(), "same.txt", (root / "same.txt").string()},
        {"a link to a file counts", root.string(), "LINKED.BIN", (root / "a/linked.bin").string()},
        {"links to folders are not followed", root.string(), "only-outside.txt", ""},
        {"a folder is no file", root.string(), "folder.bin", ""},
        {"missing file", root.string(), "nothing.here", ""},
        {"root with a trailing slash", root.string() + "/", "msoe.dll", root.string() + "/z/Msoe.Dll"},
        {"missing root", (env.root() / "none").string(), "msoe.dll", ""},
        {"empty name", root.string(), "", ""},
    };
    for (auto& c : cases) EXPECT_EQ(SearchDriveForFile(c.root, c.file), c.expected) << c.name;
}

TEST(FindFile1, SearchDrives) {
    testsupport::TempEnv env;
    struct Case {
        const char* name;
        std::string drive;
        bool searched;
    } cases[] = {
        {"the system drive", "/", true},
        {"a folder that is no drive's root", env.root().string(), true},
        {"a pseudo file system", "/proc", false},
    };
    // The root drive and a plain folder that is no mount root are searched, while the /proc pseudo
    // file system is not.
    for (auto& c : cases) EXPECT_EQ(IsSearchDrive(c.drive), c.searched) << c.name;
    auto drives = ListSearchDrives();
    ASSERT_FALSE(drives.empty());
    // The drive list must be non-empty here and must start with the system root.
    EXPECT_EQ(drives.front(), "/");
}
