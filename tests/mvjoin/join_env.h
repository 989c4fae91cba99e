#pragma once
// One joiner in-process for one test: a private world, a scripted headless desktop,
// and Form1 shown by the program's own start.

#include <filesystem>
#include <memory>
#include <string>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "mvjoin/form1.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace jointest {

struct Joiner {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    ui::Application app{"mvjoin", "", desk};
    std::unique_ptr<mvjoin::Form1> form = std::make_unique<mvjoin::Form1>();

    // Runs the program with the script; the exit code.
    int run(const std::string& script) {
        EXPECT_TRUE(desk->queue(script)) << script;
        int code = app.run([this] { form->Show(); });
        EXPECT_TRUE(desk->failures().empty()) << desk->failures().front();
        return code;
    }
    // A file that exists, in the test's own folder.
    std::string file(const std::string& name) const {
        std::filesystem::path p = env.root() / "docs" / name;
        testsupport::writeFile(p, "%PDF-1.4\n");
        return p.string();
    }
    void setInstallDir(const std::string& dir) const {
        Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir, dir);
    }
};

}  // namespace jointest
