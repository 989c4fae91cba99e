// Setup's windows rendered by the Qt backend offscreen, as PNG files in
// $MORVANE_SNAPSHOT_DIR (default: snapshots/ in the build folder), to be looked at:
// the three views of the main window, the directory chooser, MakePort1 with the port
// dialog, and form2.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/texte1.h"
#include "setup/form1.h"
#include "setup/form2.h"
#include "setup/form3.h"
#include "setup/make_port1.h"
#include "setup_env.h"
#include "ui/application.h"

#ifndef MORVANE_SNAPSHOT_DEFAULT
#define MORVANE_SNAPSHOT_DEFAULT "snapshots"
#endif

namespace setuptest {
namespace {

class Snapshot {
public:
    explicit Snapshot(SetupEnv& e) {
        const char* d = std::getenv("MORVANE_SNAPSHOT_DIR");
        dir_ = d && *d ? d : MORVANE_SNAPSHOT_DEFAULT;
        e.env.set("MORVANE_SNAPSHOT_DIR", dir_.string());
        e.env.set("MORVANE_UI", "qt");
        e.env.set("QT_QPA_PLATFORM", "offscreen");
        fs::create_directories(dir_);
        app_ = std::make_unique<ui::Application>(argc_, argv_, "morvane-setup");
    }
    bool usesQt() const { return app_->backendName() == "qt"; }

    // Lets the form be drawn (show does it, or a change of view) and keeps the picture
    // under its own name.
    fs::path take(ui::Form& form, const std::string& as, const std::function<void()>& change) {
        fs::path png = dir_ / ("morvane-setup-" + form.Name() + ".png");
        fs::remove(png);
        change();
        for (int i = 0; i < 40 && !fs::exists(png); ++i) ui::WaitReal(50);
        // The picture is taken again while the program waits, with the last change in it.
        ui::WaitReal(300);
        fs::path kept = dir_ / ("morvane-setup-" + as + ".png");
        std::error_code ec;
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing, ec);
        return kept;
    }

private:
    int argc_ = 1;
    char arg0_[16] = "morvane-setup";
    char* argv_[2] = {arg0_, nullptr};
    fs::path dir_;
    std::unique_ptr<ui::Application> app_;
};

void expectPng(const fs::path& png, int minWidth, int minHeight) {
    ASSERT_TRUE(fs::exists(png)) << png;
    std::string bytes = readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    auto be32 = [&](size_t at) {
        return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
               (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_GE(int(be32(16)), minWidth) << png;
    EXPECT_GE(int(be32(20)), minHeight) << png;
}

// One process holds one Qt application: all windows in one test.
TEST(Snapshot, SetupsWindows) {
    SetupEnv e;
    Snapshot s(e);
    ASSERT_TRUE(s.usesQt());

    mSetup1::Form1 f;
    f.onLoad = nullptr;  // the look only, not the start-up
    f.ShowTexts();
    f.Text2.setText("Desktop");
    // Outer sizes 6390 x 3540 and 8700 x 5000 twips: the client areas below the caption.
    expectPng(s.take(f, "Form1-start", [&] { f.Show(); }), 420, 210);
    expectPng(s.take(f, "Form1-special", [&] { f.ShowSpecialSettings(); }), 574, 308);
    expectPng(s.take(f, "Form1-progress",
                     [&] {
                         f.ShowProgressView();
                         f.SetProgress(60);
                     }),
              420, 210);
    f.Hide();

    fs::create_directories(e.env.root() / "PDF Files/2024");
    fs::current_path(e.env.root());
    mSetup1::Form3& chooser = f.form3();
    expectPng(s.take(chooser, "Form3", [&] { chooser.Show(); }), 262, 260);
    chooser.Hide();

    mSetup1::MakePort1 port("/var/lib/morvane/jobs/Morvane.ps");
    expectPng(s.take(port, "MakePort1", [&] { port.Show(); }), 560, 180);
    port.Hide();

    mSetup1::PortNameDialog dialog;
    dialog.Text1.setText("/var/lib/morvane/jobs/Morvane.ps");
    expectPng(s.take(dialog, "PortName", [&] { dialog.Show(); }), 250, 90);
    dialog.Hide();

    mSetup1::form2 steps;
    expectPng(s.take(steps, "form2", [&] { steps.Show(); }), 340, 420);
    steps.Hide();
}

}  // namespace
}  // namespace setuptest
