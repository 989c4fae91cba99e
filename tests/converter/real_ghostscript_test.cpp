// With the real Ghostscript behind the bridge: a fresh user's first start finds it
// through the registry, and a PostScript file whose path has blanks becomes a PDF
// with its pages, title and author.

#include <gtest/gtest.h>

#include <filesystem>

#include "converter/run_conversion.h"
#include "platform/ghostscript_facts.h"
#include "program.h"

using namespace Morvane1;
namespace fs = std::filesystem;
using convtest::ConverterEnv;
using convtest::Program;

namespace {

std::string pdfinfo(const fs::path& pdf) {
    std::string out;
    testsupport::runCommand("pdfinfo '" + pdf.string() + "' 2>&1", &out);
    return out;
}

// The lines of a page without a title of their own: the header gives the PDF its title.
std::string pages(int n) {
    std::string ps = "%!PS-Adobe-3.0\n";
    for (int i = 1; i <= n; ++i)
        ps += "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Page " + std::to_string(i) +
              ") show showpage\n";
    return ps;
}

}  // namespace

TEST(RealGhostscript, FreshUserConvertsAFileWithBlanks) {
    ConverterEnv c;
    c.useRealGhostscript();
    fs::path bridge = testsupport::binDir() / "gswin32c";
    ASSERT_TRUE(fs::exists(bridge)) << "build gswin32c first";
    // As an installer registers it: the version subkey's GS_DLL in the bridge's folder.
    Registery1::WriteRegString("HKLM", "software\\afpl ghostscript\\10.00", "GS_DLL",
                               (bridge.parent_path() / "gsdll32.dll").string());
    c.setReg("Debug", "1");
    c.setReg("PsFor", "Anna Berg");
    fs::path input = c.env.root() / "My Documents/Annual Report.ps";
    testsupport::writeFile(input, pages(3));
    Program p;
    EXPECT_EQ(p.run("\"" + input.string() + "\" /a"), 0);
    EXPECT_EQ(c.reg("gswin32c"), (bridge.parent_path() / "gswin32c.exe").string());
    fs::path pdf = c.env.root() / "My Documents/Annual Report.pdf";
    std::string info = pdfinfo(pdf);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Annual Report"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Anna Berg"), std::string::npos) << info;
    EXPECT_FALSE(fs::exists(input));
    ASSERT_NE(p.form->output(), nullptr);
    std::string log = c.log();
    EXPECT_NE(log.find("030 Starte Umwandlung...\r\n031 Befehlszeile:\r\nGswin32c -q -dSAFER"),
              std::string::npos);
    EXPECT_NE(log.find(" -sOutputFile#\"" + pdf.string() + "\" - c .setpdfwrite - f \"" + input.string() +
                       "\"\r\n031 gswin32c ist fertig...\r\n"),
              std::string::npos)
        << log;
    // The title header is gone.
    EXPECT_TRUE(fs::is_empty(c.env.tmpDir()));
}

TEST(RealGhostscript, SaferRunReadsOnlyWhatACollectionRuns) {
    ConverterEnv c;
    c.useRealGhostscript();
    fs::path bridge = testsupport::binDir() / "gswin32c";
    c.defaultSettings((bridge.parent_path() / "gswin32c.exe").string());
    // Outside the temporary folder, which Ghostscript itself may always read.
    fs::path work = c.env.home() / "work";
    testsupport::writeFile(work / "1.ps", pages(1));
    testsupport::writeFile(work / "2.ps", pages(2));
    testsupport::writeFile(c.env.home() / "secret.ps", pages(5));
    struct Row {
        const char* name;
        const char* file;
        std::string text;
        int pages;  // 0: no PDF
    } rows[] = {
        {"collection", "MultiDoc.ps",
         "(" + (work / "1.ps").string() + ") run\r\n(" + (work / "2.ps").string() + ") run\r\n\r\n", 3},
        {"otherFileMayNotRead", "Attachment.ps", "(" + (c.env.home() / "secret.ps").string() + ") run\r\n",
         0},
        {"collectionWithMore", "MultiDoc.ps",
         "(" + (work / "1.ps").string() + ") run\r\n(" + (c.env.home() / "secret.ps").string() +
             ") run showpage\r\n",
         0},
    };
    for (auto& r : rows) {
        fs::path out = c.env.home() / "out" / r.name;
        fs::create_directories(out);
        testsupport::writeFile(out / r.file, r.text);
        fs::path pdf = out / "result.pdf";
        ui::HeadlessDesktop::Options quiet;
        quiet.echoUnattended = false;
        ui::Application app("morvane", "", std::make_shared<ui::HeadlessDesktop>(quiet));
        int code = ConvertFile((out / r.file).string(), pdf.string());
        if (r.pages) {
            EXPECT_EQ(code, 0) << r.name;
            EXPECT_NE(pdfinfo(pdf).find("Pages:           " + std::to_string(r.pages)), std::string::npos)
                << r.name;
        } else {
            EXPECT_NE(code, 0) << r.name;
        }
    }
}

TEST(RealGhostscript, BadInputNeitherCrashesNorLosesTheInput) {
    struct Row {
        const char* name;
        const char* param;  // nullptr: the default
        bool tempMissing;
        bool programBroken;
        int exitCode;
        const char* logLine;
    } rows[] = {
        {"brokenParam", "-q -sDEVICE#nosuchdevice \"-dBATCH ", false, false, 2, "031 gswin32c Exitcode = 1"},
        // Ghostscript itself needs the temporary folder for its own files.
        {"tempFolderMissing", nullptr, true, false, 2, "030 Titelkopf nicht geschrieben: "},
        {"programIsNoProgram", nullptr, false, true, 2, "031 cannot start "},
    };
    for (auto& r : rows) {
        ConverterEnv c;
        c.useRealGhostscript();
        fs::path bridge = testsupport::binDir() / "gswin32c";
        std::string gs = (bridge.parent_path() / "gswin32c.exe").string();
        if (r.programBroken) {
            // A stored path to a file that exists but cannot run.
            testsupport::writeFile(c.env.root() / "broken/gswin32c", "not a program");
            gs = (c.env.root() / "broken/gswin32c.exe").string();
        }
        c.defaultSettings(gs);
        if (r.param) state.Param = r.param;
        state.debugOn = true;
        OpenDebugLog();
        if (r.tempMissing) c.env.set("TMPDIR", (c.env.root() / "no-such-tmp").string());
        fs::path input = c.env.root() / "in/a.ps";
        testsupport::writeFile(input, pages(1));
        c.setReg("OutputDisable", "0");
        ui::HeadlessDesktop::Options quiet;
        quiet.echoUnattended = false;
        ui::Application app("morvane", "\"" + input.string() + "\" /a",
                            std::make_shared<ui::HeadlessDesktop>(quiet));
        state.commandLine = ui::Command();
        int code = ui::runGuarded([] { RunConversion(); }).value_or(-1);
        EXPECT_EQ(code, r.exitCode) << r.name;
        EXPECT_EQ(fs::exists(c.env.root() / "in/a.pdf"), r.exitCode == -1) << r.name;
        EXPECT_EQ(fs::exists(input), r.exitCode != -1) << r.name;
        EXPECT_NE(c.log().find(r.logLine), std::string::npos) << r.name << "\n" << c.log();
    }
}
