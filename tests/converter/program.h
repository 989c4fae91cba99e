#pragma once
// The converter run in-process on the headless desktop: its virtual clock, a script of
// what the user does, and everything it showed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "converter/form1.h"
#include "converter/output1.h"
#include "converter_env.h"
#include "ui/headless.h"

namespace convtest {

class Program {
public:
    Program() {
        ui::HeadlessDesktop::Options o;
        o.echoUnattended = false;
        desk = std::make_shared<ui::HeadlessDesktop>(o);
    }

    // Starts `morvane <commandLine>` and runs it to its end; the exit code.
    int run(const std::string& commandLine, const std::string& script = "") {
        app = std::make_unique<ui::Application>("morvane", commandLine, desk);
        if (!script.empty()) {
            EXPECT_TRUE(desk->queue(script)) << script;
        }
        Morvane1::state.commandLine = ui::Command();
        form = std::make_unique<Morvane1::Form1>();
        exitCode = app->run([this] { ui::Load(*form); });
        return exitCode;
    }

    // The texts of the message boxes shown, in order.
    std::vector<std::string> prompts() const {
        std::vector<std::string> out;
        for (auto& m : desk->messageBoxes()) out.push_back(m.prompt);
        return out;
    }

    std::shared_ptr<ui::HeadlessDesktop> desk;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<Morvane1::Form1> form;
    int exitCode = -99;
};

}  // namespace convtest
