// The command line's switches, the silent mode, the checks that stop Setup before it
// changes anything, the program links, and what the removal takes back of what the
// installation created.

#include "platform/spooler.h"
#include "program.h"
#include "setup/desktop_integration.h"
#include "setup/setup_command.h"

namespace setuptest {
namespace {

using namespace mSetup1;
using Mode = SetupCommand::Mode;

// Each case is a command line and what ParseSetupCommand must return for it. A lowercase "setup"
// first word means installation, and the switches after it are read case-insensitively ("/s" is
// silent too). "/D=" takes a folder whose trailing slash is dropped ("/srv/pdf/" gives
// "/srv/pdf"), and in quotes it may hold a space. Any other first word, or an empty line, means
// removal. "/S" makes the removal silent only as the whole line, and the word next to it is named
// as the problem.
TEST(SetupCommandLine, SwitchesAfterSetupInstallAndNothingElseIsGuessed) {
    struct Case {
        const char* line;
        Mode mode;
        bool silent;
        const char* installDir;
        // The word reported back as not understood; it stays empty whenever the line parsed.
        const char* problem;
    } cases[] = {
        {"setup", Mode::Install, false, "", ""},
        {"setup /S", Mode::Install, true, "", ""},
        {"setup /s /D=/srv/pdf/", Mode::Install, true, "/srv/pdf", ""},
        {"setup \"/D=/srv/my pdf\" /S", Mode::Install, true, "/srv/my pdf", ""},
        // A mistyped switch or a stray word must not turn an installation into a removal.
        {"setup /Q", Mode::Invalid, false, "", "/Q"},
        {"setup now", Mode::Invalid, false, "", "now"},
        // The removal deletes the install folder's files: never the root, never relative.
        {"setup /D=/", Mode::Invalid, false, "", "/D=/"},
        {"setup /D=opt/x", Mode::Invalid, false, "", "/D=opt/x"},
        {"setup /D=", Mode::Invalid, false, "", "/D="},
        // Removal: asked, or silent only when /S stands alone.
        {"", Mode::Remove, false, "", ""},
        {"Setup", Mode::Remove, false, "", ""},
        {"uninstall please", Mode::Remove, false, "", ""},
        {"/S", Mode::Remove, true, "", ""},
        {"/S setup", Mode::Invalid, false, "", "setup"},
        {"Setup /S", Mode::Invalid, false, "", "Setup"},
    };
    // Streaming c.line names the failing case, since every case runs through the same four checks.
    for (const Case& c : cases) {
        SetupCommand got = ParseSetupCommand(c.line);
        EXPECT_EQ(got.mode, c.mode) << c.line;
        EXPECT_EQ(got.silent, c.silent) << c.line;
        EXPECT_EQ(got.installDir, c.installDir) << c.line;
        EXPECT_EQ(got.problem, c.problem) << c.line;
    }
}

// A Setup run whose silent lines are caught.
struct SilentProgram : SetupProgram {
    // Every text Setup says in silent mode, in the order said.
    std::vector<std::string> lines;
    SilentProgram() {
        // The collector holds this, so the hook is only usable while this object lives; each test
        // makes a fresh one.
        sayOutput() = [this](const std::string& text) { lines.push_back(text); };
    }
    std::string said() const {
        // Each line ends in "\n", so a test can match a step together with its end, as the copy
        // line with its folder.
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
    // Whatever the run left of an installation.
    bool nothingInstalled() const {
        // SetupEnv creates none of these paths, so any that exists was made by the run: the
        // install folder, the suite key, the .ps class, the desktop entry and autostart folders,
        // the CUPS backend and the link folder.
        return !fs::exists(e.installDir) && !SetupEnv::keyExists("HKLM", Settings::kSuiteKey) &&
               !SetupEnv::keyExists("HKCR", ".ps") && !fs::exists(e.xdgData / "applications") &&
               !fs::exists(e.xdgConfig / "autostart") && !fs::exists(e.serverBin / "backend/morvane") &&
               !fs::exists(e.linkDir);
    }
};

// Each case fails exactly one of the two start checks, in a window run and in a silent run. Both
// must end with exit code 1 and one message naming the remedy, before the main window shows.
TEST(SetupStops, BeforeChangingAnythingWithOneClearMessage) {
    struct Case {
        const char* name;
        const char* commandLine;
        bool administrator;
        bool printServer;
        const char* says;
    } cases[] = {
        {"not root, window", "setup", false, true, "only an administrator (root) can install"},
        {"not root, silent", "setup /S", false, true, "only an administrator (root) can install"},
        {"CUPS stopped, window", "setup", true, false, "systemctl start cups"},
        {"CUPS stopped, silent", "setup /S", true, false, "systemctl start cups"},
    };
    for (const Case& c : cases) {
        SilentProgram p;
        // Set after SilentProgram is built, so these lambdas replace the always-true checks
        // SetupEnv put in; c outlives the run within its iteration.
        installChecks() = {[&] { return c.administrator; }, [&] { return c.printServer; }};
        // With Ghostscript present, a missing Ghostscript cannot be what stops the run.
        p.e.registerGhostscript();
        // The script clicks the Setup button, so a window run that was not stopped would go on to
        // install.
        EXPECT_EQ(p.run(c.commandLine, "click Form1.Command7\n"), 1) << c.name;
        const bool silent = has(c.commandLine, "/S");
        // A window run tells through its first message box, a silent run through the lines it
        // says.
        std::string told = silent ? p.said() : (p.boxTexts().empty() ? "" : p.boxTexts().front());
        EXPECT_TRUE(has(told, c.says)) << c.name << ": " << told;
        // The two outputs differ in the line break before "Nothing was": "\r\n" in the box, "\n"
        // in the silent lines.
        EXPECT_TRUE(has(told, silent ? "\nNothing was" : "\r\nNothing was")) << c.name << ": " << told;
        EXPECT_EQ(p.boxTexts().size(), silent ? 0u : 1u) << c.name;
        EXPECT_FALSE(has(journal(*p.desk), "show Form1")) << c.name;
        EXPECT_TRUE(p.nothingInstalled()) << c.name;
    }
}

// The administrator check is forced true, so only the real server check can decide what
// InstallBlocker returns.
TEST(SetupStops, TheRealPrintServerCheckFindsNoServer) {
    SetupEnv e;  // CUPS_SERVER names a socket nobody listens on
    EXPECT_FALSE(PrintServerReachable());
    installChecks() = {[] { return true; }, PrintServerReachable};
    EXPECT_EQ(InstallBlocker(), 132);
}

// Each line is wrong in its own way: an unknown switch, a relative folder, and "/S" not alone. A
// faked installation (a file and the suite key) must survive all three, so a misread line that ran
// a removal would show. The run ends with exit code 2 and a single box.
TEST(SetupStops, ACommandLineNotUnderstoodChangesNothing) {
    for (const char* line : {"setup /Q", "setup /D=relative", "/S Setup"}) {
        SilentProgram p;
        writeFile(fs::path(p.e.installDir) / "morvane", "installed");
        Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir, p.e.installDir);
        EXPECT_EQ(p.run(line), 2) << line;
        ASSERT_EQ(p.boxTexts().size(), 1u) << line;
        EXPECT_TRUE(has(p.boxTexts()[0], "The command line was not understood")) << p.boxTexts()[0];
        EXPECT_TRUE(fs::exists(fs::path(p.e.installDir) / "morvane")) << line;
        EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kInstallDir), p.e.installDir) << line;
    }
}

// The folder exists and holds only someone's file. Setup refuses it with exit code 1, adds and
// deletes nothing there, and writes no suite key.
TEST(SetupStops, AFolderOfSomethingElseIsNoInstallFolder) {
    SilentProgram p;
    fs::path other = p.e.env.root() / "srv/data";
    writeFile(other / "keep.txt", "somebody's");
    p.e.registerGhostscript();
    EXPECT_EQ(p.run("setup /S /D=" + other.string()), 1);
    EXPECT_TRUE(has(p.said(), "holds no Morvane installation: " + other.string())) << p.said();
    EXPECT_EQ(SetupEnv::files(other), std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(SetupEnv::keyExists("HKLM", Settings::kSuiteKey));
}

TEST(SilentSetup, InstallsIntoTheFolderGivenAndNeverClaimsSuccessWithoutAPrinter) {
    // The print server stops answering after the check at start: the run ends at the
    // printer, with exit code 1 and without the success message.
    SilentProgram p;
    p.e.registerGhostscript();
    fs::path dir = p.e.env.root() / "srv/morvane";
    // The start checks are the always-true ones from SetupEnv, but CUPS_SERVER points at no
    // server, so making the printer fails.
    EXPECT_EQ(p.run("setup /S /D=" + dir.string()), 1) << p.said();
    EXPECT_FALSE(has(journal(*p.desk), "show form2"));
    // Every step up to the printer is said, so the run went that far before it stopped.
    for (const char* step : {"Ending the running assistant", "Copying the programs into ",
                             "Registering the folders", "Making the menu entries", "Looking for Ghostscript",
                             "Making the printer port", "Making the printer \"Morvane\""})
        EXPECT_TRUE(has(p.said(), step)) << step << "\n" << p.said();
    // The "\n" right after the folder shows the copy line names exactly the /D folder, with
    // nothing appended.
    EXPECT_TRUE(has(p.said(), "Copying the programs into " + dir.string() + "\n")) << p.said();
    EXPECT_FALSE(has(p.said(), "Setup successful")) << p.said();
    // The /D folder becomes the registered install folder. morvane-uninstall, absent from the
    // source bin folder, must be made there by the copy.
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kInstallDir), dir.string());
    for (const char* f : {"morvane", "morvanea", "morvane-reg", "morvane-uninstall"})
        EXPECT_TRUE(fs::exists(dir / f)) << f;
}

// No Ghostscript is registered, so the search fails. A silent run must name Ghostscript and end
// with exit code 1 instead of opening the download window.
TEST(SilentSetup, GhostscriptMissingIsSaidAndEndsWithoutTheDownloadWindow) {
    SilentProgram p;
    EXPECT_EQ(p.run("setup /S"), 1);
    EXPECT_TRUE(has(p.said(), "Ghostscript")) << p.said();
    EXPECT_FALSE(has(journal(*p.desk), "show gsdownload2"));
}

TEST(SilentRemoval, RemovesWithoutAskingAndSaysEachStep) {
    SilentProgram p;
    // The install steps are called directly in a separate program on its own desktop, leaving an
    // installation for the removal to take back.
    runProgram(quietDesktop(), "setup", [] {
        CopyFiles();
        RegisterFolders();
        MakeStartMenu();
    });
    ASSERT_TRUE(fs::exists(fs::path(p.e.installDir) / "morvane"));
    // No script is queued, so any question would go unanswered; a silent removal must ask none and
    // exit 0.
    EXPECT_EQ(p.remove("", "/S"), 0);
    EXPECT_TRUE(p.desk->messageBoxes().empty());
    for (const char* step : {"Removing the menu entries", "Deleting the printer", "Deleting the programs in ",
                             "Removing the settings", "Morvane was succesfully removed"})
        EXPECT_TRUE(has(p.said(), step)) << step << "\n" << p.said();
    EXPECT_FALSE(fs::exists(p.e.installDir));
    EXPECT_FALSE(SetupEnv::keyExists("HKLM", Settings::kSuiteKey));
}

// For the asked removal ("") and the silent one ("/S"), a user who fails the administrator check
// is told to run "sudo morvane-uninstall". The run ends with exit code 1, and the programs and the
// suite key stay.
TEST(RemovalStops, AnInstallationForAllUsersIsTheAdministrators) {
    for (const char* line : {"", "/S"}) {
        SilentProgram p;
        runProgram(quietDesktop(), "setup", [] {
            CopyFiles();
            RegisterFolders();
        });
        // Only the administrator check is replaced; the print-server check stays true from
        // SetupEnv.
        installChecks().administrator = [] { return false; };
        EXPECT_EQ(p.remove("", line), 1) << line;
        // An empty line is the asked removal, which tells through a box; "/S" tells through the
        // said lines.
        std::string told = *line ? p.said() : (p.boxTexts().empty() ? "" : p.boxTexts()[0]);
        EXPECT_TRUE(has(told, "sudo morvane-uninstall")) << told;
        EXPECT_TRUE(fs::exists(fs::path(p.e.installDir) / "morvane")) << line;
        EXPECT_TRUE(SetupEnv::keyExists("HKLM", Settings::kSuiteKey)) << line;
    }
}

TEST(ProgramLinks, OursAreMadeAndTakenBackOthersStay) {
    SetupEnv e;
    runProgram(quietDesktop(), "setup", [] {
        CopyFiles();
        PlaceMailLauncher();
    });
    // The folder must exist before the test plants its own entries in it.
    fs::create_directories(e.linkDir);
    // The administrator's own morvane-reg, and a link of an earlier installation elsewhere
    // in our folder.
    writeFile(e.linkDir / "morvane-reg", "#!/bin/sh\n# mine\n");
    fs::create_symlink(e.installDir + "/old/morvane", e.linkDir / "morvane");
    runProgram(quietDesktop(), "setup", [] { LinkPrograms(); });

    EXPECT_EQ(readFile(e.linkDir / "morvane-reg"), "#!/bin/sh\n# mine\n");
    // morvane was re-pointed because its old target lay inside the install folder. morvane-reg
    // stayed the administrator's regular file, and no link was made over it.
    for (const char* f : {"morvane", "morvanea", "mvjoin", "mvmailer", "morvane-uninstall"})
        EXPECT_EQ(fs::read_symlink(e.linkDir / f).string(), e.installDir + "/" + f) << f;

    // A link of someone else, and mvjoin re-pointed outside the install folder: the removal must
    // leave both.
    fs::create_symlink("/usr/bin/true", e.linkDir / "foreign");
    fs::remove(e.linkDir / "mvjoin");
    fs::create_symlink("/usr/bin/true", e.linkDir / "mvjoin");
    // Of the five links, mvjoin no longer points into the install folder, so four go; the foreign
    // link, the regular file and mvjoin remain.
    UnlinkPrograms(e.installDir, e.installDir + "/mvmailer");
    EXPECT_EQ(SetupEnv::files(e.linkDir), (std::vector<std::string>{"foreign", "morvane-reg", "mvjoin"}));
}

// Each case fixes what is left after our name is taken out, and whether the noted file, its folder
// and the MIME folder go. mimeapps.list goes when empty or holding only section headers, and stays
// when another line remains. The MIME folder goes despite its generated mime.cache, and stays
// while another package is in it. The XDG config folder existed before and always stays.
TEST(CreatedByInstall, TheRemovalTakesBackOnlyWhatIsLeftEmpty) {
    struct Case {
        const char* name;
        const char* listAfterRemoval;  // what mimeapps.list holds once our name is out
        bool otherPackage;             // another program's MIME package in the folder
        bool listGoes, mimeGoes;
    } cases[] = {
        {"only empty sections", "[Default Applications]\n\n[Added Associations]\n", false, true, true},
        {"the administrator's line", "[Default Applications]\ntext/plain=gedit.desktop;\n", false, false, true},
        {"another package", "", true, true, false},
    };
    for (const Case& c : cases) {
        SetupEnv e;
        fs::path list = e.xdgConfig / "sub/mimeapps.list";
        fs::path mime = e.xdgData / "mime";
        // Noting happens before the files exist; noted after writing, they would count as already
        // there and never be taken back.
        runProgram(quietDesktop(), "setup", [&] {
            NoteCreated(list.string());
            NoteCreated((mime / "packages/morvane-prn.xml").string());
        });
        // Written after noting, as the state once the removal has taken our line out; mime.cache
        // is never noted.
        writeFile(list, c.listAfterRemoval);
        writeFile(mime / "mime.cache", "generated");
        if (c.otherPackage) writeFile(mime / "packages/other.xml", "<mime-info/>");
        RemoveCreated(CreatedByInstall());
        EXPECT_EQ(!fs::exists(list), c.listGoes) << c.name;
        // The sub folder was missing when the list was noted, so it was noted too and goes with
        // the list.
        EXPECT_EQ(!fs::exists(list.parent_path()), c.listGoes) << c.name;
        EXPECT_EQ(!fs::exists(mime), c.mimeGoes) << c.name;
        if (c.otherPackage) {
            EXPECT_TRUE(fs::exists(mime / "packages/other.xml")) << c.name;
        }
        EXPECT_TRUE(fs::exists(e.xdgConfig)) << c.name;
    }
}

// mimeapps.list existed, so it is absent from the list. a/b.txt brings its missing folder a right
// after it, and a/c.txt adds only itself, since a is noted already.
TEST(CreatedByInstall, WhatExistedBeforeIsNeverNoted) {
    SetupEnv e;
    writeFile(e.xdgConfig / "mimeapps.list", "[Default Applications]\n");
    runProgram(quietDesktop(), "setup", [&] {
        NoteCreated((e.xdgConfig / "mimeapps.list").string());
        NoteCreated((e.xdgData / "a/b.txt").string());
        NoteCreated((e.xdgData / "a/c.txt").string());
    });
    EXPECT_EQ(CreatedByInstall(), (std::vector<std::string>{(e.xdgData / "a/b.txt").string(),
                                                            (e.xdgData / "a").string(),
                                                            (e.xdgData / "a/c.txt").string()}));
}

TEST(DesktopDatabase, AStaleCacheNoLongerSendsPostScriptToTheRemovedEntry) {
    SetupEnv e;
    // No update-desktop-database on this PATH: the name is taken out by hand.
    e.env.set("PATH", (e.env.root() / "nothing").string());
    writeFile(DesktopIntegration::MimeInfoCachePath(true),
              "[MIME Cache]\napplication/postscript=morvane.desktop;org.gnome.Evince.desktop;\n"
              "image/x-eps=morvane.desktop;\n");
    DesktopIntegration::UnregisterAssociation(true);
    // morvane.desktop is cut from the PostScript line, and the EPS line, left with no entry, is
    // dropped whole.
    EXPECT_EQ(readFile(DesktopIntegration::MimeInfoCachePath(true)),
              "[MIME Cache]\napplication/postscript=org.gnome.Evince.desktop;\n");
}

TEST(DesktopEntries, CarryTheIconAndAMenuCategory) {
    SetupEnv e;
    runProgram(quietDesktop(), "setup", [] {
        CopyFiles();
        RegisterAssociation();
        RegisterAutostart();
        MakeStartMenu();
        InstallIcons();
    });
    // The same flag picks system or user paths for every entry and for the icon folder below.
    const bool all = ForAllUsers();
    std::vector<fs::path> entries = {DesktopIntegration::ConverterEntryPath(all),
                                     DesktopIntegration::AutostartEntryPath(all)};
    for (const auto& f : SetupEnv::files(StartMenuFolder())) entries.push_back(fs::path(StartMenuFolder()) / f);
    // Two entries plus the start-menu folder's files: five means exactly three menu entries.
    ASSERT_EQ(entries.size(), 5u);
    for (const auto& entry : entries) EXPECT_TRUE(has(readFile(entry), "\nIcon=morvane\n")) << entry;
    EXPECT_TRUE(has(readFile(DesktopIntegration::ConverterEntryPath(all)), "\nCategories=Office;Graphics;\n"));
    // SetupEnv wrote each source icon as "icon " plus its path, so equal content proves each was
    // copied to the matching size folder.
    for (const char* icon : {"16x16/apps/morvane.png", "48x48/apps/morvane.png", "scalable/apps/morvane.svg"})
        EXPECT_EQ(readFile(fs::path(DesktopIntegration::IconThemeDir(all)) / icon), std::string("icon ") + icon);
}

}  // namespace
}  // namespace setuptest
