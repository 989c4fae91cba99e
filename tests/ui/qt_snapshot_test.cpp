// The Qt backend offscreen: a form is rendered to PNG through MORVANE_SNAPSHOT_DIR, real
// widgets report to the core, a message box waits while timers run, End leaves Qt's loop,
// a box closed without a button still answers, and disabled controls look disabled.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <vector>

#include "temp_env.h"
#include "ui/forms.h"

namespace {

// Fixed-single dialog with two frames of option buttons, three check boxes, labels, three buttons
// and two timers. Check1's Click handler counts into clicks, so the test can compare the core's
// events with what the real widget did.
struct OptionsWindow : ui::Form {
    ui::Label Label1{this, "Label1", {120, 120, 5895, 495}, "Converting \"C:\\Briefe\\Brief.ps\""};
    ui::Frame Frame3{this, "Frame3", {120, 720, 1695, 1215}, "Bitmap-Font dpi"};
    ui::OptionButton Option4{&Frame3, "Option4", {120, 360, 1455, 255}, "300 dpi"};
    ui::OptionButton Option5{&Frame3, "Option5", {120, 600, 1455, 255}, "600 dpi"};
    ui::OptionButton Option6{&Frame3, "Option6", {120, 840, 1455, 255}, "1200 dpi"};
    ui::Frame Frame2{this, "Frame2", {1920, 720, 1815, 1215}, "PDF Compatibility"};
    ui::OptionButton Option7{&Frame2, "Option7", {120, 360, 1455, 255}, "Acrobat 3"};
    ui::OptionButton Option8{&Frame2, "Option8", {120, 600, 1455, 255}, "Acrobat 4"};
    ui::OptionButton Option9{&Frame2, "Option9", {120, 840, 1455, 255}, "Acrobat 5"};
    ui::CheckBox Check4{this, "Check4", {3840, 780, 3015, 255}, "Don't Overwrite"};
    ui::CheckBox Check1{this, "Check1", {3840, 1080, 3015, 255}, "View new PDF"};
    ui::CheckBox Check2{this, "Check2", {3840, 1380, 3015, 255}, "Auto run"};
    ui::Label balken1{this, "balken1", {120, 2040, 6735, 375}};
    ui::Label balken2{this, "balken2", {165, 2115, 4000, 240}};
    ui::CommandButton Command2{this, "Command2", {120, 2520, 1695, 375}, "&Cancel"};
    ui::CommandButton Command3{this, "Command3", {2280, 2520, 2415, 375}, "&Save settings"};
    ui::CommandButton Command1{this, "Command1", {5160, 2520, 1695, 375}, "Make &PDF"};
    // Timer1 starts with interval 0 and disabled; the test sets its interval and enables it only
    // after Show. Timer2 is active from construction with interval 50.
    ui::Timer Timer1{this, "Timer1", 0, false};
    ui::Timer Timer2{this, "Timer2", 50};
    int clicks = 0;

    OptionsWindow() : Form("Form1") {
        setCaption("Morvane 2.11");
        setBorderStyle(ui::vbFixedSingle);
        setMaxButton(false);
        setMinButton(false);
        setClientSize(6975, 3015);
        setIcon(ui::Picture::fromArt({"################", "#..............#", "#.RRRR..RRRR...#",
                                      "#..............#", "################"},
                                     {{'#', ui::RGB(0, 0, 128)}, {'R', ui::vbRed}, {'.', ui::vbWhite}}));
        Label1.setForeColor(ui::vbBlue);
        Label1.setBackStyle(ui::vbTransparent);
        balken1.setBackColor(ui::vbWhite);
        balken1.setBorderStyle(1);
        balken2.setBackColor(ui::RGB(128, 128, 255));
        // One option per frame starts selected, since each frame is its own group.
        Option5.setValue(true);
        Option8.setValue(true);
        Check2.setValue(ui::vbChecked);
        Check1.onClick = [this] { ++clicks; };
    }
};

// Gives Qt a runtime directory of its own inside the temporary root, with mode 0700 because Qt
// expects that directory to be private to the user. XDG_RUNTIME_DIR is then pointed at it.
void privateRuntimeDir(testsupport::TempEnv& env) {
    auto dir = env.root() / "runtime";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    env.set("XDG_RUNTIME_DIR", dir.string());
}

TEST(QtBackend, FormIsSnapshotToPngAndWidgetsReportToTheCore) {
    testsupport::TempEnv env;
    privateRuntimeDir(env);
    auto shots = env.root() / "shots";
    // These variables must be set before the Application is constructed, since it chooses its
    // backend and platform at construction.
    env.set("MORVANE_UI", "qt");
    env.set("QT_QPA_PLATFORM", "offscreen");
    env.set("MORVANE_SNAPSHOT_DIR", shots.string());
    char prog[] = "uiqt";
    char* argv[] = {prog, nullptr};
    ui::Application app(1, argv, "uiqt");
    ASSERT_EQ(app.backendName(), "qt");

    OptionsWindow f;
    int answer = 0;
    // The interval is set here, but Timer1 is enabled only inside run after Show, so its first
    // tick can already find the form's widgets.
    f.Timer1.setInterval(50);
    f.Timer1.onTimer = [&] {
        // First tick: a person clicks the real check box; the core sees Click and the value.
        static int tick = 0;
        ++tick;
        if (tick == 1) {
            QCheckBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "Form1") box = w->findChild<QCheckBox*>("Check1");
            ASSERT_NE(box, nullptr);
            box->click();
            return;
        }
        // A message box waits for the user while the other timer keeps running and answers it.
        answer = ui::MsgBox("Really?", ui::vbYesNo + ui::vbQuestion + ui::vbDefaultButton2, "Morvane 2.11");
        // End(7) leaves run from inside the timer handler, so run returns 7.
        ui::End(7);
    };
    // Timer2 ticks from the start but does nothing until a visible message box exists.
    f.Timer2.onTimer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* mb = qobject_cast<QMessageBox*>(w); mb && mb->isVisible())
                mb->button(QMessageBox::Yes)->click();
    };
    int code = app.run([&] {
        f.Show();
        f.Timer1.setEnabled(true);
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(f.Check1.Value(), ui::vbChecked);
    EXPECT_EQ(answer, ui::vbYes);

    // The snapshot is named after the program name and the form name, inside the snapshot
    // directory. The message box gets its own file alongside it.
    QImage png((shots / "uiqt-Form1.png").c_str());
    ASSERT_FALSE(png.isNull());
    // The client area at 15 twips per pixel, plus the drawn title bar and a border.
    EXPECT_EQ(png.width(), 6975 / 15 + 2);
    EXPECT_GT(png.height(), 3015 / 15);
    EXPECT_TRUE(std::filesystem::exists(shots / "uiqt-MsgBox.png"));
}

// Prepares only the environment; the Application has to be made afterwards.
void startQt(testsupport::TempEnv& env) {
    privateRuntimeDir(env);
    env.set("MORVANE_UI", "qt");
    env.set("QT_QPA_PLATFORM", "offscreen");
}

// A Qt desktop offscreen in a private world; start() makes the application.
struct OffscreenQt {
    testsupport::TempEnv env;
    // prog and argv are members, so they live as long as the Application emplaced from them.
    char prog[5] = "uiqt";
    char* argv[2] = {prog, nullptr};
    // Kept in an optional so the environment is set up in the constructor before the Application
    // exists. Declared after env, app is destroyed first.
    std::optional<ui::Application> app;
    OffscreenQt() { startQt(env); }
    ui::Application& start() {
        app.emplace(1, argv, "uiqt");
        return *app;
    }
};

// Returns the first visible QMessageBox among top-level widgets, or nullptr when none is showing.
QMessageBox* visibleBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mb = qobject_cast<QMessageBox*>(w); mb && mb->isVisible()) return mb;
    return nullptr;
}

// Bare form giving a test the same two-timer arrangement as OptionsWindow: Timer1 starts disabled,
// Timer2 ticks at once.
struct Blank : ui::Form {
    ui::Timer Timer1{this, "Timer1", 0, false};
    ui::Timer Timer2{this, "Timer2", 50};
    Blank() : Form("Form1") { setClientSize(3000, 2000); }
};

TEST(QtBackend, ABoxClosedWithoutAButtonAnswersAsWindowsDoes) {
    // CloseBox closes the window, Reject calls reject(), and Escape sends an Escape key press.
    enum class How { CloseBox, Reject, Escape };
    struct Row {
        const char* name;
        int style;
        How how;
        int answer;
    };
    // The defaults differ from the answers: a box that merely took its default is caught.
    const std::vector<Row> rows = {
        {"yes no, close box", ui::vbYesNo + ui::vbQuestion, How::CloseBox, ui::vbNo},
        {"abort retry ignore, close box", ui::vbAbortRetryIgnore + ui::vbDefaultButton2, How::CloseBox,
         ui::vbAbort},
        {"yes no cancel, reject", ui::vbYesNoCancel, How::Reject, ui::vbCancel},
        {"ok only, close box", ui::vbOKOnly, How::CloseBox, ui::vbOK},
        {"ok cancel, escape", ui::vbOKCancel, How::Escape, ui::vbCancel},
        {"yes no, escape", ui::vbYesNo + ui::vbDefaultButton1, How::Escape, ui::vbNo},
    };
    OffscreenQt qt;
    ui::Application& app = qt.start();
    ASSERT_EQ(app.backendName(), "qt");

    Blank f;
    // Shared between the timers: Timer1 advances it while a box is open, and Timer2 reads it to
    // choose how to close that box. After the loop it equals rows.size(), so Timer2 stops acting.
    std::size_t row = 0;
    std::vector<int> answers;
    // Reset for each new box. If more than 40 Timer2 ticks pass without the next box appearing,
    // End(99) makes run return 99 instead of waiting for good.
    int idleTicks = 0;
    f.Timer1.setInterval(50);
    f.Timer1.onTimer = [&] {
        // Timer1 is disabled first so it cannot fire again inside the nested loops of MsgBox,
        // where timers keep running, as Timer2 shows.
        f.Timer1.setEnabled(false);
        for (row = 0; row < rows.size(); ++row) {
            idleTicks = 0;
            // Each MsgBox blocks until Timer2 closes it in the row's manner; the rows' answers are
            // then compared in order.
            answers.push_back(ui::MsgBox("Really?", rows[row].style, "Morvane 2.11"));
        }
        ui::End(7);
    };
    f.Timer2.onTimer = [&] {
        // A box that outlives its closing would keep the program waiting for good: end it.
        if (++idleTicks > 40) ui::End(99);
        QMessageBox* mb = visibleBox();
        // Nothing to do when no box is visible or when every row has been handled.
        if (!mb || row >= rows.size()) return;
        switch (rows[row].how) {
            case How::CloseBox:
                mb->close();
                break;
            case How::Reject:
                mb->reject();
                break;
            case How::Escape: {
                // Escape is delivered straight to the box as a key press, the way a keyboard would
                // send it.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(mb, &esc);
                break;
            }
        }
    };
    int code = app.run([&] {
        f.Show();
        f.Timer1.setEnabled(true);
    });
    EXPECT_EQ(code, 7);
    // ASSERT rather than EXPECT, so the indexed loop below never reads past the end of answers.
    ASSERT_EQ(answers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(answers[i], rows[i].answer) << rows[i].name;
    EXPECT_EQ(visibleBox(), nullptr);
}

// Three controls get an explicit ForeColor and one keeps its default; then all four are disabled
// before the form is shown.
struct DisabledControls : ui::Form {
    ui::CommandButton Command1{this, "Command1", {120, 120, 1695, 375}, "Make &PDF"};
    ui::Label Label1{this, "Label1", {120, 600, 2400, 255}, "Converting"};
    ui::CheckBox Check1{this, "Check1", {120, 960, 2400, 255}, "View new PDF"};
    ui::Label Label2{this, "Label2", {120, 1320, 2400, 255}, "Auto run"};
    DisabledControls() : Form("Form1") {
        setClientSize(3000, 2000);
        Command1.setForeColor(ui::RGB(0, 0, 0));
        Label1.setForeColor(ui::vbBlue);
        Check1.setForeColor(ui::RGB(0, 0, 128));
        for (ui::Control* c : std::initializer_list<ui::Control*>{&Command1, &Label1, &Check1, &Label2})
            c->setEnabled(false);
    }
};

TEST(QtBackend, DisabledControlsWithAForeColorLookDisabled) {
    OffscreenQt qt;
    ui::Application& app = qt.start();
    ASSERT_EQ(app.backendName(), "qt");

    struct Row {
        const char* control;
        QPalette::ColorRole role;
    };
    // Each row names the palette role that carries that control's text colour in Qt.
    const Row rows[] = {
        {"Command1", QPalette::ButtonText},
        {"Label1", QPalette::WindowText},
        {"Check1", QPalette::WindowText},
        // ForeColor the very colour the style greys with: disabled must still differ.
        {"Label2", QPalette::WindowText},
    };
    DisabledControls f;
    int code = app.run([&] {
        // Set inside run, once the Qt application exists, to the style's own disabled text colour.
        // This is the case where disabled could most easily look the same as enabled.
        QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        f.Label2.setForeColor(ui::RGB(grey.red(), grey.green(), grey.blue()));
        f.Show();
        QWidget* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Form1") form = w;
        ASSERT_NE(form, nullptr);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.control);
            auto* w = form->findChild<QWidget*>(r.control);
            ASSERT_NE(w, nullptr);
            EXPECT_FALSE(w->isEnabled());
            QPalette pal = w->palette();
            // The core's control of the same name supplies ForeColor, which is split with redOf,
            // greenOf and blueOf to compare colour names.
            ui::Control* c = f.control(r.control);
            ASSERT_NE(c, nullptr);
            QColor fore(ui::redOf(c->ForeColor()), ui::greenOf(c->ForeColor()), ui::blueOf(c->ForeColor()));
            // Active and Inactive must show the ForeColor, while Disabled must differ from Active,
            // including for Label2.
            EXPECT_EQ(pal.color(QPalette::Active, r.role).name().toStdString(), fore.name().toStdString());
            EXPECT_EQ(pal.color(QPalette::Inactive, r.role).name().toStdString(), fore.name().toStdString());
            EXPECT_NE(pal.color(QPalette::Disabled, r.role).name().toStdString(),
                      pal.color(QPalette::Active, r.role).name().toStdString());
        }
        // End(0) makes run return 0 straight after the checks.
        ui::End(0);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

// The language is set before start, so Qt's own translated texts follow it from the moment the
// desktop is created. The test is skipped when Qt's German translations are missing.
TEST(QtBackend, QtsOwnTextsFollowTheProgramsLanguage) {
    OffscreenQt qt;
    ui::setLanguage("de");
    ASSERT_EQ(qt.start().backendName(), "qt");
    // Asks Qt's translator for the text its platform theme uses on a Yes button.
    auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(); };
    if (yes() == "&Yes") GTEST_SKIP() << "Qt's German translations are not installed";
    EXPECT_EQ(yes(), "&Ja") << "set before the desktop came";
    // Changing the language afterwards takes effect at once: the Italian text is neither the
    // German nor the English one.
    ui::setLanguage("it");
    EXPECT_NE(yes(), "&Ja");
    EXPECT_NE(yes(), "&Yes");
    ui::setLanguage("en");
    EXPECT_EQ(yes(), "&Yes");
}
