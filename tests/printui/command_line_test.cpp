// morvane-printui's command lines, and the port <-> device URI mapping checked against
// the backend's own reading of a device URI.

#include <gtest/gtest.h>

#include <sstream>

#include "backend/device_uri.h"
#include "common/printer_add1.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "printui/print_ui_entry.h"

using printui::Action;

namespace {

// What Setup's command line gives the program: the text after "rundll32".
std::string tailOf(const std::string& commandLine) {
    // The cases below therefore parse the exact strings built by the installer's command builders,
    // not hand-written copies.
    return platform::splitCommandLine(commandLine).tail;
}

}  // namespace

TEST(PrintUiCommandLine, TheFormsTheSuiteBuildsAndTheirVariants) {
    const std::string inf = "/var/lib/morvane/windows/inf/ntprint.inf";
    struct Case {
        const char* name;
        std::string text;
        Action action;
        std::string printer, file, port, driver;
        // ignored lists the switches that were accepted but have no effect, in the order they
        // appear.
        std::vector<std::string> ignored;
    } cases[] = {
        {"install as Setup builds it",
         tailOf(PrinterAdd1::PrintUIInstallCommand(inf, "Morvane", "Apple Color LW 12/660 PS",
                                                   "/home/anna/Morvane.ps")),
         Action::Install,
         "Morvane",
         inf,
         "/home/anna/Morvane.ps",
         "Apple Color LW 12/660 PS",
         {"/z"}},
        {"delete as the removal builds it",
         tailOf(PrinterAdd1::PrintUIDeleteCommand("Morvane")),
         Action::Delete,
         "Morvane",
         "",
         "",
         "",
         {}},
        {"port with blanks",
         tailOf(PrinterAdd1::PrintUIInstallCommand(inf, "Morvane", "Apple LaserWriter",
                                                   "/srv/my work/Morvane.ps")),
         Action::Install,
         "Morvane",
         inf,
         "/srv/my work/Morvane.ps",
         "Apple LaserWriter",
         {"/z"}},
        {"driver list in a folder with blanks, unquoted as Setup writes it",
         tailOf(PrinterAdd1::PrintUIInstallCommand("/opt/my  windows/inf/ntprint.inf", "Morvane",
                                                   "Apple LaserWriter", "/p.ps")),
         Action::Install,
         "Morvane",
         "/opt/my  windows/inf/ntprint.inf",
         "/p.ps",
         "Apple LaserWriter",
         {"/z"}},
        {"driver list quoted",
         "/if /f \"/a b/n.inf\" /r /p.ps /m x /b M",
         Action::Install,
         "M",
         "/a b/n.inf",
         "/p.ps",
         "x",
         {}},
        {"entry point in other letters, name apart",
         "PRINTUI.DLL,printuientry /dl /n Morvane",
         Action::Delete,
         "Morvane",
         "",
         "",
         "",
         {}},
        {"from a shell, without the entry point",
         "/dl /n \"My Morvane\"",
         Action::Delete,
         "My Morvane",
         "",
         "",
         "",
         {}},
        {"harmless switches",
         "/q /if /u /f /n.inf /r /p.ps /m x /b M /Y /z",
         Action::Install,
         "M",
         "/n.inf",
         "/p.ps",
         "x",
         {"/q", "/u", "/Y", "/z"}},
        {"glued values",
         "/if /f/n.inf /r\"/my p.ps\" /mx /bM",
         Action::Install,
         "M",
         "/n.inf",
         "/my p.ps",
         "x",
         {}},
    };
    // With ASSERT, the first case that fails to parse ends the test, so its error text is shown.
    for (auto& c : cases) {
        auto r = printui::parseCommandLine(c.text);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.request.action, c.action) << c.name;
        EXPECT_EQ(r.request.printerName, c.printer) << c.name;
        // In the unquoted driver-list case, the parser keeps the folder's double blank. The /f
        // value is taken as raw text up to the next switch.
        EXPECT_EQ(r.request.driverFile, c.file) << c.name;
        EXPECT_EQ(r.request.port, c.port) << c.name;
        EXPECT_EQ(r.request.driver, c.driver) << c.name;
        // In the "harmless switches" case, "/n.inf" is the value of /f rather than /n with ".inf".
        // A switch that takes a value consumes the next word even when that word starts with '/'.
        EXPECT_EQ(r.request.ignored, c.ignored) << c.name;
    }
}

TEST(PrintUiCommandLine, Refused) {
    struct Case {
        const char* name;
        std::string text, why;
    } cases[] = {
        {"another entry point", "shell32.dll,Control_RunDLL /dl /n Morvane", "only printui.dll,PrintUIEntry"},
        {"nothing to do", "printui.dll,PrintUIEntry", "nothing to do"},
        {"sharing is not ignored", "/if /f /n.inf /r /p.ps /m x /b M /Z", "unknown argument /Z"},
        {"another computer is not ignored", "/dl /c \\\\print /n M", "unknown argument /c"},
        {"a stray word", "/dl /n M extra", "unknown argument extra"},
        {"install without a driver", "/if /f /n.inf /r /p.ps /b M", "/if needs /m"},
        {"install with an empty name", "/if /f /n.inf /r /p.ps /m x /b \"\"", "/if needs /b"},
        {"delete without a name", "/dl", "/dl needs /n"},
        {"install and delete", "/if /dl /n M", "exclude each other"},
        {"a switch twice", "/dl /n A /n B", "/n is given twice"},
        {"a value missing at the end", "/dl /n", "/n needs a value"},
    };
    // Each refusal carries its own reason. /Z and /c are errors, unlike the accepted /z, and a
    // switch left at the end with no value is reported as such.
    for (auto& c : cases) {
        auto r = printui::parseCommandLine(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.name << ": " << r.error;
    }
    std::ostringstream err;
    // A command line that fails to parse yields kBadCommandLine, and the usage text is written to
    // the given stream.
    EXPECT_EQ(printui::PrintUIEntry("/dl", err), printui::kBadCommandLine);
    EXPECT_NE(err.str().find("usage:"), std::string::npos);
}

TEST(PrintUiCommandLine, RundllIsThePrinterInstallation) {
    // The name lookup ignores letter case.
    EXPECT_EQ(platform::nativeProgramName("rundll32"), "morvane-printui");
    EXPECT_EQ(platform::nativeProgramName("RUNDLL32"), "morvane-printui");
    EXPECT_TRUE(platform::isSuiteProgram("/usr/bin/morvane-printui"))
        << "it receives the command line verbatim";
}

TEST(PortDeviceUri, TheBackendReadsBackEveryPort) {
    const char* ports[] = {
        "/tmp/Morvane.ps",
        "/home/anna/my work/Morvane.ps",
        "/srv/100% sure/#1?.ps",
        "/home/J\xc3\xbcrgen/Arbeitsordner/Morvane.ps",
        "/a/'single' \"double\" \\back/x.ps",
        "/Morvane.ps",
    };
    for (const char* port : ports) {
        std::string uri = platform::deviceUriForPort(port);
        std::string why;
        auto parsed = backend::portFromDeviceUri(uri, why);
        ASSERT_TRUE(parsed) << port << ": " << why;
        // For a file in the root folder, folder is "/", and plain joining would give
        // "//Morvane.ps".
        std::string joined = parsed->folder == "/" ? "/" + parsed->name : parsed->folder + "/" + parsed->name;
        // Both the backend's parse and portForDeviceUri must give back the original port.
        EXPECT_EQ(joined, port) << uri;
        EXPECT_EQ(platform::portForDeviceUri(uri), port) << uri;
        // The encoded URI never contains a blank.
        EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
    }
}
