// The output window after a successful conversion: filing away, mailing, opening,
// ending; and the dialog module under it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/cmdlg1.h"
#include "converter/settings.h"
#include "program.h"

using namespace Morvane1;
namespace fs = std::filesystem;
using convtest::ConverterEnv;
using convtest::Program;

namespace {

// A converted PDF with the output window showing, then the script.
struct OutputRun {
    ConverterEnv c;
    Program p;
    fs::path dir, pdf;

    OutputRun() {
        c.defaultSettings(c.installFakeGhostscript());
        for (auto [name, value] : {std::pair<const char*, std::string>{"Version", "Morvane 2.11"},
                                   {"gswin32c", state.gswin32c},
                                   {"Param", state.Param},
                                   {"PdfVersion", "1.3"},
                                   {"PdfQuality", "prepress"},
                                   {"PdfFontRes", "600"},
                                   {"PdfImageRes", "600"},
                                   {"Openpdf", "0"},
                                   {"OutputDisable", "0"},
                                   {"NotKillPDF", "true"},
                                   {"AutoRun", "false"},
                                   {"DelPs", "true"},
                                   {"language", "2"}})
            c.setReg(name, value);
        dir = c.env.root() / "out";
        pdf = dir / "brief.pdf";
        testsupport::writeFile(dir / "brief.ps", "%!PS\n");
    }
    // Quotes the input path so that a root containing spaces stays one argument, and appends "/a",
    // which these tests pass in every run that converts at once.
    int run(const std::string& script) { return p.run("\"" + (dir / "brief.ps").string() + "\" /a", script); }
    std::string expand(std::string s) const {
        // Each pass searches from the start again, so every "{r}" is replaced by the test root.
        // For example, "{r}/Archiv" becomes "<root>/Archiv".
        for (size_t at; (at = s.find("{r}")) != std::string::npos;) s.replace(at, 3, c.env.root().string());
        return s;
    }
};

// Writes a script to be run as a program. The permissions call replaces all bits with owner read,
// write and execute, so the launcher or opener can be started.
void makeProgram(const fs::path& p, const std::string& text) {
    testsupport::writeFile(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

// Polls up to 200 times at 50 ms, which is about ten seconds of real time. This is needed because
// programs started by the converter run on their own, outside the virtual clock. The last check
// decides the result, so a file that shows up during the final sleep still counts.
bool waitForFile(const fs::path& p) {
    for (int i = 0; i < 200 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(p);
}

}  // namespace

TEST(OutputWindow, LoadNamesThePdfAndPlacesTheWindow) {
    OutputRun o;
    EXPECT_EQ(o.run(""), 0);
    Output1* w = o.p.form->output();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(o.p.form->Visible());
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->Caption(), "Morvane 2.11");
    EXPECT_EQ(w->Label2.Caption(), "brief.pdf  is finished!");
    EXPECT_EQ(w->Label1.Caption(), "What would you like to do now?");
    // The window sits a third-ish down the screen and is centred across it. For example, a
    // 1024-wide screen and a 400-wide window give Left = 512 - 200 = 312.
    EXPECT_EQ(w->Top(), ui::Screen::Height() / 3.1);
    EXPECT_EQ(w->Left(), ui::Screen::Width() / 2 - w->Width() / 2);
    EXPECT_EQ(w->cmdEmail.Picture(), MailPicture());
    EXPECT_EQ(w->Command1.Style(), ui::vbButtonGraphical);
}

TEST(OutputWindow, FilingAway) {
    struct Row {
        const char* name;
        std::string script;                 // "{r}" the test's root
        std::vector<std::string> existing;  // files there before, relative to {r}
        std::string pdfAfter;               // where the PDF is then
        std::string lastDir;                // OutputLastDir afterwards
        bool ended;
    } rows[] = {
        {"intoAFolder",
         "click Output1.cmdSave\nchoose-file {r}/Archiv/x.pdf\n",
         {"Archiv/keep.txt"},
         "{r}/Archiv/x.pdf",
         "{r}/Archiv",
         true},
        {"replacesExisting",
         "click Output1.cmdSave\nchoose-file {r}/Archiv/old.pdf\n",
         {"Archiv/old.pdf"},
         "{r}/Archiv/old.pdf",
         "{r}/Archiv",
         true},
        {"ownPathMovesNothing",
         "click Output1.cmdSave\nchoose-file {r}/out/brief.pdf\n",
         {},
         "{r}/out/brief.pdf",
         "{r}/out",
         true},
        {"otherLetterCaseIsAnotherFileHere",
         "click Output1.cmdSave\nchoose-file {r}/out/Brief.pdf\n",
         {},
         "{r}/out/Brief.pdf",
         "{r}/out",
         true},
        {"cancelKeepsTheWindow",
         "click Output1.cmdSave\nchoose-file \"\"\nclick Output1.Command1\n",
         {},
         "{r}/out/brief.pdf",
         "",
         true},
        {"moveFailsKeepsPdfAndWindow",
         "click Output1.cmdSave\nchoose-file {r}/missing/x.pdf\nanswer ok\nclick Output1.Command1\n",
         {},
         "{r}/out/brief.pdf",
         "{r}/missing",
         true},
    };
    // Each row gets a fresh OutputRun, so registry values such as OutputLastDir and the files from
    // one row cannot leak into the next.
    for (auto& r : rows) {
        OutputRun o;
        // Pre-existing files hold "old". In replacesExisting, reading kFakePdf back from old.pdf
        // therefore proves the old file was overwritten.
        for (auto& e : r.existing) testsupport::writeFile(o.c.env.root() / e, "old");
        EXPECT_EQ(o.run(o.expand(r.script)), 0) << r.name;
        // Nothing left in the script means every scripted step was used. A window that closed too
        // early would leave its later clicks unused.
        EXPECT_EQ(o.p.desk->actionsLeft(), 0u) << r.name;
        fs::path after = o.expand(r.pdfAfter);
        EXPECT_EQ(testsupport::readFile(after), convtest::kFakePdf) << r.name;
        // The original must be gone only when the PDF was really moved. In ownPathMovesNothing the
        // target is the source itself. In otherLetterCaseIsAnotherFileHere, "Brief.pdf" is a
        // different name on this file system, so "brief.pdf" must vanish.
        if (after != o.pdf) {
            EXPECT_FALSE(fs::exists(o.pdf)) << r.name;
        }
        // An empty expected value (the cancel row) means a cancelled dialog stores no folder. A
        // failed move still stores the chosen folder.
        EXPECT_EQ(o.c.reg("OutputLastDir"), o.expand(r.lastDir)) << r.name;
        // The first dialog is always the save dialog. It proposes the PDF's own name and has no
        // start folder, because OutputLastDir was not set before.
        ASSERT_FALSE(o.p.desk->dialogs().empty()) << r.name;
        const auto& d = o.p.desk->dialogs()[0];
        EXPECT_TRUE(d.save) << r.name;
        EXPECT_EQ(d.dialog.FileName, "brief.pdf") << r.name;
        EXPECT_EQ(d.dialog.DialogTitle, "Speichern") << r.name;
        EXPECT_EQ(d.dialog.InitDir, "") << r.name;
    }
}

TEST(OutputWindow, FailedMoveNamesBothPaths) {
    OutputRun o;
    o.run(o.expand(
        "click Output1.cmdSave\nchoose-file {r}/missing/x.pdf\nanswer ok\nclick Output1.Command1\n"));
    ASSERT_EQ(o.p.prompts().size(), 1u);
    std::string prompt = o.p.prompts()[0];
    // rfind(..., 0) == 0 is a prefix test. The prompt must begin with the message, the source
    // path, an arrow line and the target path, but may carry more text after them.
    EXPECT_EQ(prompt.rfind("The PDF file could not be moved.\r\n\r\n" + o.pdf.string() + "\r\n->\r\n" +
                               o.expand("{r}/missing/x.pdf"),
                           0),
              0u)
        << prompt;
}

TEST(OutputWindow, NextSaveDialogStartsInTheLastFolder) {
    OutputRun first;
    // The first run stores OutputLastDir in the settings kept by first.c. That environment is
    // still alive for the second Program below.
    first.run(first.expand("click Output1.cmdSave\nchoose-file {r}/Archiv/x.pdf\n"));
    // Same user, next PDF.
    testsupport::writeFile(first.dir / "brief.ps", "%!PS\n");
    // Clears the converter's shared state between the two runs, so only the stored settings carry
    // over to the second run.
    resetState();
    Program second;
    second.run("\"" + (first.dir / "brief.ps").string() + "\" /a",
               "click Output1.cmdSave\nchoose-file \"\"\n");
    ASSERT_FALSE(second.desk->dialogs().empty());
    EXPECT_EQ(second.desk->dialogs()[0].dialog.InitDir, first.expand("{r}/Archiv"));
}

TEST(OutputWindow, Mailing) {
    struct Row {
        const char* name;
        const char* launcherExit;  // nullptr: no launcher registered
        bool pdfKept;
        std::vector<std::string> prompts;
        std::string script;
    } rows[] = {
        {"handedOver", "0", false, {}, "click Output1.cmdEmail\n"},
        {"launcherFailed", "3", true, {}, "click Output1.cmdEmail\n"},
        {"noLauncher",
         nullptr,
         true,
         {"Internet Explorer 6 wird für diese Aktion benötigt!"},
         "click Output1.cmdEmail\nanswer ok\nclick Output1.Command1\n"},
    };
    for (auto& r : rows) {
        OutputRun o;
        // The folder name holds a space. The exact one-line args.txt checked below then shows the
        // PDF path reached the launcher as a single argument.
        fs::path launcher = o.c.env.root() / "mail bin/mvmailer";
        if (r.launcherExit) {
            // The launcher writes each argument on its own line into args.txt beside itself and
            // exits with the row's code.
            makeProgram(launcher, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit " +
                                      std::string(r.launcherExit) + "\n");
            Registery1::WriteRegString("HKLM", Settings::kSuiteKey, "mvmailer", launcher.string());
        }
        EXPECT_EQ(o.run(r.script), 0) << r.name;
        EXPECT_EQ(o.p.desk->actionsLeft(), 0u) << r.name;
        // Exit code 0 means the PDF was handed over and is then removed. A non-zero exit, or no
        // registered launcher, keeps the PDF.
        EXPECT_EQ(fs::exists(o.pdf), r.pdfKept) << r.name;
        EXPECT_EQ(o.p.prompts(), r.prompts) << r.name;
        if (r.launcherExit) {
            EXPECT_EQ(testsupport::readFile(launcher.parent_path() / "args.txt"), o.pdf.string() + "\n")
                << r.name;
        } else {
            // Without a launcher, the one message box uses the critical icon.
            EXPECT_EQ(o.p.desk->messageBoxes()[0].buttons, ui::vbCritical) << r.name;
        }
    }
}

TEST(OutputWindow, OpenKeepsTheWindow) {
    OutputRun o;
    fs::path opener = o.c.env.root() / "opener";
    fs::path opened = o.c.env.root() / "opened.txt";
    // Written aside and renamed into place, so the test never reads a half-written file.
    makeProgram(opener, "#!/bin/sh\necho \"$1\" > \"" + opened.string() + ".tmp\" && mv \"" + opened.string() +
                            ".tmp\" \"" + opened.string() + "\"\n");
    // Maps .pdf to the TestPdf type, whose open command runs the opener with the PDF path in place
    // of %1.
    Registery1::WriteRegString("HKCR", ".pdf", "", "TestPdf");
    Registery1::WriteRegString("HKCR", "TestPdf\\shell\\open\\command", "",
                               "\"" + opener.string() + "\" \"%1\"");
    // cmdDesktop is clicked twice before Command1. If opening had closed the window, the later
    // clicks would be left over and the next check would fail.
    EXPECT_EQ(o.run("click Output1.cmdDesktop\nclick Output1.cmdDesktop\nclick Output1.Command1\n"), 0);
    EXPECT_EQ(o.p.desk->actionsLeft(), 0u);
    // The opener runs outside the converter and may finish after run() returns, so the test waits
    // for its file.
    ASSERT_TRUE(waitForFile(opened));
    EXPECT_EQ(testsupport::readFile(opened), o.pdf.string() + "\n");
    EXPECT_TRUE(fs::exists(o.pdf));
}

TEST(Cmdlg1, FilterAndDialogs) {
    // '|' becomes a NUL and one NUL ends the result: 12 + 1 + 5 + 1 = 19 bytes. An empty filter
    // gives a single NUL.
    EXPECT_EQ(CMDLG1::DialogFilter("Morvane File|*.pdf"), std::string("Morvane File\0*.pdf\0", 19));
    EXPECT_EQ(CMDLG1::DialogFilter(""), std::string(1, '\0'));
    testsupport::TempEnv env;
    ui::HeadlessDesktop::Options quiet;
    quiet.echoUnattended = false;
    auto desk = std::make_shared<ui::HeadlessDesktop>(quiet);
    ui::Application app("morvane", "", desk);
    // The three answers are used in order by the three dialogs below. The empty answer is the
    // cancelled save.
    desk->queue("choose-file /tmp/in.pdf\nchoose-file \"\"\nchoose-file /tmp/out\n");
    std::string open, cancelled, saved;
    app.run([&] {
        open = CMDLG1::OpenFileDialog("PDF Files (*.pdf)|*.pdf", "/tmp");
        cancelled = CMDLG1::SaveFileDialog("PDF|*.pdf", "pdf", "/tmp", "a.pdf");
        saved = CMDLG1::SaveFileDialog("PDF|*.pdf", "pdf", "/tmp", "a.pdf");
    });
    EXPECT_EQ(open, "/tmp/in.pdf");
    EXPECT_EQ(cancelled, "");
    // The answer "/tmp/out" comes back with the default extension "pdf" added.
    EXPECT_EQ(saved, "/tmp/out.pdf");
    ASSERT_EQ(desk->dialogs().size(), 3u);
    EXPECT_EQ(desk->dialogs()[0].dialog.DialogTitle, "Öffnen");
    // The NUL-separated filter built for the open dialog parses back into exactly one name and
    // pattern pair.
    EXPECT_EQ(ui::parseFilter(desk->dialogs()[0].dialog.Filter).size(), 1u);
    EXPECT_EQ(desk->dialogs()[2].dialog.FileName, "a.pdf");
    EXPECT_EQ(desk->dialogs()[2].dialog.InitDir, "/tmp");
}
