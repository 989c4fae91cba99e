/*
 * Checks shelllink1's special folder paths and CreateShortcut, which writes a freedesktop .desktop
 * entry where a Windows .lnk is asked for. The folder test builds XDG_DATA_DIRS with an empty and
 * a relative entry before an absolute one, to see which entry is chosen. The shortcut test
 * compares the full entry text for a program, a document, a program with arguments and a missing
 * folder.
 */
#include "common/shelllink1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "temp_env.h"

using namespace shelllink1;
namespace fs = std::filesystem;

TEST(shelllink1, SpecialFolders) {
    testsupport::TempEnv env;
    // As root, common programs resolves to share1/applications, the first absolute XDG_DATA_DIRS
    // entry, skipping the empty and relative ones. Any other user gets their own applications
    // folder under the TempEnv home.
    env.set("XDG_DATA_DIRS", ":relative:" + (env.root() / "share1").string() + ":/usr/share");
    std::string common = geteuid() == 0 ? (env.root() / "share1/applications").string()
                                        : (env.root() / "home/.local/share/applications").string();
    struct Case {
        const char* name;
        int id;
        std::string expected;
    } cases[] = {
        {"common programs", CSIDL_COMMON_PROGRAMS, common},
        {"the user's programs", CSIDL_PROGRAMS, (env.root() / "home/.local/share/applications").string()},
        {"desktop", CSIDL_DESKTOPDIRECTORY, (env.root() / "home/Desktop").string()},
        {"unknown folder", 99, ""},
    };
    for (auto& c : cases) EXPECT_EQ(SpecialFolderPath(c.id), c.expected) << c.name;
}

TEST(shelllink1, ShortcutsAreDesktopEntries) {
    testsupport::TempEnv env;
    const std::string root = env.root().string();
    fs::path menu = env.root() / "applications" / "Morvane";
    fs::create_directories(menu);
    testsupport::writeFile(env.root() / "bin/tool", "#!/bin/sh\n");
    fs::permissions(env.root() / "bin/tool", fs::perms::owner_all);
    // An existing .desktop file of the same name must be replaced, not appended to. The .lnk
    // extension in any letter case becomes .desktop.
    testsupport::writeFile(menu / "Morvane Assistant.desktop", "an older shortcut");
    // The expected texts show the rules. A suite .exe runs under its lower-case name without
    // extension, quoted because its folder has a blank. A document opens through xdg-open. % in
    // arguments is doubled, and $ gets a quoted, doubly escaped backslash. Path appears only with
    // a work folder and Comment only with a description. A missing folder fails and leaves no
    // file.
    struct Case {
        const char* name;
        std::string target, link, arguments, description, workDir;
        bool ok;
        std::string file, text;
    } cases[] = {
        {"program of the suite, folder with a blank", root + "/my apps/MorvaneA.exe",
         (menu / "Morvane Assistant.lnk").string(), "", "", root + "/my apps", true,
         (menu / "Morvane Assistant.desktop").string(),
         "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Morvane Assistant\nExec=\"" + root +
             "/my apps/morvanea\"\nPath=" + root + "/my apps\nTerminal=false\nIcon=morvane\nCategories=Office;Graphics;\n"},
        {"document", root + "/opt/morvanee.pdf", (menu / "Morvane Manual.LNK").string(), "", "",
         root + "/opt", true, (menu / "Morvane Manual.desktop").string(),
         "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Morvane Manual\nExec=xdg-open " + root +
             "/opt/morvanee.pdf\nPath=" + root + "/opt\nTerminal=false\nIcon=morvane\nCategories=Office;Graphics;\n"},
        {"arguments, comment, reserved characters", root + "/bin/tool", (menu / "Tool.lnk").string(),
         "\"a b\" 50% $x", "Merge PDF files", "", true, (menu / "Tool.desktop").string(),
         "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tool\nComment=Merge PDF files\nExec=" + root +
             "/bin/tool \"a b\" 50%% \"\\\\$x\"\nTerminal=false\nIcon=morvane\nCategories=Office;Graphics;\n"},
        {"missing folder", root + "/bin/tool", root + "/nowhere/Tool.lnk", "", "", "", false,
         root + "/nowhere/Tool.desktop", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(CreateShortcut(c.target, c.link, c.arguments, c.description, c.workDir), c.ok) << c.name;
        EXPECT_EQ(testsupport::readFile(c.file), c.text) << c.name;
    }
    // Exactly three regular files must remain: the replaced assistant entry, the manual and the
    // tool.
    int files = 0;
    for (auto& e : fs::directory_iterator(menu)) files += e.is_regular_file();
    EXPECT_EQ(files, 3) << "no temporary files are left behind";
}
