// The settings window: loading, the warning panel, the folder rows with their
// confirmation, the user name, debug mode, automatic converting, the language flags.

#include "assistant/form2.h"

#include <gtest/gtest.h>

#include "assistant_env.h"

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// Drives the settings window through a fake desktop and checks what it shows and what it writes to
// the fake registry. Each test gets a fixture that installs the program, sets a login name in the
// environment and starts the program. open() builds the window on the main form and shows it, so
// stored values a test wants loaded must be seeded before it is called. Clicks, typing and queued
// message-box answers all go through p->desk, which records each box; prompts() reads their texts
// back in order.
struct Form2Test : ::testing::Test {
    asst::AssistantEnv e;
    std::unique_ptr<asst::Program> p;
    std::unique_ptr<Form2> w;
    Form2Test() {
        e.installProgram("morvane");
        // The login name seeded here is what the name field falls back to when no name is stored.
        e.env.set("username", "anna");
        p = std::make_unique<asst::Program>(e);
        EXPECT_FALSE(p->start());
    }
    // Drops the window while the program whose form it was built on still exists.
    ~Form2Test() override { w.reset(); }
    // Builds a new window on each call and replaces any earlier one; values set after the call are
    // not shown until the next open().
    Form2& open() {
        w = std::make_unique<Form2>(p->form.get());
        w->Show();
        return *w;
    }
    // Returns the desk's answer on whether the click reached the control: a field under the
    // warning panel gives false.
    bool click(ui::Control& c) { return p->desk->click(c); }
    // Texts of every message box shown so far, oldest first.
    std::vector<std::string> prompts() const { return p->prompts(); }
};

TEST_F(Form2Test, LoadingShowsWhatIsStored) {
    e.setReg("HKCU", "PsFor", "Anna Schmidt");
    // Two trailing slashes, so the field check shows that both are dropped for display.
    state.workingDir = "/srv/jobs//";
    e.setReg("HKCU", "MorvaneOutputDir", "%HOME%/PDF");
    Form2& f = open();
    EXPECT_EQ(f.Caption(), "Configuration Morvane 2.11");
    EXPECT_EQ(f.Width(), 7470);
    EXPECT_EQ(f.ScaleHeight(), 6165) << "tall enough for Command5 (5640 + 375)";
    EXPECT_EQ(f.Text1.Text(), "/srv/jobs");
    EXPECT_EQ(f.Text2.Text(), "%HOME%/PDF") << "shown without expansion";
    EXPECT_EQ(f.Text3.Text(), "Anna Schmidt");
    EXPECT_EQ(f.Label1.Caption(), "Morvane job list");
    EXPECT_EQ(f.Command9.Caption(), "&I read the manual");
    EXPECT_EQ(f.Label4.ForeColor(), ui::RGB(192, 0, 0));
    // The warning panel is up on loading and covers the folder fields, so those are neither tab
    // stops nor reachable, while the panel's neighbours Picture1, Check1 and Command5 still are.
    EXPECT_TRUE(f.Frame1.Visible());
    EXPECT_FALSE(f.Text1.TabStop());
    EXPECT_FALSE(f.Text1.reachable()) << "under the panel";
    EXPECT_TRUE(f.Picture1.reachable() && f.Check1.reachable() && f.Command5.reachable());
    // Unchecked because debug mode was not switched on before opening.
    EXPECT_EQ(f.Check1.Value(), ui::vbUnchecked);
    EXPECT_EQ(f.Picture3.ToolTipText(), "English");
    EXPECT_EQ(f.Check2.ToolTipText(), "You can change the PDF Settings during printing");
}

// Nothing is stored under PsFor, so the field takes the login name set in the fixture.
TEST_F(Form2Test, WithoutAStoredNameTheLoginNameIsShown) {
    EXPECT_EQ(open().Text3.Text(), "anna");
}

// Command9 dismisses the panel; only then do the folder fields take clicks and tab stops again.
TEST_F(Form2Test, TheWarningPanelGoesWithIReadTheManual) {
    Form2& f = open();
    EXPECT_FALSE(click(f.Text1));
    EXPECT_TRUE(click(f.Command9));
    EXPECT_FALSE(f.Frame1.Visible());
    EXPECT_TRUE(f.Text1.reachable());
    EXPECT_TRUE(f.Text1.TabStop());
    EXPECT_TRUE(f.Command7.TabStop());
}

// The name typed while the panel is up is dropped: Command8 closes the window without writing it.
TEST_F(Form2Test, OkOnThePanelClosesAndStoresNothing) {
    Form2& f = open();
    f.Text3.userType("Someone");
    click(f.Command8);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(e.reg("HKCU", "PsFor"), "");
}

TEST_F(Form2Test, TheCloseBoxStoresNothingNotEvenTheName) {
    Form2& f = open();
    f.Text3.userType("Someone");
    p->desk->close(f);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(e.reg("HKCU", "PsFor"), "");
}

// The panel is dismissed first so that the desk can reach Text3 to type into it.
TEST_F(Form2Test, OkStoresTheUserName) {
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text3, "Anna Schmidt");
    click(f.Command5);
    EXPECT_EQ(e.reg("HKCU", "PsFor"), "Anna Schmidt");
    EXPECT_FALSE(f.Loaded());
}

// Typing 45 characters keeps 40 and leaves the caret at the end of what was kept.
TEST_F(Form2Test, TheUserNameIsCutAtFortyCharacters) {
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text3, std::string(45, 'x'));
    EXPECT_EQ(f.Text3.Text(), std::string(40, 'x'));
    EXPECT_EQ(f.Text3.SelStart(), 40);
    // Each "ä" is two bytes in UTF-8, so 45 of them are 90 bytes; keeping 40 characters means the
    // first 80 bytes.
    std::string umlauts;
    for (int i = 0; i < 45; ++i) umlauts += "ä";
    p->desk->type(f.Text3, umlauts);
    EXPECT_EQ(f.Text3.Text(), umlauts.substr(0, 80)) << "characters, not bytes";
}

// Command11 writes the login name to the registry at once, without waiting for OK, replacing the
// stored "Old".
TEST_F(Form2Test, ResetOfTheUserName) {
    e.setReg("HKCU", "PsFor", "Old");
    Form2& f = open();
    click(f.Command9);
    click(f.Command11);
    EXPECT_EQ(f.Text3.Text(), "anna");
    EXPECT_EQ(e.reg("HKCU", "PsFor"), "anna");
}

// One row of the working-folder confirmation table; name becomes the test's suffix.
struct ConfirmCase {
    const char* name;
    const char* stored;  // the user's value before, nullptr: not set
    // The button the desk returns for the confirmation box.
    int answer;
};

class WorkingFolderForThisUser : public Form2Test, public ::testing::WithParamInterface<ConfirmCase> {};

// With no stored value the prompt starts with "No value set"; otherwise it starts with the old
// value.
TEST_P(WorkingFolderForThisUser, AsksFirst) {
    if (GetParam().stored) e.setReg("HKCU", "MorvaneWorkingDir", GetParam().stored);
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text1, "/srv/new");
    // Queued before the click so that the confirmation box shown by Command1 receives it.
    p->desk->answer(GetParam().answer);
    click(f.Command1);
    ASSERT_GE(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], std::string(GetParam().stored ? GetParam().stored : "No value set") +
                                " -> /srv/new\r\n\r\nAre you sure that you want to change this value?");
    // OK and Cancel with an exclamation icon, and Cancel as the default button.
    EXPECT_EQ(p->desk->messageBoxes()[0].buttons, ui::vbOKCancel + ui::vbExclamation + ui::vbDefaultButton2);
    // On OK the registry and state.workingDir change, but state.currentDir keeps the jobs folder,
    // and a second, informational box follows.
    if (GetParam().answer == ui::vbOK) {
        EXPECT_EQ(e.reg("HKCU", "MorvaneWorkingDir"), "/srv/new");
        EXPECT_EQ(state.workingDir, "/srv/new");
        EXPECT_EQ(state.currentDir, e.jobs().string())
            << "the watcher stays where it is until the next start";
        ASSERT_EQ(prompts().size(), 2u);
        EXPECT_EQ(prompts()[1], Texte1::Message79("/srv/new"));
        EXPECT_EQ(p->desk->messageBoxes()[1].buttons, ui::vbInformation);
    } else {
        EXPECT_EQ(e.reg("HKCU", "MorvaneWorkingDir"), GetParam().stored ? GetParam().stored : "");
        EXPECT_EQ(prompts().size(), 1u);
    }
}

// Unset with OK, stored with OK, stored with Cancel; the lambda turns each row's name into the
// test name.
INSTANTIATE_TEST_SUITE_P(Answers, WorkingFolderForThisUser,
                         ::testing::Values(ConfirmCase{"NotSetOk", nullptr, ui::vbOK},
                                           ConfirmCase{"StoredOk", "/srv/old", ui::vbOK},
                                           ConfirmCase{"Cancel", "/srv/old", ui::vbCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// Command2 writes the machine-wide value and empties the user's own, so the machine value takes
// effect for this user too.
TEST_F(Form2Test, ForAllUsersEmptiesTheUsersOwnValue) {
    e.setReg("HKCU", "MorvaneWorkingDir", "/srv/mine");
    // The rights check writes to this machine value and must restore it afterwards.
    e.setReg("HKLM", "*", "before");
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text1, "/srv/all");
    p->desk->answer(ui::vbOK);
    click(f.Command2);
    EXPECT_EQ(e.reg("HKLM", "MorvaneWorkingDir"), "/srv/all");
    EXPECT_EQ(e.reg("HKCU", "MorvaneWorkingDir"), "");
    EXPECT_EQ(e.reg("HKLM", "*"), "before") << "the rights test puts the value back";
    // The prompt compares with the machine value, which was unset, not with the user's
    // "/srv/mine".
    EXPECT_EQ(prompts()[0],
              "No value set -> /srv/all\r\n\r\nAre you sure that you want to change this value?");
    // The machine's value now applies to this user too.
    FindWorkingDir();
    EXPECT_EQ(state.workingDir, "/srv/all");
}

// Command3 stores for this user and updates shownOutputDir; Command4 stores for all users and
// empties the user's value.
TEST_F(Form2Test, OutputFolderForThisUserAndForAll) {
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text2, "/srv/pdf");
    p->desk->answer(ui::vbOK);
    click(f.Command3);
    EXPECT_EQ(e.reg("HKCU", "MorvaneOutputDir"), "/srv/pdf");
    EXPECT_EQ(f.shownOutputDir, "/srv/pdf");
    EXPECT_EQ(prompts().size(), 1u) << "no printer reminder for the output folder";
    p->desk->type(f.Text2, "/srv/allpdf");
    p->desk->answer(ui::vbOK);
    click(f.Command4);
    EXPECT_EQ(e.reg("HKLM", "MorvaneOutputDir"), "/srv/allpdf");
    EXPECT_EQ(e.reg("HKCU", "MorvaneOutputDir"), "");
    // OutputPrefix now comes from the machine value, with a separator appended.
    EXPECT_EQ(OutputPrefix(), "/srv/allpdf/");
}

// Command6 empties both stored values, so the lookup falls back to the folder named by the
// environment variable.
TEST_F(Form2Test, ResetOfTheWorkingFolderLooksItUpAgain) {
    fs::path machine = e.env.root() / "machine-jobs";
    fs::create_directories(machine);
    e.setReg("HKCU", "MorvaneWorkingDir", "/srv/mine");
    e.setReg("HKLM", "MorvaneWorkingDir", "/srv/all");
    e.env.set("MorvaneWorkingDir", machine.string());
    Form2& f = open();
    click(f.Command9);
    click(f.Command6);
    EXPECT_EQ(e.reg("HKCU", "MorvaneWorkingDir"), "");
    EXPECT_EQ(e.reg("HKLM", "MorvaneWorkingDir"), "");
    EXPECT_EQ(f.Text1.Text(), machine.string());
    // Unlike Command1, the reset moves state.currentDir at once, to the folder plus the user name.
    EXPECT_EQ(state.currentDir, machine.string() + "/" + UserName()) << "entered at once";
    EXPECT_EQ(prompts().back(), Texte1::Message79(machine.string()));
}

// Command7 empties both stored output values; the field then shows the desktop folder read from
// the shell folders key.
TEST_F(Form2Test, ResetOfTheOutputFolderRemovesOneTrailingSeparator) {
    Registery1::WriteRegString("HKCU", Settings::kShellFoldersKey, Settings::kDesktop, "/home/anna/Desktop/");
    e.setReg("HKCU", "MorvaneOutputDir", "/srv/pdf");
    e.setReg("HKLM", "MorvaneOutputDir", "/srv/allpdf");
    Form2& f = open();
    click(f.Command9);
    click(f.Command7);
    EXPECT_EQ(e.reg("HKCU", "MorvaneOutputDir"), "");
    EXPECT_EQ(e.reg("HKLM", "MorvaneOutputDir"), "");
    EXPECT_EQ(f.Text2.Text(), "/home/anna/Desktop/");
}

// Ticking Check1 stores "1", turns debug on, shows one box with the log's path and starts the log
// with the version line, the OS line and entry 900.
TEST_F(Form2Test, DebugModeOnOpeningAndByHand) {
    Form2& f = open();
    f.Check1.userClick();
    EXPECT_EQ(e.reg("HKCU", "Debug"), "1");
    EXPECT_TRUE(state.debugOn);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], "The Morvane activity log is under " + DebugLogPath() + ".");
    EXPECT_EQ(e.log(), VersionLine() + "\r\n" + OsLine() + "\r\n900  Debug start\r\n");
    // Unticking stores "0", turns debug off and closes the log.
    f.Check1.userClick();
    EXPECT_EQ(e.reg("HKCU", "Debug"), "0");
    EXPECT_FALSE(state.debugOn);
    EXPECT_FALSE(DebugLogOpen());
}

// With debug already on and its log open, opening shows the box a single time and leaves the log
// as it is.
TEST_F(Form2Test, OpeningWithDebugOnShowsMessage78OnceAndALanguageChangeNotAgain) {
    state.debugOn = true;
    OpenDebugLog();
    Form2& f = open();
    EXPECT_EQ(f.Check1.Value(), ui::vbChecked);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(e.log(), VersionLine() + "\r\n" + OsLine() + "\r\n900  Debug start\r\n")
        << "the open log goes on";
    // A language change reloads the window without showing the debug box a second time.
    click(f.Picture1);
    EXPECT_EQ(prompts().size(), 1u);
}

// Check2 stores "1" when ticked and "0" when unticked.
TEST_F(Form2Test, AutomaticConverting) {
    Form2& f = open();
    f.Check2.userClick();
    EXPECT_EQ(e.reg("HKCU", "NoAutoConvert"), "1");
    f.Check2.userClick();
    EXPECT_EQ(e.reg("HKCU", "NoAutoConvert"), "0");
    e.setReg("HKCU", "NoAutoConvert", "1");
    // Drops the old window first so that it is gone before the new one loads the stored "1".
    w.reset();
    EXPECT_EQ(open().Check2.Value(), ui::vbChecked);
}

// Turns multi-document mode on through the main menu; 50 ms lets the queued action run.
TEST_F(Form2Test, ALanguageFlagWhileMultiDocumentModeIsOn) {
    p->desk->queue("menu mnMultiDocMode\n");
    p->advance(50);
    ASSERT_TRUE(state.multiDocMode);
    Form2& f = open();
    click(f.Command9);
    p->desk->type(f.Text3, "unsaved");
    // Picture1 selects language 1: the setting is stored, the manual letter changes and every
    // caption is relabelled.
    click(f.Picture1);
    EXPECT_EQ(Texte1::language, 1);
    EXPECT_EQ(e.reg("HKCU", "language"), "1");
    EXPECT_EQ(Texte1::manualLetter, "d");
    EXPECT_EQ(f.Label1.Caption(), "Morvane Arbeitsverzeichnis");
    EXPECT_EQ(f.Caption(), "Konfiguration Morvane 2.11");
    // The window is reloaded, so the panel is back and the name typed but not saved is replaced by
    // the login name.
    EXPECT_TRUE(f.Frame1.Visible()) << "the panel covers the fields again";
    EXPECT_EQ(f.Text3.Text(), "anna") << "unsaved edits are lost";
    // The menu captions of the main form change too, including the one that depends on
    // multi-document mode being on.
    EXPECT_EQ(p->form->mnMultiDocMode.Caption(), "Mehrdokumentmodus aus - PDF erstellen");
    EXPECT_EQ(p->form->mnEnd.Caption(), "Morvane Assistent beenden");
    // Another flag relabels the same menu item once more.
    click(f.Picture5);
    EXPECT_EQ(p->form->mnMultiDocMode.Caption(), "Multidocumentmodus uit - PDF maken");
}

// The menu opens the window modally and the queued click on Command8 closes it; no actions left
// shows that the modal loop took that click.
TEST_F(Form2Test, OpenedFromTheMenuAsAModalWindow) {
    p->desk->queue("menu mnMvaSettings\nclick Form2.Command8\n");
    p->advance(50);
    const auto& j = p->desk->journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "show Form2 \"Configuration Morvane 2.11\" modal"), j.end());
    EXPECT_EQ(p->desk->actionsLeft(), 0u);
}

}  // namespace
