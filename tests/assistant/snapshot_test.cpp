// The settings window in German and in English, and the tray icon's pictures, rendered
// by the Qt backend offscreen as PNG files in $MORVANE_SNAPSHOT_DIR (default: snapshots/
// in the build folder), to be looked at.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "assistant/form2.h"
#include "assistant/morvane_a1.h"
#include "assistant/pictures.h"
#include "common/texte1.h"
#include "temp_env.h"
#include "ui/application.h"

#ifndef MORVANE_SNAPSHOT_DEFAULT
#define MORVANE_SNAPSHOT_DEFAULT "snapshots"
#endif

namespace fs = std::filesystem;

namespace {

class Snapshot {
public:
    explicit Snapshot(testsupport::TempEnv& env) {
        const char* d = std::getenv("MORVANE_SNAPSHOT_DIR");
        dir_ = d && *d ? d : MORVANE_SNAPSHOT_DEFAULT;
        env.set("MORVANE_SNAPSHOT_DIR", dir_.string());
        env.set("MORVANE_UI", "qt");
        env.set("QT_QPA_PLATFORM", "offscreen");
        fs::create_directories(dir_);
        app_ = std::make_unique<ui::Application>(argc_, argv_, "morvanea");
    }
    bool usesQt() const { return app_->backendName() == "qt"; }
    // Shows the form, lets the backend draw it, and keeps its picture under a name.
    fs::path take(ui::Form& form, const std::string& name) {
        fs::path png = dir_ / ("morvanea-" + form.Name() + ".png");
        fs::remove(png);
        form.Show();
        ui::DoEvents();
        form.Hide();
        ui::DoEvents();
        fs::path kept = dir_ / ("morvanea-" + name + ".png");
        fs::remove(kept);
        if (fs::exists(png)) fs::rename(png, kept);
        return kept;
    }

private:
    int argc_ = 1;
    char arg0_[9] = "morvanea";
    char* argv_[2] = {arg0_, nullptr};
    fs::path dir_;
    std::unique_ptr<ui::Application> app_;
};

// Width and height of a PNG file.
std::pair<int, int> pngSize(const fs::path& png) {
    std::string b = testsupport::readFile(png);
    if (b.size() < 24 || b.substr(1, 3) != "PNG") return {0, 0};
    auto be32 = [&](size_t at) {
        return int((unsigned(uint8_t(b[at])) << 24) | (unsigned(uint8_t(b[at + 1])) << 16) |
                   (unsigned(uint8_t(b[at + 2])) << 8) | unsigned(uint8_t(b[at + 3])));
    };
    return {be32(16), be32(20)};
}

// The twelve tray pictures side by side, four times their size.
struct IconSheet : ui::Form {
    std::deque<ui::Image> images;
    IconSheet() : Form("IconSheet") {
        setClientSize(12 * 1080 + 120, 1200);
        std::vector<ui::Picture> all = {pictures::normalIcon()};
        for (int i = 0; i < 9; ++i) all.push_back(pictures::animationFrame(i));
        all.push_back(pictures::blinkPicture(0));
        all.push_back(pictures::blinkPicture(1));
        for (std::size_t i = 0; i < all.size(); ++i) {
            images.emplace_back(this, "Image" + std::to_string(i), ui::Rect{120 + 1080.0 * i, 120, 960, 960});
            images.back().setStretch(true);
            images.back().setPicture(all[i]);
        }
    }
};

TEST(Snapshot, SettingsWindowInGermanAndEnglish) {
    testsupport::TempEnv env;
    env.set("username", "anna");
    Snapshot s(env);
    ASSERT_TRUE(s.usesQt());
    MorvaneA1::resetState();
    MorvaneA1::state.workingDir = "/home/anna/.local/share/morvane";
    for (auto [lang, name] : {std::pair{1, "Form2-de"}, std::pair{2, "Form2-en"}}) {
        Texte1::language = lang;
        Texte1::FillMessageTable();
        MorvaneA1::Form2 f;
        auto [w, h] = pngSize(s.take(f, name));
        // The client area is 7470 x 6165 twips less the frame: about 492 x 387 pixels.
        EXPECT_GE(w, 480) << name;
        EXPECT_GE(h, 370) << name;
        ui::Unload(f);
    }
    // English again with the warning panel dismissed: the folder and user rows.
    MorvaneA1::Form2 rows;
    rows.ShowPanel(false);
    auto [w, h] = pngSize(s.take(rows, "Form2-en-rows"));
    EXPECT_GE(w, 480);
    EXPECT_GE(h, 370);
    MorvaneA1::resetState();
}

TEST(Snapshot, TrayPictures) {
    testsupport::TempEnv env;
    Snapshot s(env);
    ASSERT_TRUE(s.usesQt());
    IconSheet sheet;
    auto [w, h] = pngSize(s.take(sheet, "tray-pictures"));
    EXPECT_GE(w, 12 * 72);
    EXPECT_GE(h, 80);
}

}  // namespace
