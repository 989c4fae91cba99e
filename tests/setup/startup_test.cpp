// Setup's start-up: language, debug log, the Ghostscript installer hook, the mode.

#include "common/os_version1.h"
#include "program.h"

namespace setuptest {
namespace {

using mSetup1::state;

// stored is the HKCU language value written before the run (nullopt for none), lang the LANG
// variable, setupCaption the expected caption of both Setup buttons, storedAfter the value read
// back after the run.
struct LanguageCase {
    const char* name;
    std::optional<std::string> stored;
    const char* lang;
    const char* setupCaption;
    const char* storedAfter;
};

// A stored value wins over the desktop: "4" with a German LANG still gives "&Installeren". Only
// "3x" shows a value need not be a bare number. Without a stored value, LANG decides, and the
// language chosen is stored: "1" for de_DE, "2" for the C locale.
TEST(Startup, LanguageFromTheStoredValueOrTheDesktop) {
    const LanguageCase cases[] = {
        {"stored 5 is English", "5", "C.UTF-8", "&Setup", "5"},
        {"stored 3x is Italian", "3x", "C.UTF-8", "&Installa", "3x"},
        {"stored 4", "4", "de_DE.UTF-8", "&Installeren", "4"},
        {"unset follows the desktop", std::nullopt, "de_DE.UTF-8", "&Installieren", "1"},
        {"unset, no locale", std::nullopt, "C.UTF-8", "&Setup", "2"},
    };
    for (const auto& c : cases) {
        SetupProgram p;
        p.e.env.set("LANG", c.lang);
        if (c.stored) Registery1::WriteRegString("HKCU", Settings::kSuiteKey, "language", *c.stored);
        // No script: the start-up ends with the window shown and nothing left to do, so the run
        // gives 0.
        EXPECT_EQ(p.run("setup"), 0) << c.name;
        EXPECT_EQ(p.form.Command7.Caption(), c.setupCaption) << c.name;
        EXPECT_EQ(p.form.Command1.Caption(), c.setupCaption) << c.name;
        EXPECT_EQ(SetupEnv::reg("HKCU", Settings::kSuiteKey, "Language"), c.storedAfter) << c.name;
    }
}

// The start view shows Frame1 only. Text0 and Text2 are hidden yet already hold the install folder
// and "Desktop".
TEST(Startup, SetupShowsTheStartViewWithTheDefaults) {
    SetupProgram p;
    EXPECT_EQ(p.run("setup"), 0);
    EXPECT_TRUE(p.form.Visible());
    EXPECT_TRUE(p.form.Frame1.Visible());
    EXPECT_FALSE(p.form.Frame2.Visible());
    EXPECT_FALSE(p.form.Text0.Visible());
    EXPECT_FALSE(p.form.Text2.Visible());
    EXPECT_EQ(p.form.Caption(), "Morvane Setup");
    EXPECT_EQ(p.form.Label4.Caption(), "Morvane 2.11");
    EXPECT_EQ(p.form.Command8.Caption(), "Special Settings");
    EXPECT_EQ(p.form.Text0.Text(), p.e.installDir);
    EXPECT_EQ(p.form.Text1.Text(), p.e.workingDir);
    EXPECT_EQ(p.form.Text2.Text(), "Desktop");
    EXPECT_EQ(p.form.Width(), 6390);
    EXPECT_EQ(p.form.Height(), 3540);
    // The window is centred: on a screen 15360 twips wide, Left is (15360 - 6390) / 2 = 4485.
    EXPECT_EQ(p.form.Left(), (ui::Screen::Width() - 6390) / 2);
    EXPECT_EQ(p.form.Top(), (ui::Screen::Height() - 3540) / 2);
    EXPECT_EQ(p.form.Picture3.ToolTipText(), "English");
    // The source folder became the current directory.
    EXPECT_EQ(fs::current_path(), p.e.bin);
    EXPECT_TRUE(p.desk->messageBoxes().empty());
}

// Each of these lines is a removal, and the run starts by asking. The headless desktop takes the
// default third button, Cancel, so nothing is removed, the window never shows and the exit code is
// 0.
TEST(Startup, AnyOtherCommandLineAsksToRemove) {
    for (const char* commandLine : {"", "Setup", "/u"}) {
        SetupProgram p;
        EXPECT_EQ(p.remove("", commandLine), 0) << commandLine;
        ASSERT_EQ(p.desk->messageBoxes().size(), 1u) << commandLine;
        auto& ask = p.desk->messageBoxes()[0];
        EXPECT_EQ(ask.title, "Remove Morvane");
        EXPECT_EQ(ask.prompt, "Really uninstall Morvane?");
        EXPECT_EQ(ask.buttons, ui::vbYesNoCancel | ui::vbCritical | ui::vbDefaultButton3);
        // Nobody answers: the default button, Cancel, removes nothing.
        EXPECT_EQ(ask.answer, ui::vbCancel);
        EXPECT_FALSE(p.form.Visible()) << commandLine;
    }
}

// An exact match: the header, the OS line and the three start-up steps, each ending in "\r\n"; a
// run stopping at the shown window logs nothing more.
TEST(Startup, DebugLogLines) {
    SetupProgram p;
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, "1");
    p.run("setup");
    std::string log = readFile(p.e.env.stateDir() / "morvane/Morvanes.log");
    EXPECT_EQ(log, "Morvane 2.11          2.11.0\r\nOS = " + OS_Version1::WindowsVersionName() +
                       "\r\n001 Morvane Setup Start\r\n002 Texte Anzeigen\r\n003 Fenster Aufbauen\r\n");
}

// XDG_STATE_HOME names a regular file, so the log's folder below it cannot be made. Setup says so
// once, switches debugging off and still shows its window.
TEST(Startup, DebugLogThatCannotBeMade) {
    SetupProgram p;
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, "1");
    writeFile(p.e.env.root() / "state-is-a-file", "x");
    p.e.env.set("XDG_STATE_HOME", (p.e.env.root() / "state-is-a-file").string());
    p.run("setup");
    ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
    EXPECT_EQ(p.desk->messageBoxes()[0].prompt,
              "Debug Error: Cannot open " +
                  (p.e.env.root() / "state-is-a-file/morvane/Morvanes.log").string() + "!");
    EXPECT_EQ(p.desk->messageBoxes()[0].buttons, ui::vbExclamation | ui::vbOKOnly);
    EXPECT_FALSE(state.debugOn);
    EXPECT_TRUE(p.form.Visible());
}

TEST(Startup, DebugOnlyWithExactlyOne) {
    // Each of these differs from "1" (" 1" only by its leading space), and none may create the
    // log.
    for (const char* value : {"0", "yes", " 1", ""}) {
        SetupProgram p;
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, value);
        p.run("setup");
        EXPECT_FALSE(fs::exists(p.e.env.stateDir() / "morvane/Morvanes.log")) << value;
    }
}

// Debugging is on so the log records the search. The installer sleeps 0.2 s before leaving its
// mark, so a mark found right after the run shows the start-up waited.
TEST(Startup, TheShippedGhostscriptInstallerRunsOnlyWithoutGhostscript) {
    struct Case {
        const char* name;
        bool registered;
        bool ran;
    };
    for (const Case c : {Case{"registered", true, false}, Case{"not registered", false, true}}) {
        SetupProgram p;
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, "1");
        if (c.registered) p.e.registerGhostscript();
        fs::path marker = p.e.env.root() / "installer-ran";
        writeProgram(p.e.bin / "gs800linux.run", "sleep 0.2\ntouch '" + marker.string() + "'\n");
        p.run("setup");
        // Setup waited for the installer: its mark is there when the start-up is done.
        EXPECT_EQ(fs::exists(marker), c.ran) << c.name;
        std::string log = readFile(p.e.env.stateDir() / "morvane/Morvanes.log");
        EXPECT_TRUE(has(log, "017 GhostScript suchen\r\n0171 AFPL GhostScript suchen\r\n")) << c.name;
        // The GNU search is logged only when the AFPL search found nothing.
        EXPECT_EQ(has(log, "0172 GNU GhostScript suchen"), !c.registered) << c.name;
    }
}

// The source bin folder holds no gs800linux.run here, so the start-up logs no "017" search step at
// all.
TEST(Startup, NoInstallerNoSearch) {
    SetupProgram p;
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, "1");
    p.run("setup");
    EXPECT_FALSE(has(readFile(p.e.env.stateDir() / "morvane/Morvanes.log"), "017"));
}

}  // namespace
}  // namespace setuptest
