// Forms: the order of Load, Resize and Activate, closing with its reasons, modal forms,
// and End unwinding to Application::run with its code.

#include <gtest/gtest.h>

#include "sample_forms.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace {

using uitest::Events;

struct LifeForm : ui::Form {
    Events& ev;
    int refuseQuery = 0;  // Cancel given by QueryUnload
    int refuseUnload = 0;
    ui::CommandButton Command1{this, "Command1", {120, 120, 1500, 375}, "OK"};
    explicit LifeForm(Events& e, const std::string& name = "Form1") : Form(name), ev(e) {
        onLoad = [this] { ev.add(Name() + ".Load"); };
        onResize = [this] { ev.add(Name() + ".Resize"); };
        onActivate = [this] { ev.add(Name() + ".Activate"); };
        onQueryUnload = [this](int& cancel, int mode) {
            ev.add(Name() + ".QueryUnload" + std::to_string(mode));
            cancel = refuseQuery;
        };
        onUnload = [this](int& cancel) {
            ev.add(Name() + ".Unload");
            cancel = refuseUnload;
        };
    }
};

struct FormTest : ::testing::Test {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    ui::Application app{"uitest", "", desk};
    Events ev;
};

// Load and Resize come only with the first Show. The later Show calls and the Hide add a single
// Activate between them, because the form stays loaded throughout.
TEST_F(FormTest, ShowLoadsThenResizesAndActivates) {
    LifeForm f(ev);
    f.Show();
    f.Show();
    f.Hide();
    f.Show();
    EXPECT_EQ(ev.seen,
              (std::vector<std::string>{"Form1.Load", "Form1.Resize", "Form1.Activate", "Form1.Activate"}));
}

TEST_F(FormTest, ShowFromInsideLoadShowsOnce) {
    // The converter shows its window from its own load handler.
    LifeForm f(ev);
    // Replacing onLoad drops LifeForm's own Load entry, so the journal shows a plain "Load"
    // instead of "Form1.Load".
    f.onLoad = [&] {
        ev.add("Load");
        // This Show runs while the outer Show is still inside Load. The expected journal shows
        // Resize and Activate happening here exactly once, the form already visible when this call
        // returns, and nothing more added by the outer Show.
        f.Show();
        ev.add("after inner Show visible=" + std::to_string(f.Visible()));
    };
    f.Show();
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Load", "Form1.Resize", "Form1.Activate",
                                                 "after inner Show visible=1"}));
}

// Each row closes a freshly shown form for one reason, with one refusal setting. The mode in the
// journal name is the reason's number: 0 for the close box, 3 for task manager, 5 for owner.
TEST_F(FormTest, CloseRequestsFollowTheirReasonAndCancel) {
    struct Row {
        const char* name;
        int reason;
        int refuseQuery;
        int refuseUnload;
        bool unloaded;
        std::vector<std::string> events;
    };
    // In "unload refused", Unload still runs but its cancel keeps the form. In "task manager",
    // QueryUnload refuses, so Unload never runs.
    const Row rows[] = {
        {"close box", ui::vbFormControlMenu, 0, 0, true, {"Form1.QueryUnload0", "Form1.Unload"}},
        {"close box refused", ui::vbFormControlMenu, 1, 0, false, {"Form1.QueryUnload0"}},
        {"unload refused", ui::vbFormControlMenu, 0, 1, false, {"Form1.QueryUnload0", "Form1.Unload"}},
        {"task manager", ui::vbAppTaskManager, 1, 0, false, {"Form1.QueryUnload3"}},
        {"owner", ui::vbFormOwner, 0, 0, true, {"Form1.QueryUnload5", "Form1.Unload"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new form in each row, so one row's refusal values cannot leak into the next.
        LifeForm f(ev);
        f.Show();
        f.refuseQuery = r.refuseQuery;
        f.refuseUnload = r.refuseUnload;
        // Clearing after Show leaves only the close events to compare.
        ev.seen.clear();
        // close is expected to return true in every row, refused or not. The outcome is read from
        // Loaded and Visible instead.
        EXPECT_TRUE(desk->close(f, r.reason));
        EXPECT_EQ(ev.seen, r.events);
        // A refused close leaves the form both loaded and visible; an accepted one leaves it
        // unloaded and hidden.
        EXPECT_EQ(!f.Loaded(), r.unloaded);
        EXPECT_EQ(f.Visible(), !r.unloaded);
    }
}

// Unload from code is reported as mode 1. Because unloading cleared the form, the next Show on the
// same object runs Load and Resize again.
TEST_F(FormTest, UnloadFromCodeSaysSoAndAFormLoadsAfreshAfterwards) {
    LifeForm f(ev);
    f.Show();
    ev.seen.clear();
    EXPECT_TRUE(ui::Unload(f));
    f.Show();
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Form1.QueryUnload1", "Form1.Unload", "Form1.Load",
                                                 "Form1.Resize", "Form1.Activate"}));
}

// Ending the session ignores FormA's refusal. Both forms, one shown and one only loaded, get
// QueryUnload with mode 2 and then Unload, FormA first.
TEST_F(FormTest, SessionEndUnloadsEveryFormWhateverTheyAnswerAndEnds) {
    LifeForm a(ev, "FormA"), b(ev, "FormB");
    a.Show();
    ui::Load(b);
    a.refuseQuery = 1;
    ev.seen.clear();
    desk->endSession();
    // The desktop is expected to report 0 from ended() after the session end.
    EXPECT_EQ(desk->ended(), 0);
    EXPECT_FALSE(a.Loaded());
    EXPECT_FALSE(b.Loaded());
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"FormA.QueryUnload2", "FormA.Unload", "FormB.QueryUnload2",
                                                 "FormB.Unload"}));
}

// A modal Show returns only once the dialog is hidden. While it waits, the main form is blocked
// and its button is unreachable.
TEST_F(FormTest, ModalShowWaitsUntilHiddenAndBlocksTheOthers) {
    LifeForm main(ev, "Main"), dialog(ev, "Dialog");
    main.Show();
    dialog.Command1.onClick = [&] {
        ev.add("main blocked=" + std::to_string(main.blocked()) +
               " reachable=" + std::to_string(main.Command1.reachable()));
        dialog.Hide();
    };
    // The click is queued before the modal Show, so the modal loop is what performs it. With
    // nothing queued, the next test shows the dialog would be closed instead.
    desk->queue("click Dialog.Command1");
    ev.seen.clear();
    dialog.Show(ui::vbModal);
    ev.add("Show returned");
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Dialog.Load", "Dialog.Resize", "Dialog.Activate",
                                                 "main blocked=1 reachable=0", "Show returned"}));
    EXPECT_FALSE(main.blocked());
    // Hide ends the modal wait but does not unload the form.
    EXPECT_TRUE(dialog.Loaded()) << "hidden, not unloaded";
}

// With an empty script nothing can answer the dialog, so the modal loop closes it as its close box
// would. The last two events are therefore QueryUnload with mode 0, then Unload.
TEST_F(FormTest, ModalFormNobodyCanAnswerIsClosedAsByItsCloseBox) {
    LifeForm dialog(ev, "Dialog");
    dialog.Show(ui::vbModal);
    EXPECT_FALSE(dialog.Loaded());
    EXPECT_EQ(ev.seen.back(), "Dialog.Unload");
    EXPECT_EQ(ev.seen[ev.seen.size() - 2], "Dialog.QueryUnload0");
}

// End(2) is called inside a click, inside a modal Show, inside another click, inside run. It
// leaves all of them at once, and run returns 2.
TEST_F(FormTest, EndUnwindsFromDeepInsideToRunWithItsCode) {
    LifeForm main(ev, "Main"), dialog(ev, "Dialog");
    bool after = false;
    dialog.Command1.onClick = [&] {
        ui::End(2);
        after = true;
    };
    main.Command1.onClick = [&] { dialog.Show(ui::vbModal); };
    // The first script line runs Main's click, which opens the modal dialog. The second line is
    // then performed by that dialog's modal loop.
    desk->queue("click Main.Command1\nclick Dialog.Command1\n");
    int code = app.run([&] { main.Show(); });
    EXPECT_EQ(code, 2);
    // End never returns to its caller, so the line after it in the handler never runs.
    EXPECT_FALSE(after);
    EXPECT_TRUE(std::find(ev.seen.begin(), ev.seen.end(), "Dialog.Unload") == ev.seen.end())
        << "End runs no Unload";
}

// run returns 0 once the script is empty and nothing modal is waiting.
TEST_F(FormTest, RunEndsWhenNothingIsLeftToWaitFor) {
    LifeForm f(ev);
    EXPECT_EQ(app.run([&] { f.Show(); }), 0);
    EXPECT_TRUE(f.Visible()) << "an unattended desktop leaves the window as it was";
}

TEST_F(FormTest, ScaleSizeIsTheOuterSizeLessBorderAndTitle) {
    struct Row {
        const char* name;
        int border;
        double scaleWidth, scaleHeight;
    };
    // From an outer size of 6960 by 4230, fixed single loses 90 and 375 twips. Sizable loses 120
    // and 405, fixed tool window loses 90 and 330, and none loses nothing.
    const Row rows[] = {
        {"fixed single", ui::vbFixedSingle, 6870, 3855},
        {"sizable", ui::vbSizable, 6840, 3825},
        {"fixed tool window", ui::vbFixedToolWindow, 6870, 3900},
        {"none", ui::vbBSNone, 6960, 4230},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ui::Form f("Form1");
        f.setBorderStyle(r.border);
        f.Move(0, 0, 6960, 4230);
        EXPECT_EQ(f.ScaleWidth(), r.scaleWidth);
        EXPECT_EQ(f.ScaleHeight(), r.scaleHeight);
        // setClientSize sets the inner size directly, so ScaleWidth and ScaleHeight equal the
        // given values whatever the border.
        f.setClientSize(1000, 500);
        EXPECT_EQ(f.ScaleWidth(), 1000);
        EXPECT_EQ(f.ScaleHeight(), 500);
    }
}

TEST_F(FormTest, ResizeRunsOnEverySizeChangeAndRefusesNegativeSizes) {
    LifeForm f(ev);
    f.setBorderStyle(ui::vbSizable);
    f.Show();
    ev.seen.clear();
    // The first setHeight changes the height and raises Resize. The same value again raises
    // nothing. The desktop resize to 8000 raises the second Resize, and setWidth(-10) is refused
    // with no event, so the width stays 8000.
    f.setHeight(5000);
    f.setHeight(5000);
    desk->resize(f, 8000, 5000);
    EXPECT_FALSE(f.setWidth(-10));
    EXPECT_EQ(f.Width(), 8000);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"Form1.Resize", "Form1.Resize"}));
}

TEST_F(FormTest, StartUpPositionCentresOnTheScreen) {
    ui::Form g("Form2");
    // Centring is applied at Show. With a screen of 1024 by 768 pixels at 15 twips each, Left is
    // (15360 - 4080) / 2 = 5640 and Top is (11520 - 4320) / 2 = 3600.
    g.setStartUpPosition(ui::vbStartUpScreen);
    g.setWidth(4080);
    g.setHeight(4320);
    g.Show();
    EXPECT_EQ(g.Left(), (1024 * 15 - 4080) / 2.0);
    EXPECT_EQ(g.Top(), (768 * 15 - 4320) / 2.0);
}

}  // namespace
