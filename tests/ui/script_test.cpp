// The scripted desktop: script actions and how they fail, the unattended desktop, and a
// script file read from MORVANE_UI_SCRIPT by a program's own Application.

#include <gtest/gtest.h>

#include "sample_forms.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace {

// A small program in the assistant's manner: a tray icon whose pop-up menu quits after a
// question, a window that refuses its close box, a list filled from a file dialog.
struct TrayProgram : ui::Form {
    ui::TextBox Text1{this, "Text1", {120, 120, 3000, 375}};
    ui::ListBox List1{this, "List1", {120, 600, 3000, 1500}};
    ui::CommandButton Command1{this, "Command1", {3240, 600, 1200, 375}, "&Add"};
    // taskmenu is hidden, so its entries can only be reached through PopupMenu.
    ui::Menu taskmenu{this, "taskmenu", "taskmenu"};
    ui::Menu mnAdd{&taskmenu, "mnAdd", "Add"};
    ui::Menu mnSep{&taskmenu, "mnSep", "-"};
    ui::Menu mnEnd{&taskmenu, "mnEnd", "Quit"};
    // Interval 700, so the script's "sleep 1400" allows at least 1400 / 700 = 2 ticks.
    ui::Timer Timer1{this, "Timer1", 700};
    // Added in Load and removed in Unload, so tray.shown() follows whether the form is loaded.
    ui::TrayIcon tray;
    int ticks = 0;
    std::string picked;

    TrayProgram() : Form("Form1") {
        taskmenu.setVisible(false);
        onLoad = [this] {
            tray.setToolTip("Morvane Assistent");
            tray.add();
        };
        Timer1.onTimer = [this] { ++ticks; };
        // Only the left or right button opens the pop-up; double clicks have no handler.
        tray.onMouseDown = [this](int button) {
            if (button == ui::vbLeftButton || button == ui::vbRightButton) PopupMenu(taskmenu);
        };
        Command1.onClick = [this] {
            ui::FileDialog d;
            d.Filter = "PostScript + PDF Files|*.ps;*.pdf;";
            std::string path = ui::ShowOpenDialog(d);
            // An empty path means the dialog was cancelled, and nothing is added.
            if (!path.empty()) List1.AddItem(path);
        };
        // The script's "dblclick Form1.List1 0" names row 0, whose text ends up in picked.
        List1.onDblClick = [this] { picked = List1.List(List1.ListIndex()); };
        mnEnd.onClick = [this] {
            // Only a Yes answer unloads. Unload from code has mode 1, which QueryUnload lets
            // through.
            if (ui::MsgBox("Quit?", ui::vbYesNo + ui::vbCritical + ui::vbDefaultButton2,
                           "Morvane Assistant") == ui::vbYes)
                ui::Unload(*this);
        };
        onQueryUnload = [](int& cancel, int mode) {
            // Refuses the close box (0) and task manager (3); closes from code, owner or session
            // end pass.
            if (mode == ui::vbFormControlMenu || mode == ui::vbAppTaskManager) cancel = 1;
        };
        onUnload = [this](int&) { tray.remove(); };
    }
};

struct ScriptTest : ::testing::Test {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    ui::Application app{"uitest", "", desk};
    // True when some journal line equals journalLine exactly.
    bool has(const std::string& journalLine) const {
        const auto& j = desk->journal();
        return std::find(j.begin(), j.end(), journalLine) != j.end();
    }
};

TEST_F(ScriptTest, AScriptDrivesTheProgramToItsEnd) {
    TrayProgram p;
    // How the script runs: type fills Text1. The first click's open dialog gets /tmp/a.pdf, which
    // is added to the list. The second click's dialog meets a bare choose-file, so it is
    // cancelled. dblclick picks row 0. close is refused by QueryUnload. The first quit is answered
    // no. After the sleep, the second quit is answered yes, which unloads the form, removes the
    // tray icon, and lets run return 0.
    desk->queue(R"(# a person at work
type Form1.Text1 hello world
click Form1.Command1
choose-file /tmp/a.pdf
click Form1.Command1
choose-file
dblclick Form1.List1 0
close Form1
menu mnEnd
answer no
sleep 1400
menu mnEnd
answer yes
)");
    int code = app.run([&] { p.Show(); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(desk->failures().empty());
    EXPECT_EQ(p.Text1.Text(), "hello world");
    EXPECT_EQ(p.List1.items(), (std::vector<std::string>{"/tmp/a.pdf"}));
    EXPECT_EQ(p.picked, "/tmp/a.pdf");
    EXPECT_FALSE(p.Loaded());
    EXPECT_FALSE(p.tray.shown());
    EXPECT_GE(p.ticks, 2) << "the timer ran while the script slept";
    ASSERT_EQ(desk->messageBoxes().size(), 2u);
    EXPECT_EQ(desk->messageBoxes()[0].answer, ui::vbNo);
    // Menu entries are chosen through the pop-up, which the journal records with the entry taken.
    EXPECT_TRUE(has("popup Form1.taskmenu -> mnEnd"));
    EXPECT_TRUE(
        has(R"(msgbox "Morvane Assistant" "Quit?" buttons=yesno icon=critical default=no -> yes (script))"));
    EXPECT_TRUE(has(
        R"(dialog open title="" filter="PostScript + PDF Files|*.ps;*.pdf;" dir="" file="" -> cancel (script))"));
}

TEST_F(ScriptTest, FailuresEndTheProgramWithThreeAndTheLineNumber) {
    struct Row {
        const char* name;
        const char* script;
        bool disable;
        const char* expected;
    };
    const Row rows[] = {
        {"no such control", "click Form1.Command9", false,
         "script line 1: click Form1.Command9: form Form1 has no control Command9"},
        {"disabled control", "# first\n\nclick Form1.Command1", true,
         "script line 3: click Form1.Command1: Form1.Command1 cannot be reached"},
        {"no such form", "click Form7.Command1", false,
         "script line 1: click Form7.Command1: form Form7 is not shown"},
        {"unknown action", "click Form1.Check1\nfrobnicate now", false,
         "script line 2: frobnicate now: unknown action"},
        {"not a control", "click Command1", false, "script line 1: click Command1: expected FORM.CONTROL"},
        {"nothing to answer", "answer yes", false, "script line 1: answer yes: no message box to answer"},
        {"unknown answer", "click Form1.Check1\nanswer maybe", false,
         "script line 2: answer maybe: answer takes"},
        {"a wait that runs out", "wait-file /nonexistent/never 0.1", false,
         "script line 1: wait-file /nonexistent/never 0.1: /nonexistent/never did not appear"},
        {"typing into a button", "type Form1.Command1 x", false,
         "script line 1: type Form1.Command1 x: cannot type into a CommandButton"},
        {"unknown key", "keydown Form1.Command1 hyper", false,
         "script line 1: keydown Form1.Command1 hyper: unknown key \"hyper\""},
        {"drop onto a control that takes none", "drop Form1.Command1 /tmp/a.pdf", false,
         "script line 1: drop Form1.Command1 /tmp/a.pdf: Form1.Command1 takes no drops"},
        {"close-msgbox with an argument", "close-msgbox now", false,
         "script line 1: close-msgbox now: close-msgbox takes nothing"},
        {"drop without files", "drop Form1.Command1", false,
         "script line 1: drop Form1.Command1: drop takes FORM.CONTROL and one or more paths"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh desktop and Application per row, so queued actions and failures never carry
        // over.
        auto d = std::make_shared<ui::HeadlessDesktop>();
        ui::Application a("uitest", "", d);
        uitest::Events ev;
        uitest::OptionsForm f(ev);
        d->queue(r.script);
        testing::internal::CaptureStderr();
        int code = a.run([&] {
            f.Show();
            // Disabled after Show inside the start function, so the click finds the button present
            // but unreachable.
            if (r.disable) f.Command1.setEnabled(false);
        });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 3);
        ASSERT_EQ(d->failures().size(), 1u);
        // Matched with find, so a row may give just the start of a message, as "answer takes"
        // does.
        EXPECT_NE(d->failures()[0].find(r.expected), std::string::npos) << d->failures()[0];
        EXPECT_NE(err.find(std::string("uitest: ") + r.expected), std::string::npos) << err;
    }
}

TEST_F(ScriptTest, AnAnswerTheBoxDoesNotOfferFails) {
    uitest::Events ev;
    uitest::OptionsForm f(ev);
    f.Command1.onClick = [] { ui::MsgBox("Done", ui::vbOKOnly, "Morvane 2.11"); };
    desk->queue("click Form1.Command1\nanswer yes\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.run([&] { f.Show(); }), 3);
    // Captured only to keep the output quiet; the text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(desk->failures().at(0).find("script line 2: answer yes: the message box has no button yes"),
              std::string::npos);
}

// With nothing queued, MsgBox prints "title: prompt" to stderr with CRLF turned into LF, and
// returns the default button. vbDefaultButton3 on a two-button box falls back to the first button,
// Yes.
TEST_F(ScriptTest, UnattendedMessageBoxesGoToStderrAndTakeTheDefaultButton) {
    struct Row {
        const char* name;
        int style;
        int answer;
    };
    const Row rows[] = {
        {"ok", ui::vbOKOnly + ui::vbInformation, ui::vbOK},
        {"yes no, default no", ui::vbYesNo + ui::vbCritical + ui::vbDefaultButton2, ui::vbNo},
        {"ok cancel, default cancel", ui::vbOKCancel + ui::vbExclamation + ui::vbDefaultButton2,
         ui::vbCancel},
        {"abort retry ignore, third", ui::vbAbortRetryIgnore + ui::vbDefaultButton3, ui::vbIgnore},
        {"default beyond the buttons", ui::vbYesNo + ui::vbDefaultButton3, ui::vbYes},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testing::internal::CaptureStderr();
        int got = ui::MsgBox("Line one\r\nLine two", r.style, "Morvane 2.11");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Morvane 2.11: Line one\nLine two\n");
        EXPECT_EQ(got, r.answer);
    }
    testing::internal::CaptureStderr();
    // Without a title argument, MsgBox uses the title set by setAppTitle.
    ui::setAppTitle("Morvane Setup");
    ui::MsgBox("No title given");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Morvane Setup: No title given\n");
}

// Each closeMsgBox queues one close for the next box. The answer is Cancel when offered, OK when
// it is the only button, No for Yes/No and Abort for Abort/Retry/Ignore. Only the OK-only journal
// line is expected to show "(script, closed)".
TEST_F(ScriptTest, ABoxClosedWithoutAButtonAnswersCancelTheOnlyButtonOrTheSafeOne) {
    struct Row {
        const char* name;
        int style;
        int answer;
        const char* journal;
    };
    // Each default button differs from the answer on closing, so taking the default fails.
    const Row rows[] = {
        {"ok only", ui::vbOKOnly + ui::vbInformation, ui::vbOK,
         "buttons=ok icon=information default=ok -> ok (script, closed)"},
        {"ok cancel", ui::vbOKCancel, ui::vbCancel, "buttons=okcancel icon=none default=ok -> cancel"},
        {"yes no cancel, default no", ui::vbYesNoCancel + ui::vbDefaultButton2, ui::vbCancel,
         "buttons=yesnocancel icon=none default=no -> cancel"},
        {"retry cancel", ui::vbRetryCancel + ui::vbCritical, ui::vbCancel,
         "buttons=retrycancel icon=critical default=retry -> cancel"},
        {"yes no", ui::vbYesNo + ui::vbQuestion, ui::vbNo, "buttons=yesno icon=question default=yes -> no"},
        {"abort retry ignore, default retry", ui::vbAbortRetryIgnore + ui::vbDefaultButton2, ui::vbAbort,
         "buttons=abortretryignore icon=none default=retry -> abort"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        desk->closeMsgBox();
        EXPECT_EQ(ui::MsgBox("Really?", r.style, "Morvane 2.11"), r.answer);
        ASSERT_FALSE(desk->journal().empty());
        EXPECT_NE(desk->journal().back().find(r.journal), std::string::npos) << desk->journal().back();
    }
    // Every queued close was used, and none of them failed.
    EXPECT_EQ(desk->actionsLeft(), 0u);
    EXPECT_TRUE(desk->failures().empty());
}

TEST_F(ScriptTest, UnattendedDialogsAreCancelled) {
    ui::FileDialog d;
    d.Filter = "PDF File|*.pdf;";
    d.FileName = "MultiLink.pdf";
    // With nothing queued, the save dialog is cancelled and returns an empty string. Its record
    // says it was not scripted.
    EXPECT_EQ(ui::ShowSaveDialog(d), "");
    ASSERT_EQ(desk->dialogs().size(), 1u);
    EXPECT_FALSE(desk->dialogs()[0].scripted);
}

TEST_F(ScriptTest, ChosenSaveNameGetsTheDefaultExtensionAndTellsOfTheOverwritePrompt) {
    auto existing = env.tmpDir() / "out.pdf";
    testsupport::writeFile(existing, "%PDF");
    ui::FileDialog d;
    d.DefaultExt = "*.pdf";
    // The two chosen files are used in order. "new" has no extension, so DefaultExt makes it
    // new.pdf. The existing out.pdf comes back unchanged, and only its dialog records the
    // overwrite prompt.
    desk->chooseFile((env.tmpDir() / "new").string());
    desk->chooseFile(existing.string());
    EXPECT_EQ(ui::ShowSaveDialog(d), (env.tmpDir() / "new.pdf").string());
    EXPECT_EQ(ui::ShowSaveDialog(d), existing.string());
    EXPECT_FALSE(desk->dialogs()[0].overwriteAsked);
    EXPECT_TRUE(desk->dialogs()[1].overwriteAsked);
}

TEST_F(ScriptTest, TrayMenuEntriesAreReachedOnlyThroughThePopup) {
    TrayProgram p;
    p.Show();
    // "menu mnAdd" names an entry of the hidden tray menu. doEvents runs it by way of a pop-up,
    // which records mnAdd as chosen.
    desk->queue("menu mnAdd");
    int added = 0;
    p.mnAdd.onClick = [&] { ++added; };
    desk->doEvents();
    EXPECT_EQ(added, 1);
    ASSERT_EQ(desk->popups().size(), 1u);
    EXPECT_EQ(desk->popups()[0].chosen, "mnAdd");
    // A right-button press opens the same menu; a double click does nothing.
    desk->trayMouseDown(ui::vbRightButton);
    desk->trayDblClick(ui::vbLeftButton);
    // Only the right-button press added a pop-up. With nothing in the script, that pop-up chose
    // nothing.
    EXPECT_EQ(desk->popups().size(), 2u);
    EXPECT_EQ(desk->popups()[1].chosen, "");
}

TEST_F(ScriptTest, RebuiltNotificationAreaNeedsAnAddAgain) {
    ui::TrayIcon icon;
    icon.setToolTip("Morvane Assistent");
    // modify fails on an icon that is not shown, and add fails on one already shown.
    EXPECT_FALSE(icon.modify());
    EXPECT_TRUE(icon.add());
    EXPECT_FALSE(icon.add());
    // Rebuilding the notification area drops the icon, so it reports not shown and must be added
    // again.
    desk->rebuildNotificationArea();
    EXPECT_FALSE(icon.shown());
    EXPECT_FALSE(icon.modify());
    auto blink = ui::Picture::fromArt({"#"}, {{'#', ui::vbRed}});
    // A picture set while the icon is not shown is carried by the next add.
    icon.setPicture(blink);
    EXPECT_TRUE(icon.add());
    EXPECT_EQ(desk->trayState(icon)->picture, blink);
    EXPECT_TRUE(icon.remove());
    EXPECT_FALSE(icon.remove());
}

TEST_F(ScriptTest, TrayMouseGoesNowhereWhileAModalFormIsShown) {
    TrayProgram p;
    p.Show();
    ui::Form dialog("Form2");
    // The timer fires inside the modal loop. The tray press there opens no pop-up, and Hide then
    // ends the modal Show.
    p.Timer1.onTimer = [&] {
        desk->trayMouseDown(ui::vbLeftButton);
        dialog.Hide();
    };
    desk->queue("sleep 800");  // keeps the modal form waiting until the timer has fired
    dialog.Show(ui::vbModal);
    EXPECT_TRUE(desk->popups().empty());
    // With the modal form gone, the same press opens the pop-up.
    desk->trayMouseDown(ui::vbLeftButton);
    EXPECT_EQ(desk->popups().size(), 1u);
}

TEST(ScriptFile, AProgramReadsItsScriptFromTheEnvironment) {
    testsupport::TempEnv env;
    auto script = env.tmpDir() / "script.txt";
    auto journal = env.tmpDir() / "journal.txt";
    testsupport::writeFile(script, "click Form1.Check1\r\nclick Form1.Nothing\r\n");
    env.set("MORVANE_UI_SCRIPT", script.string());
    env.set("MORVANE_UI_JOURNAL", journal.string());
    // These variables must be in place before the Application is built, since it reads them then.
    env.set("MORVANE_UI", "headless");
    char prog[] = "uiscript";
    char* argv[] = {prog, nullptr};
    ui::Application app(1, argv, "uiscript");
    EXPECT_EQ(app.backendName(), "headless");
    // Read once, by this program: what it starts runs unattended.
    EXPECT_EQ(std::getenv("MORVANE_UI_SCRIPT"), nullptr);
    uitest::Events ev;
    uitest::OptionsForm f(ev);
    testing::internal::CaptureStderr();
    int code = app.run([&] { f.Show(); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);
    EXPECT_EQ(f.Check1.Value(), ui::vbChecked);
    EXPECT_EQ(err, "uiscript: script line 2: click Form1.Nothing: form Form1 has no control Nothing\n");
    std::string j = testsupport::readFile(journal);
    // The journal file records the form's Show and each script action with its line number,
    // followed by the failure.
    EXPECT_NE(j.find("show Form1 \"\"\naction line 1: click Form1.Check1\n"), std::string::npos) << j;
    EXPECT_NE(j.find("fail script line 2"), std::string::npos) << j;
}

// A script path that cannot be read makes run return 3 before the start function is ever called.
TEST(ScriptFile, AnUnreadableScriptEndsTheProgramAtOnce) {
    testsupport::TempEnv env;
    env.set("MORVANE_UI_SCRIPT", (env.tmpDir() / "missing.txt").string());
    char prog[] = "uiscript";
    char* argv[] = {prog, nullptr};
    ui::Application app(1, argv, "uiscript");
    bool started = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.run([&] { started = true; }), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
    EXPECT_FALSE(started);
}

}  // namespace
