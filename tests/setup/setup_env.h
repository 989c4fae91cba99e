#pragma once
// A private world for one Setup test: a source folder laid out as a build tree (programs
// in bin/, instruction files and the driver list in share/morvane/, the CUPS backend in
// lib/cups/backend/), a program-files folder, the system's XDG folders and the CUPS
// backend folder inside the test's root, no print server, and Setup's state as at start.
// The drive searches look only below the test's root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/find_file1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "setup/m_setup1.h"
#include "temp_env.h"
#include "ui/application.h"
#include "ui/headless.h"

namespace setuptest {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

inline const std::vector<std::string>& sourcePrograms() {
    static const std::vector<std::string> p = {"morvane",  "morvanea",        "mvjoin",        "mvmailer",
                                               "gswin32c", "morvane-printui", "morvane-setup", "morvane-reg"};
    return p;
}

inline void writeProgram(const fs::path& p, const std::string& body = "exit 0\n") {
    writeFile(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms(0755));
}

struct SetupEnv {
    testsupport::TempEnv env;
    fs::path src = env.root() / "src";
    fs::path bin = src / "bin";
    fs::path share = src / "share/morvane";
    fs::path programFiles = env.root() / "opt";
    fs::path xdgData = env.root() / "usr/share";
    fs::path xdgConfig = env.root() / "etc/xdg";
    fs::path serverBin = env.root() / "cups";
    fs::path desktop = env.root() / "home/Desktop";
    fs::path linkDir = env.root() / "usr/local/bin";

    explicit SetupEnv(int language = 2) {
        env.set("MORVANE_SETUP_SOURCE", bin.string());
        env.set("programfiles", programFiles.string());
        env.set("XDG_DATA_DIRS", xdgData.string());
        env.set("XDG_CONFIG_DIRS", xdgConfig.string());
        env.set("MORVANE_CUPS_SERVERBIN", serverBin.string());
        env.set("CUPS_SERVER", (env.root() / "no-server.sock").string());
        env.set("XDG_RUNTIME_DIR", (env.root() / "run").string());
        env.set("MORVANE_LINK_DIR", linkDir.string());
        // Never the machine's own service folder, even where systemd runs.
        env.set("MORVANE_SYSTEMD_UNIT_DIR", (env.root() / "etc/systemd/system").string());
        for (const char* v : {"MorvaneWorkingDir", "MorvaneOutputDir", "MORVANE_WINVER", "MORVANE_WINDIR",
                              "windir", "MORVANE_UI_SCRIPT", "MORVANE_UI_JOURNAL"})
            env.set(v, std::nullopt);
        for (const fs::path& p : {bin, share, programFiles, xdgData, xdgConfig, serverBin / "backend",
                                  desktop, env.root() / "run"})
            fs::create_directories(p);
        fs::permissions(env.root() / "run", fs::perms::owner_all);
        for (const auto& p : sourcePrograms()) writeProgram(bin / p, "# " + p + "\nexit 0\n");
        for (const char* m : {"Morvaned.pdf", "Morvanee.pdf", "Morvanei.pdf", "Morvanenl.pdf"})
            writeFile(share / m, std::string("%PDF-1.4 manual ") + m + "\n");
        for (const auto& e : fs::directory_iterator(testsupport::sourceDir() / "data/instructions"))
            fs::copy_file(e.path(), share / e.path().filename());
        for (const char* list : {"ntprint.inf", "msprint.inf"})
            writeFile(share / "windows/inf" / list,
                      readFile(testsupport::sourceDir() / "data/windows/inf/ntprint.inf"));
        writeProgram(src / "lib/cups/backend/morvane", "# the backend\nexit 0\n");
        for (const char* icon : {"16x16/apps/morvane.png", "48x48/apps/morvane.png", "scalable/apps/morvane.svg"})
            writeFile(src / "share/icons/hicolor" / icon, std::string("icon ") + icon);

        mSetup1::resetState();
        // Whoever runs the tests and wherever: the machine is taken as Setup's to change.
        mSetup1::installChecks() = {[] { return true; }, [] { return true; }};
        auto below = env.root().string();
        mSetup1::fileSearch().onDrives = [below](const std::string& name) {
            return FindFile1::SearchDriveForFile(below, name);
        };
        mSetup1::fileSearch().inTree = [below](const std::string&, const std::string& name) {
            return FindFile1::SearchDriveForFile(below, name);
        };
        Texte1::language = language;
        Texte1::FillMessageTable();
        Texte1::SetManualLetter();
        installDir = (programFiles / "morvane").string();
        workingDir = mSetup1::ForAllUsers() ? (env.machineDir() / "jobs").string() : installDir;
        mSetup1::state.installDir = installDir;
        mSetup1::state.workingDir = workingDir;
        mSetup1::state.outputDir = "Desktop";
    }
    ~SetupEnv() {
        mSetup1::resetState();
        // Out of the folders that are about to go.
        std::error_code ec;
        fs::current_path("/", ec);
    }

    std::string installDir;
    std::string workingDir;

    // A Ghostscript registered as its installers did, with its console program on disk.
    fs::path registerGhostscript(const std::string& key = Settings::kAfplGhostscriptKey,
                                 const std::string& version = "8.00") {
        fs::path dir = env.root() / ("gs/gs" + version + "/bin");
        writeProgram(dir / "gswin32c");
        Registery1::WriteRegString("HKLM", key + "\\" + version, Settings::kGsDll,
                                   (dir / "gsdll32.dll").string());
        return dir / "gswin32c.exe";
    }

    static std::string reg(const std::string& hive, const std::string& key, const std::string& value) {
        return Registery1::ReadRegString(hive, key, value);
    }
    static bool keyExists(const std::string& hive, const std::string& key) {
        return reg(hive, key, "") != Registery1::kKeyNotFound;
    }
    static std::vector<std::string> files(const fs::path& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs fn as a program on a headless desktop with the command line; gives the exit code
// (0 when it ran out of things to do).
inline int runProgram(const std::shared_ptr<ui::HeadlessDesktop>& desk, const std::string& commandLine,
                      const std::function<void()>& fn) {
    ui::Application app("morvane-setup", commandLine, desk);
    return app.run(fn);
}

inline std::shared_ptr<ui::HeadlessDesktop> quietDesktop() {
    ui::HeadlessDesktop::Options o;
    o.echoUnattended = false;
    return std::make_shared<ui::HeadlessDesktop>(o);
}

// A program run whose windows can still be looked at and acted on afterwards: the
// application stays attached until the session goes.
struct Session {
    std::shared_ptr<ui::HeadlessDesktop> desk = quietDesktop();
    std::unique_ptr<ui::Application> app;
    int run(const std::string& commandLine, const std::function<void()>& fn) {
        app = std::make_unique<ui::Application>("morvane-setup", commandLine, desk);
        return app->run(fn);
    }
};

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::string journal(const ui::HeadlessDesktop& desk) {
    std::string all;
    for (const auto& l : desk.journal()) all += l + "\n";
    return all;
}

}  // namespace setuptest
