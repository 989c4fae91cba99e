// The main window's views, the flags, the directory chooser and the folder checks.

#include "program.h"

namespace setuptest {
namespace {

using mSetup1::state;

TEST(Views, SpecialSettings) {
    SetupProgram p;
    // Command8 leads from the start view to the special settings.
    p.run("setup", "click Form1.Command8\n");
    EXPECT_FALSE(p.form.Frame1.Visible());
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&p.form.Label2, &p.form.Text2, &p.form.Command6,
                                             &p.form.Command4, &p.form.Command2, &p.form.Command1})
        EXPECT_TRUE(c->Visible()) << c->Name();
    EXPECT_FALSE(p.form.Text0.Visible());
    EXPECT_EQ(p.form.Width(), 8700);
    EXPECT_EQ(p.form.Height(), 5000);
    // Centred horizontally: on a screen 15360 wide, Left is (15360 − 8700) / 2 = 3330.
    EXPECT_EQ(p.form.Left(), (ui::Screen::Width() - 8700) / 2);
    EXPECT_EQ(p.form.Label2.Caption(), "Expenditure listing for new pdf files:");
    EXPECT_EQ(p.form.Command4.Caption(), "Change");
}

TEST(Views, DesktopButtonAndCancel) {
    SetupProgram p;
    // Command6 sets Text2 back to Desktop, and Command2 ends the program with code 0.
    int code = p.run("setup",
                     "click Form1.Command8\ntype Form1.Text2 /somewhere\nclick Form1.Command6\n"
                     "click Form1.Command2\ntype Form1.Text2 /after\n");
    // The program ended at Command2: the last line never ran.
    EXPECT_EQ(p.form.Text2.Text(), "Desktop");
    EXPECT_EQ(code, 0);
}

TEST(Views, FlagsChangeTheLanguage) {
    struct Case {
        const char* picture;
        const char* caption;
        const char* stored;
        const char* letter;
    };
    // Each flag stores its language number (1 to 4) for the user and picks the letter that names
    // the manual.
    const Case cases[] = {{"Picture1", "&Installieren", "1", "d"},
                          {"Picture3", "&Setup", "2", "e"},
                          {"Picture4", "&Installa", "3", "i"},
                          {"Picture5", "&Installeren", "4", "nl"}};
    for (const auto& c : cases) {
        // A fresh program per flag, so the stored language and the manual letter cannot come from
        // an earlier case.
        SetupProgram p;
        p.run("setup", std::string("click Form1.") + c.picture + "\n");
        EXPECT_EQ(p.form.Command7.Caption(), c.caption) << c.picture;
        EXPECT_EQ(SetupEnv::reg("HKCU", Settings::kSuiteKey, "language"), c.stored) << c.picture;
        EXPECT_EQ(Texte1::manualLetter, c.letter) << c.picture;
    }
}

struct ChooserCase {
    const char* name;
    std::string script;
    // A function rather than a string, because the expected path depends on each run's temporary
    // root.
    std::function<std::string(const SetupEnv&)> expected;
};

TEST(Chooser, ConfirmedFolderOrTheTextAsItWas) {
    // Dir1 0 selects the first subfolder of tree, which is bin. Closing the chooser without OK
    // keeps whatever Text2 held, including an earlier confirmation.
    const ChooserCase cases[] = {
        {"OK takes the folder", "click Form1.Command4\ntype Form3.Dir1 {pick}\nclick Form3.Command1\n",
         [](const SetupEnv& e) { return (e.env.root() / "pick").string(); }},
        {"a selected subfolder",
         "click Form1.Command4\ntype Form3.Dir1 {root}\nclick Form3.Dir1 0\nclick Form3.Command1\n",
         [](const SetupEnv& e) { return (e.env.root() / "tree/bin").string(); }},
        {"closed before any confirmation", "click Form1.Command4\nclose Form3\n",
         [](const SetupEnv&) { return std::string("Desktop"); }},
        {"the last confirmation is kept",
         "click Form1.Command4\ntype Form3.Dir1 {pick}\nclick Form3.Command1\n"
         "type Form1.Text2 Desktop\nclick Form1.Command4\nclose Form3\n",
         [](const SetupEnv& e) { return (e.env.root() / "pick").string(); }},
    };
    for (const auto& c : cases) {
        SetupProgram p;
        fs::create_directories(p.e.env.root() / "pick");
        fs::create_directories(p.e.env.root() / "tree/bin");
        // Command4, the chooser button, lives in the special settings view, so every script opens
        // that view first.
        std::string script = "click Form1.Command8\n" + c.script;
        // Replaces each placeholder with the real path under this run's root.
        auto replace = [&](const std::string& key, const std::string& value) {
            for (auto at = script.find(key); at != std::string::npos; at = script.find(key))
                script.replace(at, key.size(), value);
        };
        replace("{pick}", (p.e.env.root() / "pick").string());
        replace("{root}", (p.e.env.root() / "tree").string());
        p.run("setup", script);
        std::string want = c.expected(p.e);
        EXPECT_EQ(p.form.Text2.Text(), want) << c.name << journal(*p.desk);
        EXPECT_TRUE(p.desk->failures().empty()) << c.name << ": " << journal(*p.desk);
        // The current directory is back where it was.
        EXPECT_EQ(fs::current_path(), p.e.bin) << c.name;
    }
}

TEST(Chooser, OpensAtTheOutputFolderAndWritesItsLogLine) {
    SetupProgram p;
    // DebugSetup 1 switches on the setup log that the last check reads.
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebugSetup, "1");
    fs::path out = p.e.env.root() / "out";
    fs::create_directories(out);
    p.run("setup",
          "click Form1.Command8\ntype Form1.Text2 " + out.string() + "\nclick Form1.Command4\nclose Form3\n");
    // The chooser opens at the folder typed into Text2.
    EXPECT_EQ(p.form.form3().Dir1.Path(), out.string());
    EXPECT_EQ(p.form.form3().Caption(), "List Selection");
    EXPECT_TRUE(has(journal(*p.desk), "show Form3 \"List Selection\" modal"));
    EXPECT_TRUE(
        has(readFile(p.e.env.stateDir() / "morvane/Morvanes.log"), "021 Verzeichniswechsel (Form3)\r\n"));
}

struct CheckCase {
    const char* name;
    // The index picks which text box receives the bad path.
    int box;  // 0 Text0, 1 Text1, 2 Text2
    bool fromStartView;
};

TEST(FolderCheck, AFolderThatCannotBeMadeStopsWithMessage72) {
    const CheckCase cases[] = {{"install folder", 0, true},
                               {"working folder", 1, true},
                               {"install folder, special settings", 0, false},
                               {"output folder", 2, false}};
    for (const CheckCase& c : cases) {
        SetupProgram p;
        writeFile(p.e.env.root() / "file", "x");
        // A path beneath a regular file, so the folder can never be made.
        std::string bad = (p.e.env.root() / "file/sub").string();
        p.run("setup",
              c.fromStartView ? "click Form1.Command7\n" : "click Form1.Command8\nclick Form1.Command1\n",
              [&] {
                  ui::TextBox* boxes[] = {&p.form.Text0, &p.form.Text1, &p.form.Text2};
                  boxes[c.box]->setText(bad);
              });
        // The check stops with this single message and nothing else.
        EXPECT_EQ(p.boxTexts(), std::vector<std::string>{"Please indicate a vaild listing!"}) << c.name;
        EXPECT_EQ(p.form.Frame1.Visible(), c.fromStartView) << c.name;
        EXPECT_FALSE(p.form.Frame2.Visible()) << c.name;
        EXPECT_TRUE(p.form.Enabled()) << c.name;
        // Started from the start view, its two buttons stay disabled.
        EXPECT_EQ(p.form.Command7.Enabled(), !c.fromStartView) << c.name;
        EXPECT_EQ(p.form.Command8.Enabled(), !c.fromStartView) << c.name;
        // Focus goes back to Text2 only when the output folder was the bad one.
        EXPECT_EQ(p.form.ActiveControl() == &p.form.Text2, c.box == 2) << c.name;
        // A failed check writes no suite settings.
        EXPECT_FALSE(SetupEnv::keyExists("HKLM", Settings::kSuiteKey)) << c.name;
    }
}

// With the folders fine the installation runs; without a Ghostscript it ends at its
// tenth step, having made the files, settings and menu entries.
TEST(FolderCheck, TheDesktopIsNoFolderToTestAndTheInstallationStarts) {
    SetupProgram p;
    Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kOutputDir, "/old/pdfs");
    // DESKTOP in capitals is still taken as the desktop and not as a folder: nothing named DESKTOP
    // is created, the stored output folder is cleared despite /old/pdfs, and outputDir keeps the
    // text as typed. Without Ghostscript the run ends with code 1.
    int code = p.run("setup", "click Form1.Command8\ntype Form1.Text2 DESKTOP\nclick Form1.Command1\n");
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(p.form.Frame1.Visible());
    EXPECT_TRUE(p.form.Frame2.Visible());
    EXPECT_FALSE(p.form.Enabled());
    // The progress bar stands at 50 %: 4935 × 50 / 100 = 2467.5.
    EXPECT_EQ(p.form.Shape2.Width(), 4935 * 50 / 100.0);
    EXPECT_EQ(state.outputDir, "DESKTOP");
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kOutputDir), "");
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kInstallDir), p.e.installDir);
    EXPECT_TRUE(fs::exists(fs::path(p.e.installDir) / "morvanea"));
    EXPECT_FALSE(fs::exists(p.e.env.root() / "DESKTOP"));
    auto boxes = p.boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(has(boxes[0], "Ghostscript 7 / 8 was not found.")) << boxes[0];
    EXPECT_TRUE(has(journal(*p.desk), "show gsdownload2"));
}

}  // namespace
}  // namespace setuptest
