// Setup's printer modules where no CUPS server is needed: the job port check, the
// printer file, the Windows version rule, the printer installation command lines, and
// what happens when the spooler cannot be reached. With a server: tests/printui.

#include "common/printer2.h"

#include <gtest/gtest.h>

#include "common/printer_add1.h"
#include "common/registery1.h"
#include "platform/env.h"
#include "platform/spooler.h"
#include "temp_env.h"
#include "ui/application.h"
#include "ui/headless.h"

namespace fs = std::filesystem;

namespace {

// The HKLM key whose value names are the local ports on the NT family. Each case deletes and
// rewrites it.
constexpr const char* kPortsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

// Each test gets its own TempEnv, and CUPS_SERVER points at a socket path inside it, so the
// printer calls do not reach a server outside the test.
class PrinterModules : public ::testing::Test {
protected:
    void SetUp() override { env.set("CUPS_SERVER", (env.root() / "no-cups.sock").string()); }
    testsupport::TempEnv env;
};

}  // namespace

// A stored port name matches when it contains workingDir followed by /Morvane.ps, ignoring letter
// case and anything around it. So "/x/opt/morvane/morvane.ps.old" counts for /opt/Morvane, while
// /opt/Other does not.
TEST_F(PrinterModules, JobPortExistsOnTheNtFamilyReadsTheLocalPortStore) {
    struct Case {
        const char* name;
        std::vector<std::string> ports;
        std::string workingDir;
        bool exists;
    } cases[] = {
        {"no port store at all", {}, "/opt/Morvane", false},
        {"the port", {"/opt/Morvane/Morvane.ps"}, "/opt/Morvane", true},
        {"other letter case", {"/OPT/MORVANE/MORVANE.PS"}, "/opt/Morvane", true},
        {"a name that contains the path", {"/x/opt/morvane/morvane.ps.old"}, "/opt/Morvane", true},
        {"another folder", {"/opt/Other/Morvane.ps"}, "/opt/Morvane", false},
        {"among others", {"/dev/null/x", "/home/anna/Morvane.ps"}, "/home/anna", true},
    };
    for (auto& c : cases) {
        // Clearing the key first keeps ports from an earlier case out of the next one.
        Registery1::DeleteRegKeyWithValues("HKLM", kPortsKey);
        for (auto& p : c.ports) ASSERT_TRUE(Registery1::WriteRegString("HKLM", kPortsKey, p, ""));
        EXPECT_EQ(Printer2::JobPortExists(c.workingDir), c.exists) << c.name;
    }
}

TEST_F(PrinterModules, JobPortExistsOnWindows9xListsThePortsAndLogs) {
    // With OS set to Windows_98, the check lists the spooler's ports into Printer2::PortList
    // instead of reading the registry key.
    env.set("OS", "Windows_98");
    ASSERT_TRUE(platform::AddPortEx("", 1, "/home/anna/Morvane.ps", "Local Port"));
    std::vector<std::string> log;
    auto debugLog = [&](const std::string& line) { log.push_back(line); };
    EXPECT_TRUE(Printer2::JobPortExists("/HOME/ANNA", debugLog));
    // The debug callback must receive exactly these two lines in this order. The folder passed in
    // upper case still matches the port.
    EXPECT_EQ(log, (std::vector<std::string>{"018 NumPorts", "018 Port Beschreibung"}));
    EXPECT_EQ(Printer2::PortList[0].name, "/home/anna/Morvane.ps");
    EXPECT_EQ(Printer2::PortList[0].monitor, "Local Port");
    // A different folder finds no matching port.
    EXPECT_FALSE(Printer2::JobPortExists("/home/bert"));
}

TEST_F(PrinterModules, ListPortsCountsWhatTheSpoolerReportsAndKeepsAtMost101) {
    for (int i = 0; i < 103; ++i)
        ASSERT_TRUE(platform::AddPortEx("", 1, "/ports/p" + std::to_string(i) + ".ps", "Local Port"));
    // ListPorts returns the full count the spooler reports, 103, but PortList keeps only 101
    // entries, indices 0 to 100.
    EXPECT_EQ(Printer2::ListPorts(""), 103);
    // Index 100 holds the 101st port added, the last one kept.
    EXPECT_EQ(Printer2::PortList[100].name, "/ports/p100.ps");
    // Naming another server gives 0 ports.
    EXPECT_EQ(Printer2::ListPorts("\\\\elsewhere"), 0);
}

TEST_F(PrinterModules, PrinterExistsEndsTheProgramWhenThePrintersCannotBeListed) {
    // Before any listing, no status is recorded.
    EXPECT_EQ(Printer2::printerExistsStatus(), std::nullopt);
    ui::HeadlessDesktop::Options quiet;
    quiet.echoUnattended = false;
    ui::Application app("morvane-setup", "", std::make_shared<ui::HeadlessDesktop>(quiet));
    bool after = false;
    testing::internal::CaptureStderr();
    // PrinterExists must end the program from inside app.run: the exit code is 1, the line after
    // the call never runs, and stderr names the failure.
    int code = app.run([&] {
        Printer2::PrinterExists();
        after = true;
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(after);
    EXPECT_NE(err.find("the printers cannot be listed"), std::string::npos) << err;
}

// The expected lines show the quoting: the port, model and printer name are quoted because they
// may hold blanks and slashes, the inf path is inserted bare, and /z ends the install line. The
// delete line joins the quoted name to /n with no blank.
TEST_F(PrinterModules, PrintUiCommandLinesAsSetupAndTheRemovalBuildThem) {
    EXPECT_EQ(PrinterAdd1::PrintUIInstallCommand("/var/lib/morvane/windows/inf/ntprint.inf", "Morvane",
                                                 "Apple LaserWriter 12/600", "/home/anna/my work/Morvane.ps"),
              "rundll32 printui.dll,PrintUIEntry /if /f /var/lib/morvane/windows/inf/ntprint.inf /r "
              "\"/home/anna/my work/Morvane.ps\" /m \"Apple LaserWriter 12/600\" /b \"Morvane\" /z");
    EXPECT_EQ(PrinterAdd1::PrintUIDeleteCommand("Morvane"),
              "rundll32 printui.dll,PrintUIEntry /dl /n\"Morvane\"");
}

TEST_F(PrinterModules, PrinterFileAndWindowsVersion) {
    // With MORVANE_WINDIR set to /w, the printer file is /w/inf/ntprint.inf on the NT family and
    // /w/inf/msprint.inf on 9x.
    env.set("MORVANE_WINDIR", "/w");
    struct Case {
        const char* name;
        std::optional<std::string> os;
        std::string build;
        std::string file;
        bool nt4;
    } cases[] = {
        {"XP", std::nullopt, "2600", "/w/inf/ntprint.inf", false},
        {"NT 4.0", "Windows_NT", "1381", "/w/inf/ntprint.inf", true},
        {"Windows 98 with a stray build number", "Windows_98", "1381", "/w/inf/msprint.inf", false},
    };
    for (auto& c : cases) {
        env.set("OS", c.os);
        // Every case writes the same build-number value. Build 1381 makes IsWinNT4 true only under
        // Windows_NT; under Windows_98 it is ignored.
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                               "CurrentBuildNumber", c.build));
        EXPECT_EQ(PrinterAdd1::PrinterFile(), c.file) << c.name;
        EXPECT_EQ(PrinterAdd1::IsWinNT4(), c.nt4) << c.name;
    }
}

// The file uses CR LF line ends and has none after its last line, so matching must not depend on a
// line end.
TEST_F(PrinterModules, ThePrinterFileMustNameTheDriverInItsLetterCase) {
    fs::path file = env.root() / "ntprint.inf";
    testsupport::writeFile(file,
                           "[Apple]\r\n\"Apple LaserWriter 12/600\" = x\r\n\"Apple Color LW 12/660 PS\" = x");
    struct Case {
        const char* name;
        std::string driver;
        bool named;
    } cases[] = {
        {"as listed", "Apple LaserWriter 12/600", true},
        {"only in another letter case", "Apple Laserwriter 12/600", false},
        {"on the last line, without line end", "Apple Color LW 12/660 PS", true},
        {"part of a line", "Apple LaserWriter", true},
        {"not there", "HP LaserJet", false},
    };
    // The match is a case-sensitive substring search: a prefix of a listed name counts, while the
    // same name in other letter case does not.
    for (auto& c : cases)
        EXPECT_EQ(PrinterAdd1::PrinterFileNamesDriver(file.string(), c.driver), c.named) << c.name;
    // A missing printer file reads as not naming the driver, not as an error.
    EXPECT_FALSE(
        PrinterAdd1::PrinterFileNamesDriver((env.root() / "missing.inf").string(), "Apple LaserWriter"));
}

TEST_F(PrinterModules, InstallPrinterGivesUpBeforeTheSpoolerWhenTheDriverIsNotListed) {
    // No printer file in the Windows folder, then one that holds the name in other letters.
    EXPECT_FALSE(
        PrinterAdd1::InstallPrinter("Morvane", "Apple LaserWriter", "/w/Morvane.ps", "", "Make a PDF file"));
    // windir comes from the environment the TempEnv prepared. The written file names the driver
    // only in other letters, so this install fails too.
    testsupport::writeFile(fs::path(platform::GetEnv("windir")) / "inf/ntprint.inf",
                           "\"Apple LaserWriter 12/600\" = drv:///sample.drv/generic.ppd\n");
    EXPECT_FALSE(PrinterAdd1::InstallPrinter("Morvane", "Apple Laserwriter 12/600", "/w/Morvane.ps", "",
                                             "Make a PDF file"));
}
