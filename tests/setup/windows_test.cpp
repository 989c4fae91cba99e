// The important-steps window form2 and the manual port window MakePort1.

#include "platform/spooler.h"
#include "setup/form2.h"
#include "setup/make_port1.h"
#include "setup_env.h"

namespace setuptest {
namespace {

using namespace mSetup1;

struct InstructionCase {
    const char* name;
    int language;
    const char* os;
    const char* file;
};

TEST(Form2, ShowsTheInstructionsForFamilyAndLanguage) {
    // The file name is the family part, DruckNT or Druck95, followed by the language letter.
    // Windows_98 selects the 95 family. An empty os leaves OS unset, and the platform's family
    // then yields NT.
    const InstructionCase cases[] = {
        {"German, NT", 1, "Windows_NT", "DruckNTd.txt"},
        {"English, NT", 2, "Windows_NT", "DruckNTe.txt"},
        {"Italian, 9x", 3, "Windows_98", "Druck95i.txt"},
        {"Dutch, NT", 4, "Windows_NT", "DruckNTnl.txt"},
        {"Dutch, the platform's family", 4, "", "DruckNTnl.txt"},
    };
    for (const auto& c : cases) {
        SetupEnv e(c.language);
        // OS is set only when the case names one.
        if (*c.os) e.env.set("OS", c.os);
        auto desk = quietDesktop();
        form2 w;
        runProgram(desk, "setup", [&] { w.Show(); });
        EXPECT_EQ(form2::InstructionFileName(), c.file) << c.name;
        // The text box shows the file's content unchanged.
        EXPECT_EQ(w.Text1.Text(), readFile(e.share / c.file)) << c.name;
        EXPECT_EQ(w.Caption(), Texte1::msg(71)) << c.name;
    }
}

TEST(Form2, EveryInstructionFileLeadsToThePrinterMorvaneOnThePort) {
    for (const char* family : {"DruckNT", "Druck95"})
        for (const char* letter : {"d", "e", "i", "nl"}) {
            std::string name = std::string(family) + letter + ".txt";
            // All eight files are read from the source tree and must name the same printer, port
            // and PPD; only the 95 family mentions the Ports registry key.
            std::string text = readFile(testsupport::sourceDir() / "data/instructions" / name);
            EXPECT_TRUE(has(text, "lpadmin -p Morvane -E")) << name;
            EXPECT_TRUE(has(text, "morvane:/var/lib/morvane/jobs/Morvane.ps")) << name;
            EXPECT_TRUE(has(text, "drv:///sample.drv/generic.ppd")) << name;
            EXPECT_EQ(has(text, "CurrentVersion\\Ports"), std::string(family) == "Druck95") << name;
        }
}

TEST(Form2, MissingOrEmptyInstructions) {
    for (bool empty : {false, true}) {
        SetupEnv e;
        // Both an empty file and a missing one lead to the same error text.
        if (empty)
            writeFile(e.share / "DruckNTe.txt", "");
        else
            fs::remove(e.share / "DruckNTe.txt");
        form2 w;
        runProgram(quietDesktop(), "setup", [&] { w.Show(); });
        EXPECT_EQ(w.Text1.Text(), "Error... Read Manual!") << empty;
    }
}

TEST(Form2, AtTheRightEdgeOnTopAndResizable) {
    SetupEnv e;
    // A session whose desktop can resize the window.
    Session s;
    form2 w;
    s.run("setup", [&] { w.Show(); });
    EXPECT_EQ(w.Left() + w.Width(), ui::Screen::Width());
    EXPECT_EQ(w.Top(), 450);
    EXPECT_TRUE(w.TopMost());
    // The text box fills the window with a margin of 200 in both directions, before and after
    // resizing.
    EXPECT_EQ(w.Text1.Width(), w.ScaleWidth() - 200);
    EXPECT_EQ(w.Text1.Height(), w.ScaleHeight() - 200);
    ASSERT_TRUE(s.desk->resize(w, 6000, 4000));
    EXPECT_EQ(w.Text1.Width(), w.ScaleWidth() - 200);
    EXPECT_EQ(w.Text1.Height(), w.ScaleHeight() - 200);
    // Too small for the text box: it keeps its last size that fitted.
    double width = w.Text1.Width(), height = w.Text1.Height();
    // 200 × 600 leaves no room for the margin, so the text box keeps its last fitting size.
    ASSERT_TRUE(s.desk->resize(w, 200, 600));
    EXPECT_EQ(w.Text1.Width(), width);
    EXPECT_EQ(w.Text1.Height(), height);
}

TEST(MakePort1, TextsAndTheFinishedButton) {
    SetupEnv e;
    auto desk = quietDesktop();
    // Finished (Command2) closes the modal window; afterwards it is unloaded and the run ends with
    // code 0.
    desk->queue("click MakePort1.Command2\n");
    MakePort1 w("/srv/jobs/Morvane.ps");
    int code = runProgram(desk, "setup", [&] { w.Show(ui::vbModal); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(w.Loaded());
    EXPECT_EQ(w.Caption(), "Local Port Setup");
    EXPECT_EQ(w.Label1.Caption(), "Click on 'Add' and follow the dialogue boxes!");
    EXPECT_EQ(w.Command1.Caption(), "Add");
    EXPECT_EQ(w.Command2.Caption(), "Finished");
    EXPECT_EQ(w.Command3.Caption(), "Installation Complete");
    EXPECT_FALSE(w.Image1.Picture().empty());
}

TEST(MakePort1, AddPutsThePortOnTheClipboardAndOpensThePortDialog) {
    SetupEnv e;
    auto desk = quietDesktop();
    std::string port = (e.env.root() / "jobs/Morvane.ps").string();
    // Add puts the port on the clipboard and opens the PortName dialog, which is filled in and
    // confirmed.
    desk->queue("click MakePort1.Command1\ntype PortName.Text1 " + port +
                "\nclick PortName.Command1\n"
                "click MakePort1.Command2\n");
    MakePort1 w(port);
    runProgram(desk, "setup", [&] { w.Show(ui::vbModal); });
    EXPECT_EQ(desk->clipboard(), port);
    // The port list comes back as text, with CRLF after each port name.
    EXPECT_TRUE(has(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), port + "\r\n"));
    EXPECT_TRUE(desk->messageBoxes().empty());
    EXPECT_TRUE(desk->failures().empty()) << journal(*desk);
}

TEST(MakePort1, Message115WhenNoDialogAddsThePort) {
    SetupEnv e;
    auto desk = quietDesktop();
    // The dialog is cancelled; the German monitor's name is unknown here.
    desk->queue("click MakePort1.Command1\nclick PortName.Command2\nclick MakePort1.Command2\n");
    MakePort1 w((e.env.root() / "Morvane.ps").string());
    runProgram(desk, "setup", [&] { w.Show(ui::vbModal); });
    ASSERT_EQ(desk->messageBoxes().size(), 1u);
    EXPECT_TRUE(has(desk->messageBoxes()[0].prompt, "The creation of the local port failed."));
    EXPECT_EQ(desk->messageBoxes()[0].title, "Morvane 2.11");
    EXPECT_EQ(desk->messageBoxes()[0].buttons, ui::vbInformation);
    // With no port added, the listing returns this not-found text.
    EXPECT_EQ(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), "Nicht gefunden");
}

TEST(MakePort1, CancelEndsSetup) {
    SetupEnv e;
    // The debug log is opened here so that the two lines written around the cancel can be read
    // back.
    state.debugOn = true;
    ASSERT_TRUE(OpenDebugLog());
    auto desk = quietDesktop();
    // Command3 cancels setup from inside the modal window.
    desk->queue("click MakePort1.Command3\n");
    MakePort1 w("/srv/jobs/Morvane.ps");
    bool after = false;
    int code = runProgram(desk, "setup", [&] {
        w.Show(ui::vbModal);
        after = true;
    });
    CloseDebugLog();
    EXPECT_EQ(code, 0);
    // The cancel ends the whole run, so the code after Show never runs.
    EXPECT_FALSE(after);
    EXPECT_EQ(readFile(DebugLogPath()),
              "008 MakePort anzeigen\r\n007 Manueller Setupabbruch in MakePort\r\n");
}

}  // namespace
}  // namespace setuptest
