// The installation's printer steps and the removal against a private CUPS server
// (scripts/cups-private.sh). Root only: the server runs the backend as root, and only
// root may add printers to it.

#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "private_cups.h"
#include "program.h"

namespace setuptest {
namespace {

using namespace mSetup1;

std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string run(const std::string& cmd) {
    std::string out;
    testsupport::runCommand(cmd + " 2>&1", &out);
    return out;
}

// Polls until the condition holds; the bound only keeps a broken test from hanging.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// The queue's default that CUPS hands to its PDF-to-PostScript filter.
const char* const kFontKeeping = "pdftops-renderer=pdftocairo";

class SetupCups : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_ = testsupport::privateCupsUnavailable();
        if (!skip_.empty()) return;
        std::string tmpl = (fs::temp_directory_path() / "morvane-setup-cups-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        // cupsd's filters run as lp and must reach the spool below this folder.
        fs::permissions(dir_, fs::perms(0755));
        server_ = std::make_unique<testsupport::PrivateCups>(dir_ / "cups", MORVANE_BACKEND_PROGRAM);
        started_ = server_->started();
        startLog_ = server_->log();
        if (started_ &&
            !has(run("CUPS_SERVER=" + shq(socket()) + " lpinfo -m"), "drv:///sample.drv/generic.ppd"))
            skip_ = "no generic PostScript PPD here";
    }
    static void TearDownTestSuite() {
        server_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        started_ = false;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(started_) << startLog_;
    }

    // Points the test's world at the private server: its socket, its backend folder, and
    // the built printer installation on PATH.
    static void usePrivateServer(SetupEnv& e) {
        e.env.set("CUPS_SERVER", socket());
        e.env.set("MORVANE_CUPS_SERVERBIN", (dir_ / "cups/serverbin").string());
        e.env.set("PATH", testsupport::binDir().string() + ":" + std::getenv("PATH"));
        // The backend runs as root and writes into the test's folders.
        fs::permissions(e.env.root(), fs::perms(0755));
        for (const auto& q : queues()) run("lpadmin -x " + shq(q));
        // A removal in an earlier test takes the backend with it.
        fs::path backend = dir_ / "cups/serverbin/backend/morvane";
        if (!fs::exists(backend)) {
            fs::copy_file(MORVANE_BACKEND_PROGRAM, backend);
            fs::permissions(backend, fs::perms(0700));
        }
    }
    static std::vector<std::string> queues() {
        std::vector<std::string> names;
        std::string out;
        testsupport::runCommand("lpstat -e 2>/dev/null", &out);
        std::istringstream in(out);
        for (std::string q; std::getline(in, q);)
            if (!q.empty()) names.push_back(q);
        return names;
    }

    static std::string socket() { return server_->socket(); }

    static inline fs::path dir_;
    static inline std::unique_ptr<testsupport::PrivateCups> server_;
    static inline bool started_ = false;
    static inline std::string startLog_;
    static inline std::string skip_;
};

TEST_F(SetupCups, InstallMakesThePrinterOnThePortAndRemovalDeletesIt) {
    SetupProgram p;
    usePrivateServer(p.e);
    p.e.registerGhostscript();
    fs::remove(fs::path(dir_ / "cups/serverbin/backend/morvane"));
    EXPECT_EQ(p.run("setup", "click Form1.Command7\n"), 0) << journal(*p.desk);
    EXPECT_EQ(p.boxTexts().size(), 1u);
    EXPECT_TRUE(has(p.boxTexts().back(), "Setup successful.")) << p.boxTexts().back();
    EXPECT_FALSE(has(journal(*p.desk), "show form2"));

    // The backend is the server's again, the printer writes into the working folder.
    fs::path backend = dir_ / "cups/serverbin/backend/morvane";
    EXPECT_EQ(fs::status(backend).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(readFile(backend), readFile(p.e.src / "lib/cups/backend/morvane"));
    EXPECT_EQ(queues(), std::vector<std::string>{"Morvane"});
    EXPECT_TRUE(has(run("lpstat -v Morvane"), "morvane:" + p.e.workingDir + "/Morvane.ps"));
    EXPECT_TRUE(has(run("lpoptions -p Morvane"), kFontKeeping)) << run("lpoptions -p Morvane");

    // The removal deletes the printer through the printer installation program.
    auto desk = quietDesktop();
    desk->queue("answer yes\n");
    Form1 removal;
    EXPECT_EQ(runProgram(desk, "", [&] { ui::Load(removal); }), 0);
    EXPECT_TRUE(eventually([] { return queues().empty(); }));
}

TEST_F(SetupCups, AnExistingPrinterWithMorvaneInItsNameIsKept) {
    SetupEnv e;
    usePrivateServer(e);
    run("lpadmin -p My_MORVANE_printer -E -v " +
        shq("morvane:" + (e.env.root() / "other/Morvane.ps").string()) + " -m drv:///sample.drv/generic.ppd");
    PrinterSteps p;
    p.portName = PortName(e.workingDir);
    runProgram(quietDesktop(), "setup", [&] { MakePrinter(p); });
    EXPECT_TRUE(p.printerPossible);
    EXPECT_EQ(queues(), std::vector<std::string>{"My_MORVANE_printer"});
    // The administrator's printer stays as it is.
    EXPECT_FALSE(has(run("lpoptions -p My_MORVANE_printer"), "pdftops-renderer"));
}

TEST_F(SetupCups, AKeptMorvanePrinterOfAnEarlierInstallationKeepsFontsFromNowOn) {
    SetupEnv e;
    usePrivateServer(e);
    run("lpadmin -p Morvane -E -v " + shq("morvane:" + e.workingDir + "/Morvane.ps") +
        " -m drv:///sample.drv/generic.ppd");
    ASSERT_FALSE(has(run("lpoptions -p Morvane"), "pdftops-renderer"));
    PrinterSteps p;
    p.portName = PortName(e.workingDir);
    runProgram(quietDesktop(), "setup", [&] { MakePrinter(p); });
    EXPECT_TRUE(p.printerPossible);
    EXPECT_EQ(queues(), std::vector<std::string>{"Morvane"});
    EXPECT_TRUE(has(run("lpoptions -p Morvane"), kFontKeeping)) << run("lpoptions -p Morvane");
}

TEST_F(SetupCups, WithoutADriverTheImportantStepsWindowFollows) {
    SetupEnv e;
    usePrivateServer(e);
    // No printer driver list: no driver name is known.
    PrinterSteps p;
    p.portName = PortName(e.workingDir);
    auto desk = quietDesktop();
    runProgram(desk, "setup", [&] {
        MakePrinter(p);
        ShowImportantSteps(p);
    });
    EXPECT_FALSE(p.printerPossible);
    EXPECT_TRUE(queues().empty());
    EXPECT_TRUE(has(journal(*desk), "show form2 \"Manual Printer Installation\" modal"));
}

}  // namespace
}  // namespace setuptest
