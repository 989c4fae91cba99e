// The spooler layer, Setup's printer modules and morvane-printui against a private CUPS
// server (scripts/cups-private.sh) with our backend. Root only: the server runs the
// backend as root, and only root may add printers to it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "common/printer2.h"
#include "common/printer_add1.h"
#include "common/registery1.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "private_cups.h"
#include "temp_env.h"
#include "ui/application.h"
#include "ui/headless.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;

namespace {

// Used as the model for every queue this suite creates, and checked for in SetUpTestSuite.
const std::string kPpd = "drv:///sample.drv/generic.ppd";

// Quotes s for sh. Each ' becomes '\'' (close the quote, add an escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Polls until the condition holds; the bound only keeps a broken test from hanging.
bool eventually(const std::function<bool()>& condition) {
    // 1200 polls 50 ms apart bound the wait at about 60 s, with one last check after the final
    // sleep.
    for (int i = 0; i < 1200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Merges stderr into the returned text and discards the exit status.
std::string run(const std::string& cmd) {
    std::string out;
    runCommand(cmd + " 2>&1", &out);
    return out;
}

// One private server per test program; every test starts with no queues.
class CupsSpooler : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A non-empty skip_ holds the reason, and every test then skips in SetUp.
        skip_ = testsupport::privateCupsUnavailable();
        if (!skip_.empty()) return;
        std::string tmpl = (fs::temp_directory_path() / "morvane-spool-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place. If it fails, the whole program aborts.
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        // cupsd's filters run as lp and must reach the spool below this folder.
        fs::permissions(dir_, fs::perms(0755));
        server_ = std::make_unique<testsupport::PrivateCups>(dir_ / "cups", MORVANE_BACKEND_PROGRAM);
        // The start result and the log are kept so that each test can report a failed start.
        started_ = server_->started();
        startLog_ = server_->log();
        // The server must offer kPpd in its model list, or every test is skipped.
        if (started_ && !has(run("CUPS_SERVER=" + shq(socket()) + " lpinfo -m"), kPpd))
            skip_ = "no generic PostScript PPD here";
    }

    static void TearDownTestSuite() {
        // The server is stopped before its folder is removed. The error_code form keeps a failed
        // removal from throwing.
        server_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        started_ = false;
    }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(started_) << startLog_;
        // Points this test's environment at the shared private server.
        env.set("CUPS_SERVER", socket());
        // The backend runs as root and writes into the test's folders.
        fs::permissions(env.root(), fs::perms(0755));
        fs::create_directories(fs::path(platform::windowsDir()) / "inf");
        // Both driver-list names get the same shipped file.
        for (auto name : {"ntprint.inf", "msprint.inf"})
            fs::copy_file(testsupport::sourceDir() / "data/windows/inf/ntprint.inf",
                          fs::path(platform::windowsDir()) / "inf" / name);
        std::istringstream in(queues());
        // The server is shared, so queues left by an earlier test are removed here. lpstat -e
        // gives one name per line.
        for (std::string q; std::getline(in, q);)
            if (!q.empty()) run("lpadmin -x " + shq(q));
        // The port's folder contains a blank, which exercises URI encoding.
        work = env.root() / "my work";
        fs::create_directories(work);
        port = (work / "Morvane.ps").string();
    }

    static std::string socket() { return server_->socket(); }

    // A queue made by hand, as an administrator would with lpadmin.
    static void lpadmin(const std::string& name, const std::string& uri) {
        std::string out;
        ASSERT_EQ(
            runCommand("lpadmin -p " + shq(name) + " -E -v " + shq(uri) + " -m " + kPpd + " 2>&1", &out), 0)
            << out;
    }

    // lpstat -v prints "device for NAME: URI" and a line end, as the tests compare.
    static std::string deviceOf(const std::string& name) { return run("lpstat -v " + shq(name)); }
    static std::string queues() {
        std::string out;
        // stderr is discarded, so a server with no queues yields "".
        runCommand("lpstat -e 2>/dev/null", &out);
        return out;
    }

    testsupport::TempEnv env;
    fs::path work;
    std::string port;

    // These static members hold one server and its state, shared by every test in the suite.
    static inline fs::path dir_;
    static inline std::unique_ptr<testsupport::PrivateCups> server_;
    static inline bool started_ = false;
    static inline std::string startLog_;
    static inline std::string skip_;
};

std::vector<std::string> names(const std::vector<platform::PortInfo>& ports) {
    std::vector<std::string> out;
    // Joins name, monitor and description so that a whole port row is compared at once.
    for (auto& p : ports) out.push_back(p.name + " | " + p.monitor + " | " + p.description);
    return out;
}

}  // namespace

TEST_F(CupsSpooler, PortsComeFromTheStoreAndFromTheQueues) {
    ASSERT_TRUE(platform::AddPortEx("", 1, "/w/one.ps", "Local Port"));
    ASSERT_TRUE(platform::AddPortEx("", 1, "/w/two words.ps", "Local Port"));
    lpadmin("ByHand", "morvane:/w/hand%20made/Morvane.ps");
    // The "Dup" queue's URI decodes to the already stored "/w/one.ps", and that port is listed
    // only once.
    lpadmin("Dup", "morvane:///w/one.ps");
    lpadmin("Network", "socket://127.0.0.1:9100");

    std::vector<platform::PortInfo> ports;
    ASSERT_TRUE(platform::EnumPorts("", 2, ports)) << platform::spoolerLastMessage();
    // Stored ports come first. A queue's morvane URI is decoded back to a file path, while another
    // scheme's URI stays as the name, with monitor "CUPS" and its scheme as the description.
    EXPECT_EQ(names(ports), (std::vector<std::string>{
                                "/w/one.ps | Local Port | Local Port",
                                "/w/two words.ps | Local Port | Local Port",
                                "/w/hand made/Morvane.ps | Local Port | Local Port",
                                "socket://127.0.0.1:9100 | CUPS | socket",
                            }));
    // Setup's port list is the same. A port only a queue knows counts for Setup's check
    // on Windows 9x, which lists the ports; the NT family reads the store alone.
    EXPECT_EQ(Printer2::ListPorts(""), 4);
    EXPECT_FALSE(Printer2::JobPortExists("/w/Hand Made"));
    // Setting OS makes Setup take the Windows 9x path, which also counts ports that only a queue
    // knows.
    env.set("OS", "Windows_95");
    EXPECT_TRUE(Printer2::JobPortExists("/w/Hand Made"));
}

TEST_F(CupsSpooler, CreatePrinterMakesTheQueueThatPrintsIntoThePort) {
    // The port must be in the store first, since CreatePrinter refuses ports nobody added.
    ASSERT_TRUE(platform::AddPortEx("", 1, port, "Local Port"));
    ASSERT_FALSE(Printer2::PrinterExists());
    ASSERT_TRUE(
        PrinterAdd1::CreatePrinter("Morvane", "Apple Color LW 12/660 PS", port, "", "Make a PDF file"))
        << platform::spoolerLastMessage();

    std::string encoded = platform::deviceUriForPort(port);
    EXPECT_TRUE(has(encoded, "my%20work")) << encoded;
    // The queue's device is the encoded URI, with the blank written as %20.
    EXPECT_EQ(deviceOf("Morvane"), "device for Morvane: " + encoded + "\n");
    EXPECT_TRUE(has(run("lpstat -p Morvane"), "enabled"));
    EXPECT_TRUE(has(run("lpstat -a Morvane"), "accepting requests"));
    std::string details = run("lpstat -l -p Morvane");
    EXPECT_TRUE(has(details, "Description: Make a PDF file")) << details;
    // Its filters keep the fonts of a document as fonts (the PDF keeps its text).
    std::string defaults = run("lpoptions -p Morvane");
    EXPECT_TRUE(has(defaults, "pdftops-renderer=pdftocairo")) << defaults;
    EXPECT_TRUE(Printer2::PrinterExists());

    std::vector<platform::PrinterInfo> printers;
    ASSERT_TRUE(platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers));
    ASSERT_EQ(printers.size(), 1u);
    // Enumeration decodes the device URI back to the port, and the queue is not shared.
    EXPECT_EQ(printers[0].portName, port);
    EXPECT_EQ(printers[0].comment, "Make a PDF file");
    EXPECT_EQ(printers[0].attributes & platform::PRINTER_ATTRIBUTE_SHARED, 0u);

    // A text file printed to it arrives as the job file through the backend.
    fs::path text = env.root() / "letter.txt";
    testsupport::writeFile(text, "Dear reader,\nthis is a letter.\n");
    std::string out = run("lp -d Morvane -t Letter " + shq(text.string()));
    ASSERT_TRUE(has(out, "request id is Morvane-")) << out;
    // (in the printing user's own folder beside the port)
    fs::path arrived = fs::path(port).parent_path() / "root" / "Morvane.ps";
    // The job is printed asynchronously. On timeout, the server's error log is shown.
    ASSERT_TRUE(eventually([&] { return fs::exists(arrived); })) << readFile(dir_ / "cups/log/error_log");
    std::string job = readFile(arrived);
    EXPECT_TRUE(job.starts_with("%!PS")) << job.substr(0, 200);
    // The title given with -t appears in the job's header.
    EXPECT_TRUE(has(job, "\n%%Title: (Letter)\n")) << job.substr(0, 1000);
    // Glyphs drawn as Type 3 procedures would carry no character codes.
    EXPECT_FALSE(has(job, "/FontType 3")) << job.substr(0, 1000);
}

TEST_F(CupsSpooler, RefusedPrinters) {
    ASSERT_TRUE(platform::AddPortEx("", 1, port, "Local Port"));
    // A queue that already exists, with another device.
    lpadmin("Morvane", "morvane:/elsewhere/Morvane.ps");
    struct Case {
        const char* name;
        std::string printer, driver, port;
        long error;
    } cases[] = {
        {"a printer of that name, in other letters", "MORVANE", "Apple LaserWriter", port,
         platform::ERROR_PRINTER_ALREADY_EXISTS},
        {"a port nobody added", "Fresh", "Apple LaserWriter", "/nowhere/Morvane.ps",
         platform::ERROR_UNKNOWN_PORT},
        {"a driver not in the list", "Fresh", "HP LaserJet 4", port, platform::ERROR_UNKNOWN_PRINTER_DRIVER},
        {"a name with a blank", "My Morvane", "Apple LaserWriter", port,
         platform::ERROR_INVALID_PRINTER_NAME},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(PrinterAdd1::CreatePrinter(c.printer, c.driver, c.port, "", "x")) << c.name;
        EXPECT_EQ(platform::spoolerLastError(), c.error) << c.name << ": " << platform::spoolerLastMessage();
    }
    // No refused case created a queue or changed the existing one.
    EXPECT_EQ(queues(), "Morvane\n");
    EXPECT_EQ(deviceOf("Morvane"), "device for Morvane: morvane:/elsewhere/Morvane.ps\n")
        << "the existing queue stays as it was";
}

TEST_F(CupsSpooler, PrinterExistsLooksForMorvaneInAnyName) {
    struct Case {
        const char* name;
        std::vector<std::string> queues;
        bool exists;
    } cases[] = {
        {"no printer", {}, false},
        {"another printer", {"Office"}, false},
        {"a copy", {"Office", "Morvane_Kopie_2"}, true},
        {"capitals inside a name", {"My-MORVANE-printer"}, true},
    };
    for (auto& c : cases) {
        // A socket device is enough, since only queue names matter here.
        for (auto& q : c.queues) lpadmin(q, "socket://127.0.0.1:9100");
        // A queue counts when its name contains the word in any letter case.
        EXPECT_EQ(Printer2::PrinterExists(), c.exists) << c.name;
        // Each case's queues are removed before the next case.
        for (auto& q : c.queues) run("lpadmin -x " + q);
    }
}

TEST_F(CupsSpooler, DeletePrinterRemovesTheQueue) {
    lpadmin("Morvane", "morvane:/w/Morvane.ps");
    platform::PrinterHandle h;
    ASSERT_TRUE(platform::OpenPrinter("morvane", h)) << platform::spoolerLastMessage();
    // Opening matches the name without letter case, and the handle carries the queue's own
    // spelling.
    EXPECT_EQ(h.name, "Morvane");
    ASSERT_TRUE(platform::DeletePrinter(h)) << platform::spoolerLastMessage();
    // Closing invalidates the handle.
    EXPECT_TRUE(platform::ClosePrinter(h));
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(queues(), "");
    EXPECT_FALSE(platform::OpenPrinter("Morvane", h));
    // A deleted queue is reported as an invalid printer name.
    EXPECT_EQ(platform::spoolerLastError(), platform::ERROR_INVALID_PRINTER_NAME);
}

TEST_F(CupsSpooler, PrintUiInstallsAndDeletesAsSetupAndTheRemovalAskIt) {
    // PATH starts with the build's bin folder, so the launched command line resolves to
    // morvane-printui there.
    env.set("PATH", testsupport::binDir().string() + ":/usr/sbin:/usr/bin:/bin");
    ASSERT_TRUE(platform::AddPortEx("", 1, port, "Local Port"));
    auto runLine = [&](const std::string& commandLine) {
        platform::StartOptions quiet;
        quiet.stderrPath = (env.root() / "printui.err").string();
        // Starts the command line as Setup would, waits up to 120000 ms and returns the exit code.
        // 999 remains if the code cannot be read.
        auto started = platform::StartProcess(commandLine, platform::vbMinimizedFocus, quiet);
        EXPECT_TRUE(started.ok()) << started.message;
        EXPECT_EQ(fs::path(started.program).filename(), "morvane-printui");
        auto h = platform::OpenProcess(started.pid);
        EXPECT_TRUE(platform::waitForExit(h, 120000));
        std::uint32_t code = 999;
        platform::GetExitCodeProcess(h, code);
        platform::CloseHandle(h);
        return code;
    };
    std::string inf = PrinterAdd1::PrinterFile();

    // Without administrator rights the server refuses, and nobody is asked for a password.
    std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                           (testsupport::binDir() / "morvane-printui").string() + " /if /f " + shq(inf) +
                           " /r " + shq(port) + " /m 'Apple LaserWriter' /b Morvane /z </dev/null";
    std::string out;
    // The server answers Forbidden, the program exits with 1, and no queue appears.
    EXPECT_EQ(runCommand(asNobody + " 2>&1", &out), 1) << out;
    EXPECT_TRUE(has(out, "Forbidden")) << out;
    EXPECT_EQ(queues(), "");

    EXPECT_EQ(runLine(PrinterAdd1::PrintUIInstallCommand(inf, "Morvane", "Apple LaserWriter", port)), 0u);
    EXPECT_EQ(deviceOf("Morvane"), "device for Morvane: " + platform::deviceUriForPort(port) + "\n");
    EXPECT_TRUE(has(run("lpstat -p Morvane"), "enabled"));
    // A second install of the same name exits with 1.
    EXPECT_EQ(runLine(PrinterAdd1::PrintUIInstallCommand(inf, "Morvane", "Apple LaserWriter", port)), 1u)
        << "an existing printer is not changed";

    EXPECT_EQ(runLine(PrinterAdd1::PrintUIDeleteCommand("Morvane")), 0u);
    EXPECT_EQ(queues(), "");
    // Deleting a queue that is gone exits with 1.
    EXPECT_EQ(runLine(PrinterAdd1::PrintUIDeleteCommand("Morvane")), 1u);
}

TEST_F(CupsSpooler, InstallPrinterTakesTheWayOfTheWindowsVersion) {
    // The message table is filled for language 2 before msg() is read.
    Texte1::language = 2;
    Texte1::FillMessageTable();
    const std::string withPrintUi = testsupport::binDir().string() + ":/usr/sbin:/usr/bin:/bin";
    struct Case {
        const char* name;
        // The OS variable together with CurrentBuildNumber selects the installation path.
        std::optional<std::string> os;
        std::string build, path, driver;
        bool portAdded;
        bool result;
        std::string description;  // what the queue shows: the comment, however it was made
        int boxes;                // message 68 shown
    } cases[] = {
        {"Windows 2000 and later: the printer installation", std::nullopt, "2195", withPrintUi,
         "Apple LaserWriter", true, true, "Description: Make a PDF file", 0},
        {"NT 4.0: directly, never through printui", "Windows_NT", "1381", "/usr/sbin:/usr/bin:/bin",
         "Apple LaserWriter", true, true, "Description: Make a PDF file", 0},
        {"Windows 98: directly", "Windows_98", "", "/usr/sbin:/usr/bin:/bin", "Apple Color LW 12/660 PS",
         true, true, "Description: Make a PDF file", 0},
        {"the installation fails: message 68, then no one can answer", std::nullopt, "2600", withPrintUi,
         "Apple LaserWriter", false, false, "", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("OS", c.os);
        env.set("PATH", c.path);
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                               "CurrentBuildNumber", c.build));
        // The ports are cleared for every case, so portAdded alone decides whether the port
        // exists.
        Registery1::DeleteRegKeyWithValues("HKLM", platform::kPortsKey);
        if (c.portAdded) {
            ASSERT_TRUE(platform::AddPortEx("", 1, port, "Local Port"));
        }

        ui::HeadlessDesktop::Options quiet;
        // The headless desktop records message boxes instead of showing them.
        quiet.echoUnattended = false;
        auto desk = std::make_shared<ui::HeadlessDesktop>(quiet);
        ui::Application app("morvane-setup", "", desk);
        // Starts opposite to the expected value, so the check fails if the lambda never runs.
        bool result = !c.result;
        int code = app.run(
            [&] { result = PrinterAdd1::InstallPrinter("Morvane", c.driver, port, "", Texte1::msg(67)); });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(result, c.result);
        // ASSERT guards the [0] below.
        ASSERT_EQ(desk->messageBoxes().size(), static_cast<std::size_t>(c.boxes));
        if (c.boxes) {
            EXPECT_EQ(desk->messageBoxes()[0].prompt, Texte1::msg(68));
        }
        if (c.result) {
            EXPECT_TRUE(has(run("lpstat -l -p Morvane"), c.description)) << run("lpstat -l -p Morvane");
            // The queue is removed so the next case starts without one.
            run("lpadmin -x Morvane");
        } else {
            // A failed installation leaves no queue behind.
            EXPECT_EQ(queues(), "");
        }
    }
}
