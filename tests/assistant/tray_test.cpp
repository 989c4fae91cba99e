// The tray icon and its menu: pictures, animation and blink counters, the refresh, the
// mouse events, the menu entries, and how the hidden main form answers close requests.

#include <gtest/gtest.h>

#include <sstream>

#include "assistant/pictures.h"
#include "assistant_env.h"

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// Fixture with converter and joiner installed and a started Program; twipsPerPixel 15 is 96 dots
// per inch (1440 / 96), and MenuPress also uses 12, which is 120.
struct TrayTest : ::testing::Test {
    asst::AssistantEnv e;
    std::unique_ptr<asst::Program> p;
    explicit TrayTest(int twipsPerPixel = 15) {
        e.installProgram("morvane");
        e.installProgram("mvjoin");
        p = std::make_unique<asst::Program>(e, twipsPerPixel);
        EXPECT_FALSE(p->start());
    }
    Form1& f() { return *p->form; }
};

// Image1, both Image3 pictures and every Image2 frame must be 16 by 16 and differ from each
// earlier one; Image4 is the same picture as Image1.
TEST_F(TrayTest, ThePicturesAreTwelveDistinctSixteenPixelSquares) {
    std::vector<ui::Picture> all = {f().Image1, f().Image3[0], f().Image3[1]};
    all.insert(all.end(), f().Image2.begin(), f().Image2.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].width(), 16);
        EXPECT_EQ(all[i].height(), 16);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
    EXPECT_EQ(f().Image4, f().Image1);
}

// Timer2 steps every 100 ms: after 16 steps animSteps is 16 and the frame 16 % 9 = 7; the 17th
// step sets animSteps to 0, turns Timer2 off and shows Image1, while animFrame moves on to 17 % 9
// = 8 and stays there.
TEST_F(TrayTest, TheAnimationPlaysOnceAtStartAndEndsAfterSeventeenSteps) {
    EXPECT_TRUE(f().Timer2.Enabled());
    p->advance(16 * 100);
    EXPECT_EQ(state.animSteps, 16);
    EXPECT_EQ(state.animFrame, 16 % 9);
    EXPECT_EQ(p->trayPicture(), f().Image2[16 % 9]);
    p->advance(100);
    EXPECT_EQ(state.animSteps, 0);
    EXPECT_EQ(state.animFrame, 17 % 9) << "the frame is not reset between animations";
    EXPECT_FALSE(f().Timer2.Enabled());
    EXPECT_EQ(p->trayPicture(), f().Image1);
}

// 1700 ms covers the 17 start-up steps. A pass that finds a job adds its own 5 steps and moves the
// frame by 5 modulo 9; Timer2 is turned on again and stops after 12 more ticks, since 5 + 12 = 17.
TEST_F(TrayTest, AJobStartsTheAnimationAndItsStepsCountWithTheTimers) {
    p->advance(1700);  // the start-up animation is over
    ASSERT_FALSE(f().Timer2.Enabled());
    int frame = state.animFrame;
    e.job("%!PS\r\n%%Creator: x\r\n%%Title: Brief\r\n");
    ui::runGuarded([] { CheckForJob(); });
    // The watcher's own steps: one on finding the job, one per line before the title,
    // one after the move and one after the start.
    EXPECT_EQ(state.animSteps, 1 + 2 + 1 + 1);
    EXPECT_EQ(state.animFrame, (frame + 5) % 9);
    EXPECT_TRUE(f().Timer2.Enabled());
    p->advance(12 * 100);
    EXPECT_FALSE(f().Timer2.Enabled());
    EXPECT_EQ(p->trayPicture(), f().Image1);
}

// The refresh runs every 700 ms: two ticks after start give refreshTick 3. After the notification
// area is rebuilt, 11 ticks reach 14 with the icon still gone; the 12th reaches 15 and registers
// it again with Image4. After a second rebuild, 15 ticks wrap the counter to 1, which registers it
// too.
TEST_F(TrayTest, TheIconIsRegisteredAgainEveryFourteenAndFifteenTicks) {
    p->advance(1700);  // two ticks, and the start-up animation is over
    EXPECT_EQ(state.refreshTick, 3);
    p->desk->rebuildNotificationArea();
    EXPECT_FALSE(p->trayShown());
    // refreshTick runs 1 -> 15 (SetTrayIcon(2)) -> 30=1 (SetTrayIcon(1)): the icon is back
    // within 15 ticks, about ten seconds.
    p->advance(11 * 700);
    EXPECT_FALSE(p->trayShown());
    p->advance(700);
    EXPECT_EQ(state.refreshTick, 15);
    ASSERT_TRUE(p->trayShown());
    EXPECT_EQ(p->trayPicture(), f().Image4);
    p->desk->rebuildNotificationArea();
    p->advance(15 * 700);
    EXPECT_EQ(state.refreshTick, 1);
    EXPECT_TRUE(p->trayShown());
}

// Refills the message table for each of the four languages and registers the icon again; the tip
// text never changes.
TEST_F(TrayTest, TheTipIsTheSameInEveryLanguage) {
    for (int lang = 1; lang <= 4; ++lang) {
        Texte1::language = lang;
        Texte1::FillMessageTable();
        f().SetTrayIcon(1);
        EXPECT_EQ(p->desk->trayState(f().tray)->toolTip, "Morvane Assistent");
    }
}

// A double click with the left button neither pops up the menu nor makes any form visible.
TEST_F(TrayTest, ADoubleClickShowsNeitherMenuNorWindow) {
    p->desk->trayDblClick(ui::vbLeftButton);
    EXPECT_TRUE(p->desk->popups().empty());
    EXPECT_TRUE(p->desk->visibleForms().empty());
}

// A middle press and a right double click pop up nothing either; only left and right presses show
// the menu.
TEST_F(TrayTest, OtherButtonsDoNothing) {
    p->desk->trayMouseDown(ui::vbMiddleButton);
    p->desk->trayDblClick(ui::vbRightButton);
    EXPECT_TRUE(p->desk->popups().empty());
}

// Separators are the entries named mnSep*, whose caption is "-"; names and captions are checked in
// menu order.
TEST_F(TrayTest, TheMenuInItsOrder) {
    std::vector<std::string> names, captions;
    for (ui::Menu* m : f().taskmenu.items()) {
        names.push_back(m->Name());
        captions.push_back(m->Caption());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mnMultiDocMode", "mnPdfJoin", "mnSep2", "mnhandbuch",
                                               "mnQuarn", "mnSep3", "mnMorvaneEinstellungen", "mnMvaSettings",
                                               "mnSep", "mnEnd"}));
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Multi Document Mode", "Merge PDF Files", "-", "Morvane Manual",
                                        "https://www.morvane.org/ (Morvane home)", "-", "Morvane Settings",
                                        "Morvane Assistant Settings", "-", "Quit the Morvane Assistant"}));
}

// Both menu clicks run within one 100 ms advance: the joiner starts with no argument, the
// converter with " config".
TEST_F(TrayTest, StartingTheJoinerAndTheConvertersSettings) {
    p->desk->queue("menu mnPdfJoin\nmenu mnMorvaneEinstellungen\n");
    p->advance(100);
    EXPECT_EQ(e.launcher.started, (std::vector<std::string>{(e.install() / "mvjoin").string(),
                                                            (e.install() / "morvane").string() + " config"}));
}

// A small script appends its first argument to opened.txt and is registered as the open command
// for .pdf files and for https links, so each menu entry shows up as one line naming what the
// desktop was asked to open.
TEST_F(TrayTest, TheManualAndTheMakersPageGoToTheirHandlers) {
    // Record what the desktop is asked to open instead of opening it.
    fs::path rec = e.env.root() / "opened.txt";
    e.installProgram("opener", "printf '%s\\n' \"$1\" >> " + rec.string() + "\n");
    std::string cmd = "\"" + (e.install() / "opener").string() + "\" \"%1\"";
    Registery1::WriteRegString("HKCR", ".pdf", "", "pdffile");
    Registery1::WriteRegString("HKCR", "pdffile\\shell\\open\\command", "", cmd);
    Registery1::WriteRegString("HKCR", "https\\shell\\open\\command", "", cmd);
    testsupport::writeFile(e.install() / "Morvanee.pdf", "%PDF-1.4");
    p->desk->queue("menu mnhandbuch\nmenu mnQuarn\n");
    p->advance(100);
    // The lines are sorted because the two opens run in their own processes and may finish in any
    // order.
    auto lines = [&] {
        std::vector<std::string> v;
        std::istringstream in(testsupport::readFile(rec));
        for (std::string l; std::getline(in, l);) v.push_back(l);
        std::sort(v.begin(), v.end());
        return v;
    };
    // Polls until both lines are in the file or the 10000 limit runs out; the check after it then
    // reports what is missing.
    ui::waitUntil([&] { return lines().size() >= 2; }, 10000);
    EXPECT_EQ(lines(), (std::vector<std::string>{(e.install() / "Morvanee.pdf").string(),
                                                 "https://www.morvane.org/"}));
}

// The first "no" keeps the form loaded and the icon shown; the box offers Yes and No with No as
// default. The second run answers "yes", which unloads the form, removes the icon and disarms
// Timer1.
TEST_F(TrayTest, QuitAfterConfirmation) {
    p->desk->queue("menu mnEnd\nanswer no\n");
    p->advance(100);
    ASSERT_EQ(p->desk->messageBoxes().size(), 1u);
    const auto& box = p->desk->messageBoxes()[0];
    EXPECT_EQ(box.prompt,
              "If you close Morvane, you can non longer Print to PDF Files. Do you really want to quit "
              "Morvane?");
    EXPECT_EQ(box.title, "Morvane Assistant");
    EXPECT_EQ(box.buttons, ui::vbYesNo + ui::vbCritical + ui::vbDefaultButton2);
    EXPECT_TRUE(f().Loaded());
    EXPECT_TRUE(p->trayShown());

    p->desk->queue("menu mnEnd\nanswer yes\n");
    p->advance(100);
    EXPECT_FALSE(f().Loaded());
    EXPECT_FALSE(p->trayShown());
    EXPECT_FALSE(f().Timer1.armed());
}

// One close request: the reason code the desktop passes and whether the hidden form is expected to
// unload.
struct CloseCase {
    const char* name;
    int reason;
    bool closes;
};

class CloseRequest : public TrayTest, public ::testing::WithParamInterface<CloseCase> {};

// A refused close leaves the form and icon in place and sends Alt+Tab ("%{TAB}" in SendKeys
// notation) to move focus away.
TEST_P(CloseRequest, ByReason) {
    p->desk->close(f(), GetParam().reason);
    EXPECT_EQ(f().Loaded(), !GetParam().closes);
    EXPECT_EQ(p->trayShown(), !GetParam().closes);
    if (!GetParam().closes) {
        EXPECT_EQ(p->desk->sentKeys(), std::vector<std::string>{"%{TAB}"});
    }
}

// Closes from the control menu and the task manager are refused; the end of the session and closes
// by the owner go through.
INSTANTIATE_TEST_SUITE_P(Reasons, CloseRequest,
                         ::testing::Values(CloseCase{"AltF4", ui::vbFormControlMenu, false},
                                           CloseCase{"TaskManager", ui::vbAppTaskManager, false},
                                           CloseCase{"SessionEnds", ui::vbAppWindows, true},
                                           CloseCase{"Owner", ui::vbFormOwner, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ending the session unloads the assistant with exit value 0, shows no quit box and removes the
// icon.
TEST_F(TrayTest, LoggingOffEndsWithoutAsking) {
    p->desk->endSession();
    EXPECT_EQ(p->desk->ended(), 0);
    EXPECT_TRUE(p->desk->messageBoxes().empty());
    EXPECT_FALSE(p->trayShown());
}

// The menu comes up on a left or a right press, at 96 and at 120 dots per inch.
struct PressCase {
    // The mouse button pressed on the tray icon and the screen resolution in twips per pixel.
    const char* name;
    int button;
    int twipsPerPixel;
};

class MenuPress : public ::testing::TestWithParam<PressCase> {};

// Each press shows exactly the taskmenu popup, and the journal records Form1 being brought to the
// foreground.
TEST_P(MenuPress, ShowsTheMenu) {
    asst::AssistantEnv e;
    e.installProgram("morvane");
    asst::Program p(e, GetParam().twipsPerPixel);
    p.start();
    p.desk->trayMouseDown(GetParam().button);
    ASSERT_EQ(p.desk->popups().size(), 1u);
    EXPECT_EQ(p.desk->popups()[0].menu, "taskmenu");
    const auto& j = p.desk->journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "foreground Form1"), j.end());
}

INSTANTIATE_TEST_SUITE_P(Presses, MenuPress,
                         ::testing::Values(PressCase{"Left96", ui::vbLeftButton, 15},
                                           PressCase{"Right96", ui::vbRightButton, 15},
                                           PressCase{"Left120", ui::vbLeftButton, 12},
                                           PressCase{"Right120", ui::vbRightButton, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// The four language flags are 32 by 32, twice the size of the tray pictures.
TEST(Pictures, FlagsAreThirtyTwoPixelSquares) {
    for (int lang = 1; lang <= 4; ++lang) {
        EXPECT_EQ(pictures::flag(lang).width(), 32);
        EXPECT_EQ(pictures::flag(lang).height(), 32);
    }
}

}  // namespace
