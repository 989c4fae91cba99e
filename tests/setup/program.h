#pragma once
// Setup as a program in-process: its main window loaded on a headless desktop with a
// command line and a desktop script.

#include "setup/form1.h"
#include "setup/form3.h"
#include "setup_env.h"

namespace setuptest {

struct SetupProgram {
    SetupEnv e;
    std::shared_ptr<ui::HeadlessDesktop> desk = quietDesktop();
    mSetup1::Form1 form;
    // Kept after the run, so the windows can still be looked at.
    std::unique_ptr<ui::Application> app;

    explicit SetupProgram(int language = 2) : e(language) {}

    // Loads Form1 with the command line, runs `then`, and then the script, as a person
    // acts once the window is up. The exit code.
    int run(const std::string& commandLine, const std::string& script = "",
            const std::function<void()>& then = {}) {
        app = std::make_unique<ui::Application>("morvane-setup", commandLine, desk);
        return app->run([&] {
            ui::Load(form);
            if (then) then();
            if (!script.empty()) desk->queue(script);
        });
    }

    // Started as the uninstall entry starts it (no argument); the script answers the
    // question the start-up asks.
    int remove(const std::string& script, const std::string& commandLine = "") {
        if (!script.empty()) desk->queue(script);
        app = std::make_unique<ui::Application>("morvane-uninstall", commandLine, desk);
        return app->run([&] { ui::Load(form); });
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> t;
        for (const auto& b : desk->messageBoxes()) t.push_back(b.prompt);
        return t;
    }
};

}  // namespace setuptest
