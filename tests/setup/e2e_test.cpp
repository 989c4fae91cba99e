// The built programs end to end, as root on a private CUPS server, driven by desktop
// scripts: morvane-setup installs into a private root, a text file printed to "Morvane"
// becomes a PDF on the (sandboxed) desktop, morvane-uninstall removes the suite, and
// only what is meant to stay is left.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "platform/process.h"
#include "setup/desktop_integration.h"
#include "e2e_support.h"
#include "private_cups.h"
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

// Collects a directory's entry names in sorted order so tests can compare them with fixed lists or
// count them. A missing or unreadable directory yields an empty list, because the error code
// absorbs the failure instead of throwing.
std::vector<std::string> files(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns why this test cannot run here, or an empty string when it can. It checks, in order, for
// a private CUPS server, gs and lp on the path, and each built program in the bin directory, and
// it reports the first thing that is missing.
std::string whyNot() {
    if (std::string why = testsupport::privateCupsUnavailable(); !why.empty()) return why;
    // run also captures stderr, and "command -v" prints nothing for an unknown command, so empty
    // output means gs is not on the path.
    if (run("command -v gs").empty()) return "no Ghostscript (gs)";
    if (run("command -v lp").empty()) return "no lp";
    for (const char* p : {"morvane-setup", "morvane", "morvanea", "gswin32c", "morvane-printui"})
        if (!fs::exists(testsupport::binDir() / p))
            return std::string(p) + " is not built (" + (testsupport::binDir() / p).string() + ")";
    return "";
}

TEST(SetupEndToEnd, InstallPrintAndRemove) {
    if (std::string why = whyNot(); !why.empty()) GTEST_SKIP() << why;

    testsupport::TempEnv env;
    // The private root gets mode 0755, which lets every user read and traverse it, not only its
    // owner.
    fs::permissions(env.root(), fs::perms(0755));
    fs::path root = env.root();
    testsupport::PrivateCups server(root / "cups", MORVANE_BACKEND_PROGRAM);
    ASSERT_TRUE(server.started()) << server.log();
    // The printer is made from the sample driver's generic PostScript PPD. If lpinfo -m does not
    // list that model, the test is skipped rather than failed.
    if (!has(run("CUPS_SERVER=" + shq(server.socket()) + " lpinfo -m"), "drv:///sample.drv/generic.ppd"))
        GTEST_SKIP() << "no generic PostScript PPD here";
    // Setup brings the backend itself.
    fs::remove(server.serverBin() / "backend/morvane");

    // The desktop folder is where the converted PDF is expected to appear later.
    fs::path desktop = root / "home/Desktop";
    fs::create_directories(desktop);
    fs::create_directories(root / "run");
    // From here on, each place Setup reads or writes is pointed into the private root: the CUPS
    // server and its backend folder, the program folder, the XDG data, config and runtime folders,
    // and the link and systemd unit folders.
    env.set("CUPS_SERVER", server.socket());
    env.set("MORVANE_CUPS_SERVERBIN", server.serverBin().string());
    env.set("programfiles", (root / "opt").string());
    env.set("XDG_DATA_DIRS", (root / "usr/share").string());
    env.set("XDG_CONFIG_DIRS", (root / "etc/xdg").string());
    env.set("XDG_RUNTIME_DIR", (root / "run").string());
    env.set("MORVANE_LINK_DIR", (root / "usr/local/bin").string());
    env.set("MORVANE_SYSTEMD_UNIT_DIR", (root / "etc/systemd/system").string());
    // Headless mode, together with the UI script and journal set below, lets the test click
    // buttons and read back what was shown without a display.
    env.set("MORVANE_UI", "headless");
    env.set("MORVANE_UI_CLOCK", std::nullopt);
    // These are unset so the host's values cannot change where Setup takes its files, which
    // folders it uses, or which display it opens.
    for (const char* v : {"MORVANE_SETUP_SOURCE", "MORVANE_WINDIR", "MorvaneWorkingDir", "MorvaneOutputDir",
                          "MORVANE_GS", "DISPLAY", "WAYLAND_DISPLAY"})
        env.set(v, std::nullopt);
    const std::string installDir = (root / "opt/morvane").string();
    const std::string assistant = installDir + "/morvanea";
    // This jobs folder under the machine directory is the working folder that Setup registers and
    // that the printer's port points into.
    const std::string jobs = (env.machineDir() / "jobs").string();

    // ---- install: the Setup button of the start view, then the final box's OK.
    writeFile(root / "setup.script", "click Form1.Command7\nanswer ok\n");
    // The script names the control to click and the answer to give. The journal records what the
    // UI showed, and the test later searches it for the success message.
    env.set("MORVANE_UI_SCRIPT", (root / "setup.script").string());
    env.set("MORVANE_UI_JOURNAL", (root / "setup.journal").string());
    // Setup's combined output goes to a file so that it can be printed next to the journal if the
    // exit code is not 0.
    int code = runCommand(shq((testsupport::binDir() / "morvane-setup").string()) + " setup >" +
                          shq((root / "setup.out").string()) + " 2>&1");
    ASSERT_EQ(code, 0) << readFile(root / "setup.out") << readFile(root / "setup.journal");
    EXPECT_TRUE(has(readFile(root / "setup.journal"), "Setup successful."))
        << readFile(root / "setup.journal");

    for (const char* f :
         {"morvane", "morvanea", "gswin32c", "morvane-uninstall", "morvane-printui", "mvmailer"})
        EXPECT_TRUE(fs::exists(installDir + "/" + f)) << f;
    // The manuals go along where the build made them.
    for (const char* m : {"Morvaned.pdf", "Morvanee.pdf", "Morvanei.pdf", "Morvanenl.pdf"}) {
        // A manual is expected in the install folder only when the build put it under
        // share/morvane.
        if (fs::exists(testsupport::binDir() / "../share/morvane" / m)) {
            EXPECT_TRUE(fs::exists(installDir + "/" + m)) << m;
        }
    }
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir), installDir);
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kSuiteKey, Settings::kWorkingDir), jobs);
    EXPECT_TRUE(fs::exists(DesktopIntegration::AutostartEntryPath(true)));
    EXPECT_TRUE(fs::exists(DesktopIntegration::ConverterEntryPath(true)));
    // The start menu folder must hold exactly three entries.
    EXPECT_EQ(files(root / "usr/share/applications/Morvane").size(), 3u);
    // Masking with perms::all drops the file-type bits, so only the mode is compared; the backend
    // must be 0700.
    EXPECT_EQ(fs::status(server.serverBin() / "backend/morvane").permissions() & fs::perms::all,
              fs::perms(0700));
    // The printer's device URI must name the morvane backend and the Morvane.ps file in the jobs
    // folder.
    EXPECT_TRUE(has(run("lpstat -v Morvane"), "morvane:" + jobs + "/Morvane.ps"));

    // Root without a desktop user behind sudo gets no assistant from Setup (root's own
    // would serve nobody but root); the autostart entry starts it at logon, as here.
    EXPECT_TRUE(processesOf(assistant).empty());
    // The command is taken from the autostart entry's Exec= line. If several such lines exist, the
    // last one wins.
    std::string exec;
    std::istringstream entry(readFile(DesktopIntegration::AutostartEntryPath(true)));
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with("Exec=")) exec = line.substr(5);
    ASSERT_FALSE(exec.empty());
    // Clearing the script and journal keeps the assistant from replaying Setup's clicks.
    env.set("MORVANE_UI_SCRIPT", std::nullopt);
    env.set("MORVANE_UI_JOURNAL", std::nullopt);
    // This starts the assistant the way a logon would start it from the autostart entry.
    ASSERT_TRUE(platform::StartProcess(exec, platform::vbNormalFocus).ok()) << exec;
    // waitFor polls every 100 ms for up to 20 seconds.
    ASSERT_TRUE(waitFor([&] { return !processesOf(assistant).empty(); }, 20))
        << "the assistant did not start";
    // The test remembers these PIDs so that at the end it kills only assistants it started itself.
    std::vector<int> assistants = processesOf(assistant);

    // ---- print a text file to "Morvane": the PDF appears on the desktop.
    writeFile(root / "letter.txt", "Hello from the Setup test\n");
    // lp prints a line with "request id" only when it has queued the job.
    std::string lp = run("lp -d Morvane -t 'Brief Test' " + shq((root / "letter.txt").string()));
    ASSERT_TRUE(has(lp, "request id")) << lp;
    fs::path pdf;
    // The PDF gets up to 120 seconds to appear. A hidden file or a name shorter than ".pdf" is
    // skipped. The file counts only once pdfinfo can report its page count, so a PDF that is still
    // being written is not taken.
    bool made = waitFor(
        [&] {
            // When several PDFs are present, the last name in sorted order wins.
            for (const auto& name : files(desktop))
                if (name.size() > 4 && name[0] != '.' && name.substr(name.size() - 4) == ".pdf") pdf = desktop / name;
            return !pdf.empty() && run("pdfinfo " + shq(pdf.string())).find("Pages:") != std::string::npos;
        },
        120);
    // On failure, the message reports how many files are on the desktop and in root's jobs
    // subfolder, along with the print queue and the printer's state.
    ASSERT_TRUE(made) << "no PDF on the desktop; desktop: " << files(desktop).size()
                      << " files; jobs: " << files(fs::path(jobs) / "root").size() << "; "
                      << run("lpstat -W all -o; lpstat -l -p Morvane");
    // Named after the job's title, which the PDF carries (the text filter's fonts have no
    // text mapping, so the words themselves cannot be read back).
    EXPECT_EQ(pdf.filename(), "Brief Test.pdf");
    // The exact column padding of pdfinfo's Title label is part of the match.
    EXPECT_TRUE(has(run("pdfinfo " + shq(pdf.string())), "Title:           Brief Test\n"));

    // ---- remove: answer Yes; the assistant ends on the quit request.
    writeFile(root / "uninstall.script", "answer yes\n");
    env.set("MORVANE_UI_SCRIPT", (root / "uninstall.script").string());
    env.set("MORVANE_UI_JOURNAL", (root / "uninstall.journal").string());
    // The uninstaller is run from the install folder, as the copy that Setup placed there.
    code = runCommand(shq(installDir + "/morvane-uninstall") + " >" + shq((root / "uninstall.out").string()) +
                      " 2>&1");
    EXPECT_EQ(code, 0) << readFile(root / "uninstall.out");
    EXPECT_TRUE(has(readFile(root / "uninstall.journal"), "Morvane was succesfully removed"));
    // The assistant gets 20 seconds to exit on the quit request.
    bool ended = waitFor([&] { return processesOf(assistant).empty(); }, 20);
    // Any assistant from this test that is still running is killed, so it cannot outlive the test.
    // PIDs not in the remembered list are left alone.
    for (int pid : processesOf(assistant))
        if (std::find(assistants.begin(), assistants.end(), pid) != assistants.end()) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the assistant did not end on the quit request";
    // Printer removal can lag behind the uninstaller, so lpstat -e is polled for up to 30 seconds
    // until the printer is gone.
    EXPECT_TRUE(waitFor([] { return run("lpstat -e").find("Morvane") == std::string::npos; }, 30))
        << run("lpstat -e");

    // Gone.
    EXPECT_FALSE(fs::exists(installDir));
    EXPECT_FALSE(fs::exists(root / "usr/share/applications/Morvane"));
    EXPECT_FALSE(fs::exists(DesktopIntegration::AutostartEntryPath(true)));
    EXPECT_FALSE(fs::exists(DesktopIntegration::ConverterEntryPath(true)));
    EXPECT_FALSE(fs::exists(DesktopIntegration::MimePackagePath(true)));
    // After removal, each of the suite's HKLM keys must read as kKeyNotFound.
    for (const char* key : {Settings::kSuiteKey, Settings::kMakerKey, Settings::kUninstallKey})
        EXPECT_EQ(Registery1::ReadRegString("HKLM", key, ""), Registery1::kKeyNotFound) << key;
    // The file-type keys for .ps and .prn, and the Morvane class key, must also be gone.
    for (const char* key : {".ps", ".prn", "Morvane"})
        EXPECT_EQ(Registery1::ReadRegString("HKCR", key, ""), Registery1::kKeyNotFound) << key;
    // The autostart value must be empty.
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kRunKey, Settings::kRunValue), "");
    // The port named after the jobs folder must no longer be listed.
    EXPECT_FALSE(has(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), jobs + "/Morvane.ps"));
    EXPECT_FALSE(fs::exists(server.serverBin() / "backend/morvane"));
    // Stays: the working folder and the user's PDF.
    EXPECT_TRUE(fs::is_directory(jobs));
    EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace
