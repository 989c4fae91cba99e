// The conversion run with a stand-in Ghostscript: the four cases, exit codes, DelPs,
// and what a failed run leaves behind.

#include "converter/run_conversion.h"

#include <gtest/gtest.h>

#include <regex>

#include "converter/ghostscript.h"
#include "converter_env.h"
#include "ui/application.h"
#include "ui/headless.h"

using namespace Morvane1;
namespace fs = std::filesystem;

namespace {

struct Recorder : OptionsView {
    std::string label1;
    int outputWindows = 0;
    void setLabel1(const std::string& text) override { label1 = text; }
    void showOutputWindow() override { ++outputWindows; }
};

// The exit code RunConversion ends with, or -1 when it handed over to the output window.
int run(const std::string& commandLine) {
    // A quiet desktop: the message boxes are the program tests' business.
    ui::HeadlessDesktop::Options quiet;
    quiet.echoUnattended = false;
    ui::Application app("morvane", commandLine, std::make_shared<ui::HeadlessDesktop>(quiet));
    state.commandLine = commandLine;
    return ui::runGuarded([] { RunConversion(); }).value_or(-1);
}

}  // namespace

TEST(RunConversion, SingleFileCases) {
    struct Row {
        const char* name;
        const char* mode;       // FAKE_GS_MODE
        const char* inputName;  // created unless it starts with '!'
        const char* delPs;
        std::vector<std::string> existing;
        int exitCode;     // -1: output window
        const char* pdf;  // expected PDF ("" none)
        bool inputKept;
    } rows[] = {
        {"converted", "ok", "Brief.ps", "true", {}, -1, "Brief.pdf", false},
        {"keepsInputWithoutDelPs", "ok", "Brief.ps", "false", {}, -1, "Brief.pdf", true},
        {"numbered", "ok", "a.ps", "true", {"a.pdf", "a(1).pdf", "a(2).pdf"}, -1, "a(3).pdf", false},
        {"prn", "ok", "x.prn", "true", {}, -1, "x.prn.pdf", false},
        {"parenthesesInName", "ok", "Bericht (final).ps", "true", {}, -1, "Bericht [final].pdf", false},
        {"missingInput", "ok", "!gone.ps", "true", {}, 1, "", false},
        {"ghostscriptFails", "fail", "a.ps", "true", {}, 2, "", true},
        {"partialPdfRemoved", "partial", "a.ps", "true", {}, 2, "", true},
        {"emptyPdfIsNoPdf", "empty", "a.ps", "true", {}, 2, "", true},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.defaultSettings(c.installFakeGhostscript());
        state.DelPs = r.delPs;
        c.env.set("FAKE_GS_MODE", r.mode);
        c.setReg("OutputDisable", "0");
        Recorder window;
        setView(&window);
        fs::path dir = c.env.root() / "Work (old)";
        std::string inputName = r.inputName[0] == '!' ? r.inputName + 1 : r.inputName;
        fs::path input = dir / inputName;
        fs::create_directories(dir);
        if (r.inputName[0] != '!') testsupport::writeFile(input, "%!PS\nshowpage\n");
        for (auto& e : r.existing) testsupport::writeFile(dir / e, "old");
        EXPECT_EQ(run("\"" + input.string() + "\" /a"), r.exitCode) << r.name;
        if (*r.pdf) {
            EXPECT_EQ(state.outputFile, (dir / r.pdf).string()) << r.name;
            EXPECT_EQ(testsupport::readFile(dir / r.pdf), convtest::kFakePdf) << r.name;
            EXPECT_EQ(window.label1, " Finished!\r\n" + (dir / r.pdf).string() + " is finished!") << r.name;
            EXPECT_EQ(window.outputWindows, 1) << r.name;
        } else {
            // Nothing but the input and what was there before.
            size_t files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
            EXPECT_EQ(files, r.existing.size() + (r.inputKept ? 1 : 0)) << r.name;
        }
        EXPECT_EQ(fs::exists(input), r.inputKept) << r.name;
    }
}

// What another program does to the PDF's name while Ghostscript runs, and what the
// run reports back: the PDF never replaces a file that appeared meanwhile under
// "Don't overwrite", and a run that made no page leaves nothing and keeps its input.
TEST(RunConversion, ClaimsTheNameOnlyWhenComplete) {
    struct Row {
        const char* name;
        const char* notKillPdf;
        const char* pages;  // FAKE_GS_PAGES
        bool taken;         // a.pdf written meanwhile by another program
        int exitCode;
        const char* pdf;    // this run's PDF ("" none)
        const char* aPdf;   // then in a.pdf ("" none)
    } rows[] = {
        {"takenMeanwhileIsKept", "true", "1", true, -1, "a(1).pdf", "other"},
        {"overwriteReplacesWhenComplete", "false", "1", true, -1, "a.pdf", "fake"},
        {"noPage", "true", "0", false, 2, "", ""},
        {"noPageLeavesTheOtherFile", "false", "0", true, 2, "", "other"},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.defaultSettings(c.installFakeGhostscript());
        state.NotKillPDF = r.notKillPdf;
        c.setReg("OutputDisable", "0");
        c.env.set("FAKE_GS_PAGES", r.pages);
        fs::path dir = c.env.root() / "in";
        testsupport::writeFile(dir / "a.ps", "%!PS\nshowpage\n");
        if (r.taken) c.env.set("FAKE_GS_TAKE", (dir / "a.pdf").string());
        EXPECT_EQ(run((dir / "a.ps").string() + " /a"), r.exitCode) << r.name;
        if (*r.pdf) {
            EXPECT_EQ(state.outputFile, (dir / r.pdf).string()) << r.name;
            EXPECT_EQ(testsupport::readFile(dir / r.pdf), convtest::kFakePdf) << r.name;
        }
        std::string a = std::string(r.aPdf) == "fake" ? convtest::kFakePdf : r.aPdf;
        EXPECT_EQ(fs::exists(dir / "a.pdf") ? testsupport::readFile(dir / "a.pdf") : "", a) << r.name;
        EXPECT_EQ(fs::exists(dir / "a.ps"), r.exitCode == 2) << r.name;
        // No hidden file is left behind.
        for (auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << r.name << ": " << e.path();
    }
}

TEST(RunConversion, OverwritesWithoutNumbering) {
    convtest::ConverterEnv c;
    c.defaultSettings(c.installFakeGhostscript());
    state.NotKillPDF = "false";
    c.setReg("OutputDisable", "0");
    testsupport::writeFile(c.env.root() / "a.ps", "%!PS\n");
    testsupport::writeFile(c.env.root() / "a.pdf", "old");
    EXPECT_EQ(run((c.env.root() / "a.ps").string()), -1);
    EXPECT_EQ(testsupport::readFile(c.env.root() / "a.pdf"), convtest::kFakePdf);
}

TEST(RunConversion, CommandLineForGhostscript) {
    convtest::ConverterEnv c;
    std::string gs = c.installFakeGhostscript();
    c.defaultSettings(gs);
    c.setReg("OutputDisable", "0");
    fs::path input = c.env.root() / "my files/a.ps";
    testsupport::writeFile(input, "%!PS\n");
    EXPECT_EQ(run("\"" + input.string() + "\" /a"), -1);
    std::string args = c.fakeGhostscriptArgs();
    // Ghostscript writes a hidden file beside the PDF and may write the page report of
    // its own run folder; the header after the input.
    std::regex expected(
        "-q\n-dSAFER\n-dNOPAUSE\n-dBATCH\n-sDEVICE#pdfwrite\n-dConvertCMYKImagesToRGB#false\n"
        "-dAutoRotatePages#/PageByPage\n-dSubsetFonts#true\n-dPDFSETTINGS=/prepress\n-dCompatibilityLevel#1.3\n"
        "-r600\n-dGreyImageResolution=600\n-dColorImageResolution=600\n"
        "--permit-file-write=" + c.env.tmpDir().string() + "/morvane-[A-Za-z0-9]{6}/pages\n"
        "-sOutputFile#" + (c.env.root() / "my files").string() + "/\\.~morvane-[a-z0-9]{10}\\.pdf\n"
        "-c\n\\.setpdfwrite\n-f\n" + input.string() + "\n" + c.env.tmpDir().string() + "/~[0-9]+\\.ps\n");
    EXPECT_TRUE(std::regex_match(args, expected)) << args;
    EXPECT_EQ(testsupport::readFile(c.env.root() / "my files/a.pdf"), convtest::kFakePdf);
    // The header and the run folder are deleted after the run.
    EXPECT_TRUE(fs::is_empty(c.env.tmpDir()));
}

TEST(RunConversion, MergeAndQuietForms) {
    struct Row {
        const char* name;
        const char* mode;
        std::string commandLine;  // "{d}" is the folder
        int exitCode;
        const char* pdf;  // relative to the folder, "" none
    } rows[] = {
        {"merge", "ok", "/m \"{d}/All.pdf\" \"{d}/a.pdf\" \"{d}/b.ps\" ", -1, "All.pdf"},
        {"mergeCapitalM", "ok", "/M \"{d}/All.pdf\" \"{d}/a.pdf\"", -1, "All.pdf"},
        {"mergeFails", "partial", "/m \"{d}/All.pdf\" \"{d}/a.pdf\" ", 2, ""},
        {"mergeWithoutInputs", "ok", "/m \"{d}/All.pdf\" ", 2, ""},
        {"quiet", "ok", "/q /o {d}/Out.PDF {d}/a.pdf", 0, "Out.PDF"},
        {"quietFailureStillZero", "fail", "/q /o {d}/Out.pdf {d}/a.pdf", 0, ""},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.defaultSettings(c.installFakeGhostscript());
        c.env.set("FAKE_GS_MODE", r.mode);
        c.setReg("OutputDisable", "0");
        fs::path dir = c.env.root() / "in";
        testsupport::writeFile(dir / "a.pdf", "%PDF-1.4 a\n");
        testsupport::writeFile(dir / "b.ps", "%!PS\n");
        std::string cmd = r.commandLine;
        for (size_t at; (at = cmd.find("{d}")) != std::string::npos;) cmd.replace(at, 3, dir.string());
        EXPECT_EQ(run(cmd), r.exitCode) << r.name;
        if (*r.pdf)
            EXPECT_EQ(testsupport::readFile(dir / r.pdf), convtest::kFakePdf) << r.name;
        else
            EXPECT_FALSE(fs::exists(dir / "All.pdf") || fs::exists(dir / "Out.pdf")) << r.name;
        // Inputs are never deleted by these forms.
        EXPECT_TRUE(fs::exists(dir / "a.pdf") && fs::exists(dir / "b.ps")) << r.name;
    }
}

TEST(RunConversion, MissingGhostscriptKeepsAnExistingFile) {
    convtest::ConverterEnv c;
    c.defaultSettings((c.env.root() / "nowhere/gswin32c.exe").string());
    c.setReg("OutputDisable", "0");
    fs::path dir = c.env.root() / "in";
    testsupport::writeFile(dir / "a.pdf", "mine");
    EXPECT_EQ(run("/m \"" + (dir / "a.pdf").string() + "\" \"" + (dir / "x.ps").string() + "\""), 2);
    EXPECT_EQ(testsupport::readFile(dir / "a.pdf"), "mine");
}

TEST(RunConversion, EmptyCommandLineEndsNormally) {
    convtest::ConverterEnv c;
    c.debugOn();
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(c.log(), "020 Parameter zusammenbauen:\r\n027 Reguläres Ende\r\n");
}

TEST(RunConversion, FinishOpensThePdfWhenNoOutputWindow) {
    convtest::ConverterEnv c;
    c.debugOn();
    c.defaultSettings(c.installFakeGhostscript());
    state.Openpdf = "true";
    c.setReg("OutputDisable", "1");
    // What the desktop opens a PDF with: a recording program registered for ".pdf".
    fs::path opener = c.env.root() / "opener";
    testsupport::writeFile(opener,
                           "#!/bin/sh\necho \"$1\" > \"" + (c.env.root() / "opened.txt").string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    Registery1::WriteRegString("HKCR", ".pdf", "", "TestPdf");
    Registery1::WriteRegString("HKCR", "TestPdf\\shell\\open\\command", "",
                               "\"" + opener.string() + "\" \"%1\"");
    testsupport::writeFile(c.env.root() / "a.ps", "%!PS\n");
    EXPECT_EQ(run((c.env.root() / "a.ps").string() + " /a"), 0);
    EXPECT_NE(c.log().find("024 Lösche Inputfile\r\n025 öffne Outputfile\r\n"), std::string::npos) << c.log();
}
