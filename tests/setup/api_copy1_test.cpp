// API_COPY1: the shell's file operation with its modes, and MakeDirectory.

#include "setup/api_copy1.h"

#include "setup_env.h"

namespace setuptest {
namespace {

using namespace API_COPY1;

// One mode string with the flag words that ModeFlags must return for a copy and for any other
// operation; a mode it does not know gives 0 in both columns.
struct ModeCase {
    const char* name;
    const char* mode;
    unsigned copy;
    unsigned other;
};

// The modes are given as "SILENT", "Simple" and "nodirs", so matching ignores letter case, and
// "quiet" is unknown and gives 0. Only the default and "nodirs" rows differ between the two
// columns.
TEST(ModeFlags, FollowTheTable) {
    const ModeCase cases[] = {
        {"default", "", 0x0251, 0x0051},      {"silent", "SILENT", 0x020C, 0x020C},
        {"simple", "Simple", 0x0308, 0x0308}, {"nodirs", "nodirs", 0x0080, 0x00D1},
        {"unknown", "quiet", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModeFlags(c.mode, true), c.copy) << c.name;
        EXPECT_EQ(ModeFlags(c.mode, false), c.other) << c.name;
    }
}

// One copy of "a.txt" to "<dir>/<target>", where the target and its folder may be there
// already.
struct CopyCase {
    const char* name;
    const char* mode;
    // These two fields decide whether x/y exists and whether b.txt already holds "old" before the
    // copy runs.
    bool folderThere;
    bool targetThere;
    bool ok;
    const char* targetText;   // what the target holds afterwards ("" = not there)
    const char* renamedText;  // what "Copy of b.txt" holds ("" = not there)
};

// A fresh SetupEnv per case keeps one case's folders and files from reaching the next. "other" is
// not a known mode, so its flags are 0 and an existing target stays as it was.
TEST(ShellCopy, ModesDecideAboutFoldersAndExistingTargets) {
    const CopyCase cases[] = {
        {"default makes the folders", "", false, false, true, "new", ""},
        {"default replaces", "", true, true, true, "new", ""},
        {"silent renames on collision", "silent", true, true, true, "old", "new"},
        {"silent makes the folders", "silent", false, false, true, "new", ""},
        {"nodirs makes no folder", "nodirs", false, false, false, "", ""},
        {"nodirs does not replace", "nodirs", true, true, false, "old", ""},
        {"no flags replace nothing", "other", true, true, false, "old", ""},
    };
    for (const auto& c : cases) {
        SetupEnv e;
        fs::path a = e.env.root() / "a.txt", dir = e.env.root() / "x/y", b = dir / "b.txt";
        writeFile(a, "new");
        if (c.folderThere) fs::create_directories(dir);
        if (c.targetThere) writeFile(b, "old");
        EXPECT_EQ(ShellCopy(a.string(), b.string(), c.mode), c.ok) << c.name;
        // A missing file counts as "", so one comparison covers both whether the file exists and
        // what it holds.
        EXPECT_EQ(fs::exists(b) ? readFile(b) : "", c.targetText) << c.name;
        fs::path renamed = dir / "Copy of b.txt";
        EXPECT_EQ(fs::exists(renamed) ? readFile(renamed) : "", c.renamedText) << c.name;
        // In every case a.txt still holds "new" afterwards, so a copy never moves or changes its
        // source.
        EXPECT_EQ(readFile(a), "new") << c.name;
    }
}

// The target is a link to a file elsewhere. After the copy it is a plain file with mode 0755, and
// the file it pointed to is untouched.
TEST(ShellCopy, KeepsTheModeAndReplacesALinkRatherThanItsTarget) {
    SetupEnv e;
    fs::path prog = e.env.root() / "prog", elsewhere = e.env.root() / "elsewhere";
    writeProgram(prog);
    writeFile(elsewhere, "keep");
    fs::path target = e.env.root() / "dir/prog";
    fs::create_directories(target.parent_path());
    fs::create_symlink(elsewhere, target);
    ASSERT_TRUE(ShellCopy(prog.string(), target.string()));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(readFile(elsewhere), "keep");
    // Only "prog" is in the folder afterwards, so the copy leaves no temporary or backup file
    // beside it.
    EXPECT_EQ(SetupEnv::files(target.parent_path()), std::vector<std::string>{"prog"});
}

TEST(ShellCopy, IntoAFolderAndWithWildcards) {
    SetupEnv e;
    fs::path from = e.env.root() / "from", to = e.env.root() / "to";
    for (const char* n : {"a.txt", "B.TXT", "c.pdf"}) writeFile(from / n, n);
    fs::create_directories(from / "sub.txt");
    fs::create_directories(to);
    // When the destination is an existing folder, the file lands inside it under its own name.
    ASSERT_TRUE(ShellCopy((from / "c.pdf").string(), to.string()));
    EXPECT_EQ(readFile(to / "c.pdf"), "c.pdf");
    // Letter case is ignored; folders match too, unless the mode takes files only.
    ASSERT_TRUE(ShellCopy((from / "*.txt").string(), to.string()));
    // The folder "sub.txt" matches "*.txt" under the default mode and is copied along with the
    // files.
    EXPECT_EQ(SetupEnv::files(to), (std::vector<std::string>{"B.TXT", "a.txt", "c.pdf", "sub.txt"}));
    fs::create_directories(e.env.root() / "to2");
    // With "nodirs" the same pattern copies only the two files.
    ASSERT_TRUE(ShellCopy((from / "*.txt").string(), (e.env.root() / "to2").string(), "nodirs"));
    EXPECT_EQ(SetupEnv::files(e.env.root() / "to2"), (std::vector<std::string>{"B.TXT", "a.txt"}));
    // A pattern that matches nothing makes the copy fail.
    EXPECT_FALSE(ShellCopy((from / "*.doc").string(), to.string()));
}

TEST(ShellDelete, AllowUndoPutsItInTheTrash) {
    SetupEnv e;
    fs::path f = e.env.root() / "my file.txt";
    writeFile(f, "x");
    ASSERT_TRUE(ShellDelete(f.string()));
    EXPECT_FALSE(fs::exists(f));
    // The Trash sits below home/ in the test root, and the info file stores the original path with
    // the space written as %20.
    fs::path trash = e.env.root() / "home/.local/share/Trash";
    EXPECT_EQ(readFile(trash / "files/my file.txt"), "x");
    std::string info = readFile(trash / "info/my file.txt.trashinfo");
    EXPECT_TRUE(has(info, "[Trash Info]\nPath=" + f.parent_path().string() + "/my%20file.txt\nDeletionDate="))
        << info;

    // "silent" has no undo: gone for good, and nothing more in the Trash.
    writeFile(f, "y");
    // The silent delete removes the file for good, so the Trash still holds the one earlier file.
    ASSERT_TRUE(ShellDelete(f.string(), "silent"));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(SetupEnv::files(trash / "files").size(), 1u);
}

TEST(ShellMoveAndRename, MoveAndRenameInPlace) {
    SetupEnv e;
    fs::path a = e.env.root() / "a.txt", b = e.env.root() / "b.txt";
    writeFile(a, "a");
    // The move creates the missing folder "new" on its way.
    ASSERT_TRUE(ShellMove(a.string(), (e.env.root() / "new/a.txt").string()));
    EXPECT_EQ(readFile(e.env.root() / "new/a.txt"), "a");
    EXPECT_FALSE(fs::exists(a));
    // A bare name renames the file within its own folder, so new/a.txt becomes new/c.txt.
    ASSERT_TRUE(ShellRename((e.env.root() / "new/a.txt").string(), "c.txt"));
    EXPECT_TRUE(fs::exists(e.env.root() / "new/c.txt"));
    // A rename onto an existing name asks on Windows; here, with no flag that answers,
    // it is refused.
    writeFile(b, "b");
    EXPECT_FALSE(ShellRename(b.string(), (e.env.root() / "new/c.txt").string(), "other"));
    EXPECT_EQ(readFile(e.env.root() / "new/c.txt"), "a");
}

// Each folder is built from the case's own root, which differs from run to run, and result is what
// MakeDirectory must return.
struct DirCase {
    const char* name;
    std::function<std::string(const fs::path& root)> folder;
    bool result;
};

TEST(MakeDirectory, MakesTheFolderAndLeavesNoProbe) {
    const DirCase cases[] = {
        {"three new levels", [](const fs::path& r) { return (r / "A/B/C").string(); }, true},
        {"an existing folder", [](const fs::path& r) { return r.string(); }, true},
        {"with a trailing slash", [](const fs::path& r) { return (r / "D/").string(); }, true},
        {"a relative path", [](const fs::path&) { return std::string("relative/dir"); }, false},
        {"a Windows drive", [](const fs::path&) { return std::string("Q:\\A\\B"); }, false},
        {"below a file", [](const fs::path& r) { return (r / "file/x").string(); }, false},
        {"empty", [](const fs::path&) { return std::string(); }, false},
    };
    for (const auto& c : cases) {
        SetupEnv e;
        fs::path root = e.env.root() / "t";
        fs::create_directories(root);
        writeFile(root / "file", "x");
        // The current directory is the test root, so a relative path that was wrongly made would
        // show up there as "relative".
        fs::current_path(e.env.root());
        std::string folder = c.folder(root);
        EXPECT_EQ(MakeDirectory(folder), c.result) << c.name;
        if (c.result) {
            // The check runs only when the call succeeds, because only then is there a folder in
            // which a left-over "mkd.tmp" could sit.
            EXPECT_FALSE(fs::exists(fs::path(folder) / "mkd.tmp")) << c.name;
        }
        // Nothing in the current directory (the source folder) nor in the temporary folder.
        EXPECT_FALSE(fs::exists(e.env.root() / "mkd.tmp")) << c.name;
        // The temporary folder must be empty after every case, whether the call succeeded or
        // failed.
        EXPECT_TRUE(SetupEnv::files(e.env.tmpDir()).empty()) << c.name;
        EXPECT_FALSE(fs::exists(e.env.root() / "relative")) << c.name;
    }
}

}  // namespace
}  // namespace setuptest
