// The built programs as an administrator's script runs them: `morvane-setup setup /S`
// against a private CUPS server and `morvane-uninstall /S` afterwards, with nothing left
// in the system's places but what the manual lists; and the runs that must stop before
// they change anything (no display, CUPS stopped, not root), each with its message.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "e2e_support.h"
#include "private_cups.h"
#include "setup/desktop_integration.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::writeFile;

namespace {

using setupe2e::has;
using setupe2e::processesOf;
using setupe2e::run;
using setupe2e::shq;
using setupe2e::waitFor;

// Everything below the folder, folders too, as relative paths.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        all.push_back(fs::relative(it->path(), dir).string());
    std::sort(all.begin(), all.end());
    return all;
}

std::string missingProgram() {
    for (const char* p : {"morvane-setup", "morvane-uninstall", "morvane", "morvanea", "gswin32c",
                          "morvane-printui", "morvane-reg"})
        if (!fs::exists(testsupport::binDir() / p))
            return std::string(p) + " is not built (" + (testsupport::binDir() / p).string() + ")";
    return "";
}

// A private machine: the system's places (program files, XDG data and config, the link
// folder) inside the test's root, as they exist on a Debian system before Setup.
struct World {
    testsupport::TempEnv env;
    fs::path root = env.root();
    std::string installDir = (root / "opt/morvane").string();
    World() {
        fs::permissions(root, fs::perms(0755));
        for (const char* d :
             {"opt", "usr/share", "usr/local/bin", "etc/xdg", "etc/systemd/system", "run", "home/Desktop",
              "cupsbin/backend"})
            fs::create_directories(root / d);
        env.set("programfiles", (root / "opt").string());
        env.set("XDG_DATA_DIRS", (root / "usr/share").string());
        env.set("XDG_CONFIG_DIRS", (root / "etc/xdg").string());
        env.set("XDG_RUNTIME_DIR", (root / "run").string());
        env.set("MORVANE_LINK_DIR", (root / "usr/local/bin").string());
        env.set("MORVANE_SYSTEMD_UNIT_DIR", (root / "etc/systemd/system").string());
        env.set("MORVANE_CUPS_SERVERBIN", (root / "cupsbin").string());
        env.set("CUPS_SERVER", (root / "no-cups.sock").string());
        for (const char* v : {"MORVANE_SETUP_SOURCE", "MORVANE_WINDIR", "MorvaneWorkingDir", "MorvaneOutputDir",
                              "MORVANE_GS", "DISPLAY", "WAYLAND_DISPLAY", "MORVANE_UI", "MORVANE_UI_SCRIPT",
                              "MORVANE_UI_JOURNAL", "MORVANE_UI_CLOCK"})
            env.set(v, std::nullopt);
        before = systemPlaces();
    }
    std::vector<std::string> systemPlaces() const {
        std::vector<std::string> all;
        for (const char* d : {"opt", "usr", "etc", "cupsbin"})
            for (const auto& f : tree(root / d)) all.push_back(std::string(d) + "/" + f);
        return all;
    }
    std::vector<std::string> before;
    // The system's places hold exactly what they held before Setup.
    std::string leftInSystemPlaces() const {
        std::string left;
        for (const auto& f : systemPlaces())
            if (std::find(before.begin(), before.end(), f) == before.end()) left += f + "\n";
        if (Registery1::ReadRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir) !=
            Registery1::kKeyNotFound)
            left += "HKLM InstallDir\n";
        return left;
    }
    // Runs a built program (through `timeout`, so that a run that never ends fails).
    int start(const std::string& commandLine, std::string* out, const std::string& as = "") {
        std::string prefix = as.empty() ? "" : "setpriv --reuid=" + as + " --regid=nogroup --clear-groups ";
        return runCommand("timeout 120 " + prefix + commandLine + " 2>&1", out);
    }
    std::string program(const char* name) const { return shq((testsupport::binDir() / name).string()); }
};

TEST(SilentSetup, InstallsAWorkingPrinterAndTheRemovalLeavesOnlyWhatTheManualLists) {
    if (std::string why = testsupport::privateCupsUnavailable(); !why.empty()) GTEST_SKIP() << why;
    if (std::string why = missingProgram(); !why.empty()) GTEST_SKIP() << why;
    World w;
    testsupport::PrivateCups server(w.root / "cups", MORVANE_BACKEND_PROGRAM);
    ASSERT_TRUE(server.started()) << server.log();
    if (!has(run("CUPS_SERVER=" + shq(server.socket()) + " lpinfo -m"), "drv:///sample.drv/generic.ppd"))
        GTEST_SKIP() << "no generic PostScript PPD here";
    fs::remove(server.serverBin() / "backend/morvane");
    w.env.set("CUPS_SERVER", server.socket());
    w.env.set("MORVANE_CUPS_SERVERBIN", server.serverBin().string());
    const std::string jobs = (w.env.machineDir() / "jobs").string();
    const std::string assistant = w.installDir + "/morvanea";

    std::string out;
    ASSERT_EQ(w.start(w.program("morvane-setup") + " setup /S", &out), 0) << out;
    for (const char* line : {"Copying the programs into ", "Making the printer \"Morvane\"",
                             "Checking that the printer accepts jobs", "Setup successful."})
        EXPECT_TRUE(has(out, line)) << line << "\n" << out;

    // The queue works and says what it is for.
    std::string queue = run("lpstat -l -p Morvane; lpstat -a Morvane; lpstat -v Morvane");
    EXPECT_TRUE(has(queue, "Description: Make a PDF file")) << queue;
    EXPECT_TRUE(has(queue, "Morvane accepting requests")) << queue;
    EXPECT_TRUE(has(queue, "morvane:" + jobs + "/Morvane.ps")) << queue;
    EXPECT_EQ(fs::status(server.serverBin() / "backend/morvane").permissions() & fs::perms::all, fs::perms(0700));
    // The programs on the PATH, the administrator's tool among them.
    for (const char* p : {"morvane", "morvanea", "mvjoin", "mvmailer", "morvane-reg", "morvane-uninstall"})
        EXPECT_EQ(fs::read_symlink(w.root / "usr/local/bin" / p).string(), w.installDir + "/" + p) << p;
    EXPECT_TRUE(has(readFile(DesktopIntegration::AutostartEntryPath(true)), "Icon=morvane"));
    EXPECT_TRUE(has(readFile(DesktopIntegration::ConverterEntryPath(true)), "Categories="));
    if (fs::exists(testsupport::binDir() / "../share/icons/hicolor/scalable/apps/morvane.svg")) {
        EXPECT_TRUE(fs::exists(w.root / "usr/share/icons/hicolor/scalable/apps/morvane.svg"));
    }
    // The services for a print server without desktops, and the printer's policy.
    EXPECT_TRUE(fs::exists(w.root / "etc/systemd/system/morvanea@.service"));
    EXPECT_TRUE(fs::exists(w.root / "etc/systemd/system/morvanea@.path"));
    EXPECT_TRUE(has(readFile(server.confDir() / "cupsd.conf"), "<Policy morvane>"));
    std::vector<int> assistants = processesOf(assistant);

    // A PDF of a user's stays on the desktop whatever the removal does.
    writeFile(w.root / "home/Desktop/Letter.pdf", "%PDF-1.4 the user's\n");
    ASSERT_EQ(w.start(shq(w.root.string() + "/usr/local/bin/morvane-uninstall") + " /S", &out), 0) << out;
    EXPECT_TRUE(has(out, "Morvane was succesfully removed")) << out;
    if (!assistants.empty()) {
        bool ended = waitFor([&] { return processesOf(assistant).empty(); }, 20);
        for (int pid : processesOf(assistant))
            if (std::find(assistants.begin(), assistants.end(), pid) != assistants.end()) ::kill(pid, SIGKILL);
        EXPECT_TRUE(ended) << "the assistant did not end on the quit request";
    }

    EXPECT_EQ(run("lpstat -e"), "");
    EXPECT_EQ(w.leftInSystemPlaces(), "");
    EXPECT_FALSE(has(readFile(server.confDir() / "cupsd.conf"), "<Policy morvane>"));
    EXPECT_FALSE(fs::exists(server.serverBin() / "backend/morvane"));
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kRunKey, Settings::kRunValue), "");
    EXPECT_EQ(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), "");
    // What stays: the working folder and the user's PDF.
    EXPECT_TRUE(fs::is_directory(jobs));
    EXPECT_EQ(readFile(w.root / "home/Desktop/Letter.pdf"), "%PDF-1.4 the user's\n");
}

TEST(SilentSetup, StopsBeforeChangingAnythingAndSaysWhy) {
    if (std::string why = missingProgram(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* name;
        const char* program;
        const char* arguments;
        const char* as;      // "" root
        const char* script;  // a desktop script: a window that someone uses
        int exitCode;
        const char* says;
    } cases[] = {
        {"no display, install", "morvane-setup", " setup", "", "", 1, "There is no display for Setup's windows"},
        {"no display, removal", "morvane-uninstall", "", "", "", 1, "morvane-uninstall /S"},
        {"CUPS stopped", "morvane-setup", " setup /S", "", "", 1, "CUPS is not running"},
        {"not root, silent", "morvane-setup", " setup /S", "nobody", "", 1, "sudo morvane-setup setup"},
        {"not root, window", "morvane-setup", " setup", "nobody", "click Form1.Command7\n", 1,
         "sudo morvane-setup setup"},
        {"a mistyped switch", "morvane-setup", " setup /X", "", "", 2, "/X"},
    };
    for (const Case& c : cases) {
        if (*c.as && ::geteuid() != 0) continue;  // only root can be somebody else
        World w;
        if (*c.script) {
            writeFile(w.root / "script", c.script);
            w.env.set("MORVANE_UI", "headless");
            w.env.set("MORVANE_UI_SCRIPT", (w.root / "script").string());
        }
        std::string out;
        EXPECT_EQ(w.start(w.program(c.program) + c.arguments, &out, c.as), c.exitCode) << c.name << "\n" << out;
        EXPECT_TRUE(has(out, c.says)) << c.name << "\n" << out;
        EXPECT_EQ(w.leftInSystemPlaces(), "") << c.name;
    }
}

}  // namespace
