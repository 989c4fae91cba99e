// The removal: the answers, what goes and what stays.

#include "platform/env.h"
#include "program.h"
#include "setup/desktop_integration.h"

namespace setuptest {
namespace {

using namespace mSetup1;

// What an installation leaves, without the printer: files, settings, desktop entries,
// Start-menu entries, the mail launcher, the port, and the user's own settings.
void installParts(SetupEnv& e) {
    // The working folder has to exist before the setup steps run, because the port name is derived
    // from it and the removal test later checks that this folder survives.
    fs::create_directories(e.workingDir);
    // The steps run inside one setup run on a quiet desktop, in installation order. The printer
    // step is left out, so the port value and the user setting written below stand in for what it
    // would add.
    runProgram(quietDesktop(), "setup", [] {
        CopyFiles();
        RegisterFolders();
        RegisterAssociation();
        RegisterUninstall();
        RegisterAutostart();
        MakeStartMenu();
        InstallIcons();
        PlaceMailLauncher();
        LinkPrograms();
    });
    // Registers the port by name, with an empty value, under the machine's ports key; the removal
    // must take exactly this name away again.
    Registery1::WriteRegString("HKLM", Settings::kPortsKey, PortName(e.workingDir), "");
    // A per-user value under the suite key, so the removal has a user-side entry to delete as well
    // as the machine-wide ones.
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kPdfQuality, "printer");
}

// Holds the parts a removal would touch. The defaulted equality compares every field, so a change
// to the files, menu entries, install-dir setting, .ps association, Run value or autostart file
// makes two captures unequal.
struct Snapshot {
    std::vector<std::string> installed, menu;
    std::string installDir, ps, run, autostart;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const SetupEnv& e) {
    // The autostart entry lives in a per-user or an all-users location, so the same choice as at
    // install time decides which file is read.
    bool all = ForAllUsers();
    return {SetupEnv::files(e.installDir),
            SetupEnv::files(StartMenuFolder()),
            SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kInstallDir),
            SetupEnv::reg("HKCR", ".ps", ""),
            SetupEnv::reg("HKLM", Settings::kRunKey, Settings::kRunValue),
            readFile(DesktopIntegration::AutostartEntryPath(all))};
}

TEST(Uninstall, AnyAnswerButYesChangesNothing) {
    struct Case {
        const char* name;
        const char* script;
    };
    // Three answers other than yes: an explicit no, cancel, and an empty script in which nobody
    // answers the question box.
    for (const Case c :
         {Case{"no", "answer no\n"}, Case{"cancel", "answer cancel\n"}, Case{"nobody there", ""}}) {
        // Each case gets a fresh program and environment, so one case's removal cannot affect the
        // next.
        SetupProgram p;
        installParts(p.e);
        Snapshot before = snapshot(p.e);
        // Keeps the test from passing vacuously: if nothing had been installed, an unchanged
        // snapshot would prove nothing.
        ASSERT_FALSE(before.installed.empty());
        EXPECT_EQ(p.remove(c.script), 0) << c.name;
        // Only the question is shown; a refusal produces no second box.
        EXPECT_EQ(p.desk->messageBoxes().size(), 1u) << c.name;
        EXPECT_TRUE(snapshot(p.e) == before) << c.name;
    }
}

TEST(Uninstall, YesRemovesTheSuiteAndKeepsWhatStays) {
    SetupProgram p;
    // The mail launcher went into Outlook Express's folder; a .ps key another program
    // gave a subkey stays, .prn goes.
    Registery1::WriteRegString("HKLM", Settings::kMailClientsKey, "", "Outlook Express");
    // A file that already sits in the mail client's folder; only the launcher placed next to it
    // may go.
    writeFile(p.e.env.root() / "oe/msoe.dll", "x");
    // Another program's subkey under .ps, which is why the .ps key must outlive the removal while
    // .prn goes.
    Registery1::WriteRegString("HKCR", ".ps\\OpenWithProgids", "Other.ps", "");
    bool all = ForAllUsers();
    // Another program's PostScript default, written before installation, so the test can check
    // that the removal keeps this line.
    writeFile(DesktopIntegration::MimeAppsListPath(all),
              "[Default Applications]\napplication/postscript=org.gnome.Evince.desktop;\n");
    installParts(p.e);
    ASSERT_TRUE(fs::exists(p.e.env.root() / "oe/mvmailer"));
    // A file that setup did not make, inside the install folder; the folder must go all the same.
    writeFile(fs::path(p.e.installDir) / "Step1.ps", "left by the assistant");

    EXPECT_EQ(p.remove("answer yes\n"), 0);
    // Two boxes are expected: the question first, then the success message at index 1.
    ASSERT_EQ(p.desk->messageBoxes().size(), 2u);
    EXPECT_EQ(p.desk->messageBoxes()[1].prompt, "Morvane was succesfully removed");
    EXPECT_EQ(p.desk->messageBoxes()[1].title, "Morvane");
    EXPECT_EQ(p.desk->messageBoxes()[1].buttons, ui::vbInformation);

    // Gone: the programs and their folder, the menu, the mail launcher, the settings, the
    // association, the uninstall entry, the desktop's entries, the autostart value, the
    // port, the links and the icons.
    EXPECT_FALSE(fs::exists(p.e.installDir));
    EXPECT_FALSE(fs::exists(StartMenuFolder()));
    EXPECT_FALSE(fs::exists(p.e.env.root() / "oe/mvmailer"));
    EXPECT_TRUE(fs::exists(p.e.env.root() / "oe/msoe.dll"));
    for (const char* key : {Settings::kSuiteKey, Settings::kMakerKey, Settings::kUninstallKey}) {
        EXPECT_FALSE(SetupEnv::keyExists("HKLM", key)) << key;
        EXPECT_FALSE(SetupEnv::keyExists("HKCU", key)) << key;
    }
    for (const char* key : {".prn", "Morvane", "Morvane\\shell\\open\\command"})
        EXPECT_FALSE(SetupEnv::keyExists("HKCR", key)) << key;
    EXPECT_TRUE(SetupEnv::keyExists("HKCR", ".ps"));
    EXPECT_FALSE(fs::exists(DesktopIntegration::ConverterEntryPath(all)));
    EXPECT_FALSE(fs::exists(DesktopIntegration::AutostartEntryPath(all)));
    EXPECT_FALSE(fs::exists(DesktopIntegration::MimePackagePath(all)));
    // The foreign default line is kept word for word, and the removal leaves an empty Added
    // Associations section at the end.
    EXPECT_EQ(
        readFile(DesktopIntegration::MimeAppsListPath(all)),
        "[Default Applications]\napplication/postscript=org.gnome.Evince.desktop;\n\n[Added Associations]\n");
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kRunKey, Settings::kRunValue), "");
    EXPECT_FALSE(has(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), PortName(p.e.workingDir)));
    EXPECT_TRUE(SetupEnv::files(p.e.linkDir).empty());
    EXPECT_FALSE(fs::exists(DesktopIntegration::IconThemeDir(all)));
    // Stays: the working folder.
    EXPECT_TRUE(fs::is_directory(p.e.workingDir));
    // No quit request is left behind for an assistant started later.
    EXPECT_FALSE(fs::exists(fs::path(p.e.workingDir) / "Morvane.ps"));
}

TEST(Uninstall, WithoutAnInstallationNothingIsDeleted) {
    // A fresh environment with no installation recorded, but with files already in the bin folder.
    SetupProgram p;
    writeFile(p.e.bin / "keep.txt", "x");
    // Removal still reports success, yet it must not delete what sits in the bin folder, neither
    // the stranger's file nor the program there.
    EXPECT_EQ(p.remove("answer yes\n"), 0);
    ASSERT_EQ(p.desk->messageBoxes().size(), 2u);
    EXPECT_EQ(p.desk->messageBoxes()[1].prompt, "Morvane was succesfully removed");
    EXPECT_TRUE(fs::exists(p.e.bin / "keep.txt"));
    EXPECT_TRUE(fs::exists(p.e.bin / "morvane"));
}

TEST(Uninstall, TheQuestionInTheStoredLanguage) {
    SetupProgram p;
    // Stores language 1 for the user; the question then appears in German, in both its prompt and
    // its title.
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, "language", "1");
    p.remove("answer no\n");
    ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
    EXPECT_EQ(p.desk->messageBoxes()[0].prompt, "Morvane wirklich deinstallieren?");
    EXPECT_EQ(p.desk->messageBoxes()[0].title, "Morvane entfernen");
}

}  // namespace
}  // namespace setuptest
