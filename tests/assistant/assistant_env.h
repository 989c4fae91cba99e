#pragma once
// A fresh assistant for one test: a private world (TempEnv) with a working folder, an
// output folder and an install folder, the main module's state as at start, English
// texts, and a launcher that records what would have been started.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/form1.h"
#include "assistant/morvane_a1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace asst {

namespace fs = std::filesystem;

struct RecordingLauncher : MorvaneA1::Launcher {
    std::vector<std::string> started;
    bool refuse = false;                              // nothing can be started
    std::uint32_t code = 0;                           // the exit code of every program
    std::function<void(const std::string&)> onStart;  // what the "program" does at once
    int start(const std::string& commandLine, int) override {
        started.push_back(commandLine);
        if (refuse) return 0;
        if (onStart) onStart(commandLine);
        return static_cast<int>(started.size());
    }
    std::uint32_t exitCode(int) override { return code; }
    void release(int) override {}
};

class AssistantEnv {
public:
    explicit AssistantEnv(int language = 2) {
        env.set("XDG_RUNTIME_DIR", (env.root() / "run").string());
        for (const char* v : {"MorvaneWorkingDir", "MorvaneOutputDir", "username", "programfiles"})
            env.set(v, std::nullopt);
        for (const fs::path& p : {jobs(), out(), install(), env.root() / "run"}) fs::create_directories(p);
        fs::permissions(jobs(), fs::perms::owner_all);
        MorvaneA1::resetState();
        Texte1::language = language;
        Texte1::FillMessageTable();
        Texte1::SetManualLetter();
        MorvaneA1::state.baseDir = work().string();
        MorvaneA1::state.currentDir = jobs().string();
        MorvaneA1::state.workingDir = work().string();
        MorvaneA1::state.installDir = install().string();
        MorvaneA1::state.converterPath = (install() / "morvane").string();
        MorvaneA1::setLauncher(&launcher);
        setReg("HKCU", Settings::kOutputDir, out().string());
    }
    ~AssistantEnv() { MorvaneA1::resetState(); }

    // The working folder, and this user's own folder in it, where the port puts the
    // user's jobs and the watcher looks.
    fs::path work() const { return env.root() / "work"; }
    fs::path jobs() const { return work() / MorvaneA1::UserName(); }
    fs::path out() const { return env.root() / "out"; }
    fs::path install() const { return env.root() / "opt/morvane"; }

    void setReg(const char* hive, const std::string& name, const std::string& value) const {
        Registery1::WriteRegString(hive, Settings::kSuiteKey, name, value);
    }
    std::string reg(const char* hive, const std::string& name) const {
        return Registery1::ReadRegString(hive, Settings::kSuiteKey, name);
    }
    // An executable stand-in (a shell script) in the install folder.
    void installProgram(const std::string& name, const std::string& script = "exit 0\n") const {
        testsupport::writeFile(install() / name, "#!/bin/sh\n" + script);
        fs::permissions(install() / name, fs::perms::owner_all);
    }
    void job(const std::string& text, const std::string& name = "Morvane.ps") const {
        testsupport::writeFile(jobs() / name, text);
    }
    std::vector<std::string> files(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string log() const { return testsupport::readFile(MorvaneA1::DebugLogPath()); }

    testsupport::TempEnv env;
    RecordingLauncher launcher;
};

// The whole assistant in-process: its hidden main form on a headless desktop with a
// virtual clock. start() runs the start-up; advance() lets the timers run.
class Program {
public:
    explicit Program(AssistantEnv& e, int twipsPerPixel = 15) : e_(e) {
        ui::HeadlessDesktop::Options o;
        o.echoUnattended = false;
        o.twipsPerPixel = twipsPerPixel;
        desk = std::make_shared<ui::HeadlessDesktop>(o);
        app = std::make_unique<ui::Application>("morvanea", "", desk);
        // What start-up would find: the converter and the joiner in the install folder.
        e.setReg("HKLM", Settings::kInstallDir, e.install().string());
    }
    ~Program() {
        form.reset();
        MorvaneA1::setLauncher(&e_.launcher);
    }

    // The start-up; the exit code when it ended the program.
    std::optional<int> start() {
        form = std::make_unique<MorvaneA1::Form1>();
        MorvaneA1::setLauncher(&e_.launcher);
        ended = ui::runGuarded([this] { ui::Load(*form); });
        return ended;
    }
    void advance(std::int64_t ms) {
        desk->advance(ms);
        if (desk->ended()) ended = desk->ended();
    }
    std::vector<std::string> prompts() const {
        std::vector<std::string> p;
        for (auto& m : desk->messageBoxes()) p.push_back(m.prompt);
        return p;
    }
    bool trayShown() const { return form && desk->trayState(form->tray).has_value(); }
    ui::Picture trayPicture() const { return desk->trayState(form->tray)->picture; }

    std::shared_ptr<ui::HeadlessDesktop> desk;
    std::unique_ptr<ui::Application> app;
    std::unique_ptr<MorvaneA1::Form1> form;
    std::optional<int> ended;

private:
    AssistantEnv& e_;
};

}  // namespace asst
