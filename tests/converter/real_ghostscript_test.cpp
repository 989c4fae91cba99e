// With the real Ghostscript behind the bridge: a fresh user's first start finds it
// through the registry, and a PostScript file whose path has blanks becomes a PDF
// with its pages, title and author.

#include <gtest/gtest.h>

#include <unistd.h>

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
    // Ghostscript writes a hidden file beside the PDF, which gets the name at the end.
    EXPECT_NE(log.find(" -sOutputFile#\"" + (c.env.root() / "My Documents/.~morvane-").string()), std::string::npos)
        << log;
    EXPECT_NE(log.find(".pdf\" - c .setpdfwrite - f \"" + input.string() + "\"\r\n031 gswin32c ist fertig...\r\n"),
              std::string::npos)
        << log;
    // The title header is gone.
    EXPECT_TRUE(fs::is_empty(c.env.tmpDir()));
}

// Read permits go only to the jobs the user's own assistant collected: beside the
// collection, with its owner. A secret that only root may read stays unread when root
// converts a collection that someone else wrote or that points elsewhere.
// Titles and authors beyond ASCII reach the PDF as text strings (UTF-16BE), which
// readers show as written; ASCII ones stay as they were, and an input's own ASCII
// title still comes first.
TEST(RealGhostscript, DocumentInfoAsPdfTextStrings) {
    struct Row {
        const char* name;
        std::string file;     // in "docs/"
        std::string ownTitle; // the input's own %%Title ("" none)
        const char* psFor;
        std::string title, author;  // as pdfinfo shows them ("" not looked at)
        const char* rawTitle;       // how the PDF spells it
    } rows[] = {
        {"ascii", "Brief.ps", "", "Anna Berg", "Brief", "Anna Berg", "/Title(Brief)"},
        {"umlauts", "Angebot [M\xc3\xbcller] 2026.ps", "", "J\xc3\xb6rg M\xc3\xbcller",
         "Angebot [M\xc3\xbcller] 2026", "J\xc3\xb6rg M\xc3\xbcller", "/Title(\\376\\377"},
        {"beyondTheBmp", "Notes \xf0\x9f\x93\x9d.ps", "", "Anna", "Notes \xf0\x9f\x93\x9d", "Anna",
         "/Title(\\376\\377"},
        {"latin1FileName", "M\xfcller.ps", "", "Anna", "M\xc3\xbcller", "Anna", "/Title(\\376\\377"},
        {"ownAsciiTitleFirst", "Brief.ps", "Quarterly", "Anna", "Quarterly", "", "/Title(Quarterly)"},
    };
    for (auto& r : rows) {
        ConverterEnv c;
        c.useRealGhostscript();
        fs::path bridge = testsupport::binDir() / "gswin32c";
        c.defaultSettings((bridge.parent_path() / "gswin32c.exe").string());
        c.setReg("PsFor", r.psFor);
        c.setReg("OutputDisable", "0");
        fs::path input = c.env.root() / "docs" / r.file;
        std::string ps = pages(1);
        if (!r.ownTitle.empty()) ps.insert(ps.find('\n') + 1, "%%Title: " + r.ownTitle + "\n%%EndComments\n");
        testsupport::writeFile(input, ps);
        ui::HeadlessDesktop::Options quiet;
        quiet.echoUnattended = false;
        ui::Application app("morvane", "\"" + input.string() + "\" /a", std::make_shared<ui::HeadlessDesktop>(quiet));
        state.commandLine = ui::Command();
        ui::runGuarded([] { RunConversion(); });
        std::string info = pdfinfo(state.outputFile);
        EXPECT_NE(info.find("Title:           " + r.title + "\n"), std::string::npos) << r.name << "\n" << info;
        if (!r.author.empty()) {
            EXPECT_NE(info.find("Author:          " + r.author + "\n"), std::string::npos) << r.name << "\n" << info;
        }
        EXPECT_NE(testsupport::readFile(state.outputFile).find(r.rawTitle), std::string::npos) << r.name;
    }
}

TEST(RealGhostscript, SaferRunReadsOnlyWhatACollectionRuns) {
    ConverterEnv c;
    c.useRealGhostscript();
    fs::path bridge = testsupport::binDir() / "gswin32c";
    c.defaultSettings((bridge.parent_path() / "gswin32c.exe").string());
    const bool root = ::geteuid() == 0;
    // Outside the temporary folder, which Ghostscript itself may always read.
    fs::path secret = c.env.home() / "vault/secret.ps";
    testsupport::writeFile(secret, "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto "
                                   "(TOPSECRET) show showpage\n");
    fs::permissions(secret.parent_path(), fs::perms::owner_all);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const unsigned nobody = 65534;
    struct Row {
        const char* name;
        const char* file;
        // The run lines; "{d}" is the collection's folder, "{j}" the user's own job folder
        // elsewhere (where the assistant collects), "{s}" the secret.
        std::vector<std::string> runs;
        const char* extra;  // more text after the run lines
        bool link;          // {d}/3.ps is a link to the secret
        bool strangers;     // the collection and its jobs belong to another user (root only)
        int pages;          // 0: no PDF
    } rows[] = {
        {"collection", "MultiDoc.ps", {"{d}/1.ps", "{d}/2.ps"}, "", false, false, 3},
        {"otherFileMayNotRead", "Attachment.ps", {"{s}"}, "", false, false, 0},
        {"collectionWithMore", "MultiDoc.ps", {"{d}/1.ps", "{s}"}, "showpage\r\n", false, false, 0},
        {"secretElsewhere", "MultiDoc.ps", {"{d}/1.ps", "{s}"}, "", false, false, 0},
        {"linkBesideToSecret", "MultiDoc.ps", {"{d}/1.ps", "{d}/3.ps"}, "", true, false, 0},
        {"anotherUsersCollection", "MultiDoc.ps", {"{d}/1.ps", "{d}/2.ps"}, "", false, true, 0},
        {"jobsInTheUsersOwnFolder", "MultiDoc.ps", {"{j}/1.ps", "{j}/2.ps"}, "", false, false, 3},
        {"jobsInAFolderOthersMayWrite", "MultiDoc.ps", {"{w}/1.ps", "{w}/2.ps"}, "", false, false, 0},
    };
    for (auto& r : rows) {
        if (r.strangers && !root) continue;
        fs::path out = c.env.home() / "out" / r.name;
        fs::create_directories(out);
        fs::path jobs = c.env.home() / "jobs" / r.name, shared = c.env.home() / "shared" / r.name;
        for (const fs::path& f : {out, jobs, shared}) {
            fs::create_directories(f);
            testsupport::writeFile(f / "1.ps", pages(1));
            testsupport::writeFile(f / "2.ps", pages(2));
        }
        fs::permissions(jobs, fs::perms::owner_all);
        fs::permissions(shared, fs::perms(01777));
        if (r.link) fs::create_symlink(secret, out / "3.ps");
        std::string text;
        for (std::string run : r.runs) {
            for (size_t at; (at = run.find("{d}")) != std::string::npos;) run.replace(at, 3, out.string());
            for (size_t at; (at = run.find("{j}")) != std::string::npos;) run.replace(at, 3, jobs.string());
            for (size_t at; (at = run.find("{w}")) != std::string::npos;) run.replace(at, 3, shared.string());
            for (size_t at; (at = run.find("{s}")) != std::string::npos;) run.replace(at, 3, secret.string());
            text += "(" + run + ") run\r\n";
        }
        testsupport::writeFile(out / r.file, text + r.extra + "\r\n");
        if (r.strangers)
            for (const char* f : {"", "1.ps", "2.ps", r.file}) {
                fs::path p = *f ? out / f : out;
                ASSERT_EQ(::lchown(p.c_str(), nobody, nobody), 0) << p;
            }
        fs::path pdf = out / "result.pdf";
        ui::HeadlessDesktop::Options quiet;
        quiet.echoUnattended = false;
        ui::Application app("morvane", "", std::make_shared<ui::HeadlessDesktop>(quiet));
        ConvertResult result = ConvertFile((out / r.file).string(), pdf.string());
        if (r.pages) {
            EXPECT_EQ(result.exitCode, 0) << r.name;
            EXPECT_NE(pdfinfo(pdf).find("Pages:           " + std::to_string(r.pages)), std::string::npos)
                << r.name;
        } else {
            EXPECT_FALSE(result.made()) << r.name;
            EXPECT_FALSE(fs::exists(pdf)) << r.name;
        }
        // Whatever happened, nothing of the secret reached a PDF of the folder.
        for (auto& e : fs::directory_iterator(out)) {
            if (e.path().extension() != ".pdf") continue;
            std::string text;
            testsupport::runCommand("pdftotext '" + e.path().string() + "' - 2>&1", &text);
            EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << r.name << ": " << e.path();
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
