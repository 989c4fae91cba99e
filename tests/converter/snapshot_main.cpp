// The converter's three windows rendered by the Qt backend offscreen, as PNG files in
// $MORVANE_SNAPSHOT_DIR (default: snapshots/ in the build folder), to be looked at.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/gsdownload2.h"
#include "common/texte1.h"
#include "converter/form1.h"
#include "converter/output1.h"
#include "converter_env.h"
#include "ui/application.h"

#ifndef MORVANE_SNAPSHOT_DEFAULT
#define MORVANE_SNAPSHOT_DEFAULT "snapshots"
#endif

namespace fs = std::filesystem;
using namespace Morvane1;

namespace {

// Runs the Qt backend offscreen for one window, shows it, and gives the PNG's path.
class Snapshot {
public:
    explicit Snapshot(convtest::ConverterEnv& c) {
        const char* d = std::getenv("MORVANE_SNAPSHOT_DIR");
        dir_ = d && *d ? d : MORVANE_SNAPSHOT_DEFAULT;
        c.env.set("MORVANE_SNAPSHOT_DIR", dir_.string());
        c.env.set("MORVANE_UI", "qt");
        c.env.set("QT_QPA_PLATFORM", "offscreen");
        fs::create_directories(dir_);
        app_ = std::make_unique<ui::Application>(argc_, argv_, "morvane");
    }
    bool usesQt() const { return app_->backendName() == "qt"; }
    // Shows the form (a form's load may show it itself and let events run) and gives
    // the picture taken of it.
    fs::path take(ui::Form& form) {
        fs::path png = dir_ / ("morvane-" + form.Name() + ".png");
        fs::remove(png);
        form.Show();
        // The picture is taken once the window is up, at one of the next event passes.
        for (int i = 0; i < 20 && !fs::exists(png); ++i) ui::WaitReal(50);
        return png;
    }

private:
    int argc_ = 1;
    char arg0_[8] = "morvane";
    char* argv_[2] = {arg0_, nullptr};
    fs::path dir_;
    std::unique_ptr<ui::Application> app_;
};

void expectPng(const fs::path& png, int minWidth, int minHeight) {
    ASSERT_TRUE(fs::exists(png)) << png;
    std::string bytes = testsupport::readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    auto be32 = [&](size_t at) {
        return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
               (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_GE(int(be32(16)), minWidth);
    EXPECT_GE(int(be32(20)), minHeight);
}

}  // namespace

// One process holds one Qt application: the three windows in one test.
TEST(Snapshot, TheConvertersWindows) {
    convtest::ConverterEnv c;
    Snapshot s(c);
    ASSERT_TRUE(s.usesQt());

    // The options window during a conversion.
    state.commandLine = "\"/home/anna/Microsoft Word - Brief.ps\" /a";
    Form1 f;
    f.onLoad = nullptr;  // the look only, not the start-up
    f.SetCaptions();
    f.setCaption(Texte1::msg(5));
    f.Label1.setCaption(Texte1::msg(57) + "/home/anna/Microsoft Word - Brief.pdf");
    f.Check5.setValue(ui::vbChecked);
    f.Check4.setValue(ui::vbChecked);
    f.Check2.setValue(ui::vbChecked);
    f.showProgress();
    f.setBarWidth(2400);
    f.setProgressText("183 kB");
    // Client 6960 x 4230 twips = 464 x 282 pixels; the caption is drawn above it.
    expectPng(s.take(f), 464, 282);
    f.Hide();

    state.outputFile = "/home/anna/Microsoft Word - Brief.pdf";
    Output1 w;
    expectPng(s.take(w), 497, 169);
    w.Hide();

    gsdownload2 g;
    expectPng(s.take(g), 525, 272);
}
