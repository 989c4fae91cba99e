// The converter as a whole, headless: start-up, the options window's controls, the
// countdown, the conversion run and its end. Ghostscript is a stand-in here (see
// real_ghostscript_test.cpp for the real one).

#include "program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/gsdownload2.h"
#include "common/os_version1.h"
#include "converter/settings.h"

using namespace Morvane1;
namespace fs = std::filesystem;
using convtest::ConverterEnv;
using convtest::Program;

namespace {

// Registry key under which registerGhostscript records an installation. The startup tests expect
// the converter to find Ghostscript there.
const char* const kAfpl = "software\\afpl ghostscript";

// A user whose settings exist, with the stand-in Ghostscript and the output window on.
std::string prepareUser(ConverterEnv& c, const std::string& gsFolder = "fake-gs") {
    std::string gs = c.installFakeGhostscript();
    if (gsFolder != "fake-gs") {
        fs::path dir = c.env.root() / gsFolder;
        fs::create_directories(dir);
        fs::copy_file(fs::path(gs).parent_path() / "gswin32c", dir / "gswin32c");
        gs = (dir / "gswin32c.exe").string();
    }
    // Writes a full, consistent set of settings. With AutoRun "false" a bare file argument waits
    // for the user, and with OutputDisable "0" the output window shows after a conversion.
    for (auto [name, value] : {std::pair<const char*, std::string>{"Version", "Morvane 2.11"},
                               {"gswin32c", gs},
                               {"Param", kDefaultParam},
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
    return gs;
}

// Message n in English, also before any test has filled the table.
std::string en(int n) {
    // An empty English entry is taken as the sign that the table was never filled. The table is
    // then filled once in language 2, and the current language is put back so the test's own
    // setting is untouched.
    if (Texte1::MessageTable[5][2].empty()) {
        int current = Texte1::language;
        Texte1::language = 2;
        Texte1::FillMessageTable();
        Texte1::language = current;
    }
    // Column 2 holds the English texts. The download test reads column 1 for German.
    return Texte1::MessageTable[n][2];
}

fs::path writeInput(ConverterEnv& c, const std::string& name) {
    fs::path p = c.env.root() / "in" / name;
    testsupport::writeFile(p, "%!PS\nshowpage\n");
    return p;
}

}  // namespace

TEST(Startup, FirstStartOfAFreshUser) {
    ConverterEnv c;
    // Only the registry names a Ghostscript here. The converter must find it there and store its
    // path as "gswin32c".
    fs::path gs = c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    Program p;
    EXPECT_EQ(p.run(""), 0);
    Form1& f = *p.form;
    EXPECT_EQ(f.Caption(), "Morvane 2.11");
    EXPECT_EQ(f.Label1.Caption(), "No File! Doubleclick a .ps or .prn file to run Morvane!");
    EXPECT_EQ(c.reg("gswin32c"), gs.string());
    EXPECT_EQ(c.reg("OutputDisable"), "0");
    // The defaults of a fresh user: output window on (Check5), opening the PDF off (Check1), and
    // high quality and resolution selected.
    EXPECT_EQ(f.Check5.Value(), ui::vbChecked);
    EXPECT_EQ(f.Check1.Value(), ui::vbUnchecked);
    EXPECT_EQ(f.Check4.Value(), ui::vbChecked);
    EXPECT_EQ(f.Check3.Value(), ui::vbChecked);
    EXPECT_EQ(f.Check2.Value(), ui::vbUnchecked);
    EXPECT_TRUE(f.Option5.Value() && f.Option8.Value() && f.Option12.Value());
    EXPECT_EQ(f.Command1.Caption(), "Make &PDF");
    EXPECT_EQ(f.Option10.ToolTipText(), "Higher Quality - bigger File");
    // No Debug value: no log.
    EXPECT_FALSE(fs::exists(DebugLogPath()));
}

TEST(Startup, LanguageRule) {
    struct Row {
        const char* name;
        const char* stored;  // nullptr: not stored
        const char* lang;    // LANG
        int language;
        const char* storedAfter;
    } rows[] = {
        {"italianByFirstCharacter", "3x", "C.UTF-8", 3, "3x"},
        {"nineIsGerman", "9", "C.UTF-8", 1, "9"},
        {"letterIsGerman", "x", "C.UTF-8", 1, "x"},
        {"emptyTakesDesktopDutch", "", "nl_NL.UTF-8", 4, "4"},
        {"missingTakesDesktopGerman", nullptr, "de_DE.UTF-8", 1, "1"},
        {"missingTakesDesktopOther", nullptr, "fr_FR.UTF-8", 2, "2"},
    };
    // The rule the rows trace: a stored value is kept as it is and read by its first character,
    // with "9" or a letter falling back to German (1). Only a missing or empty value takes the
    // language from LANG and stores it, e.g. nl_NL gives 4.
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        // prepareUser stored "2", so the value is deleted first to test the stored and missing
        // cases.
        Registery1::DeleteRegEntry("HKCU", Settings::kSuiteKey, "language");
        if (r.stored) c.setReg("language", r.stored);
        c.env.set("LANG", r.lang);
        Program p;
        p.run("");
        EXPECT_EQ(state.language, r.language) << r.name;
        // The caption of Command1 comes from message 50 in the chosen language's column.
        EXPECT_EQ(p.form->Command1.Caption(), Texte1::MessageTable[50][r.language]) << r.name;
        EXPECT_EQ(c.reg("language"), r.storedAfter) << r.name;
    }
}

TEST(Startup, DebugLogLines) {
    struct Row {
        const char* name;
        const char* debug;
        bool on;
    } rows[] = {{"one", "1", true}, {"trailingBlank", "1 ", false}, {"zero", "0", false}};
    for (auto& r : rows) {
        ConverterEnv c;
        std::string gs = prepareUser(c);
        c.setReg("Debug", r.debug);
        Program p;
        p.run("config");
        EXPECT_EQ(fs::exists(DebugLogPath()), r.on) << r.name;
        if (!r.on) continue;
        std::string expected =
            "Morvane 2.11 Morvane Version 2.11.0\r\nOS = " + OS_Version1::WindowsVersionName() +
            "\r\n001 Einstellungen laden\r\n"
            "0010 Einstellungen laden:\r\n0015 Version     = Morvane 2.11\r\n0015 Gswin32c    = " +
            gs + "\r\n";
        // The log must start with the version, OS and settings lines. The later startup steps only
        // need to appear together somewhere after them.
        EXPECT_EQ(c.log().substr(0, expected.size()), expected) << r.name;
        EXPECT_NE(c.log().find("002 Testen auf fehlenden GSwin32C.exe\r\n003 Einstellungen übernehmen\r\n"
                               "004 Parameter auswerten: config\r\n005 Programm anzeigen\r\n"
                               "006 Autorun auswerten. Autorun = false\r\n"),
                  std::string::npos)
            << c.log();
    }
}

TEST(Startup, DebugLogThatCannotBeCreatedWarns) {
    ConverterEnv c;
    prepareUser(c);
    c.setReg("Debug", "1");
    // A file where the log folder should be.
    testsupport::writeFile(c.env.stateDir() / "morvane", "");
    Program p;
    // The failure only warns: the run still ends with 0 and logging stays off.
    EXPECT_EQ(p.run(""), 0);
    ASSERT_FALSE(p.desk->messageBoxes().empty());
    EXPECT_EQ(p.desk->messageBoxes()[0].prompt, "Debug Error: Cannot open " + DebugLogPath() + "!");
    EXPECT_EQ(p.desk->messageBoxes()[0].title, "Morvane");
    EXPECT_EQ(p.desk->messageBoxes()[0].buttons, ui::vbExclamation);
    EXPECT_FALSE(state.debugOn);
}

TEST(Startup, CommandLineFormsLabelAndStartMode) {
    struct Row {
        const char* name;
        std::string commandLine;  // "{i}" an existing input, "{d}" its folder
        const char* autoRun;      // stored
        std::string label;
        bool quietDisabled, configDisabled, converted;
        bool countdown;  // the 2.5 s countdown ran (else at most the 250 ms wait)
    } rows[] = {
        {"empty", "", "false", "No File! Doubleclick a .ps or .prn file to run Morvane!", false, false, false,
         false},
        {"fileWaits", "{i}", "false", "Converting {i}", false, false, false, false},
        {"quotedWithA", "\"{i}\" /a", "false", "Create {d}/a.pdf", false, false, true, false},
        {"config", "config", "true", "Configure Morvane now.", false, true, false, false},
        {"merge", "/m \"{d}/all.pdf\" \"{i}\" ", "false", "Converting {d}/all.pdf", false, false, true,
         false},
        {"mergeCapitalM", "/M \"{d}/all.pdf\" \"{i}\" ", "false", "Converting /M \"{d}/all.pdf\" \"{i}\" ",
         false, false, false, false},
        {"quiet", "/q /o {d}/q.pdf {i}", "false", "Interleaf File  {d}/q.pdf {i}", true, false, false, false},
        {"fileWithAutoRunCountsDown", "{i}", "true", "Create {d}/a.pdf", false, false, true, true},
    };
    // Rows show that "/m" merges and converts, while "/M" is not recognised, so the whole line is
    // shown as a file name and nothing converts. "/q" disables Check1 and Check3. Only a file with
    // AutoRun "true" runs the 2.5 s countdown.
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        c.setReg("AutoRun", r.autoRun);
        fs::path input = writeInput(c, "a.ps");
        // Replaces every "{i}" with the input path and every "{d}" with its folder, in that order.
        auto expand = [&](std::string s) {
            for (size_t at; (at = s.find("{i}")) != std::string::npos;) s.replace(at, 3, input.string());
            for (size_t at; (at = s.find("{d}")) != std::string::npos;)
                s.replace(at, 3, input.parent_path().string());
            return s;
        };
        Program p;
        p.run(expand(r.commandLine));
        Form1& f = *p.form;
        std::string label = f.Label1.Caption();
        // A finished run shows the finished text; the label it started with was "Create ...".
        if (r.converted && label.rfind(" Finished!", 0) == 0) label = "Create " + state.outputFile;
        EXPECT_EQ(label, expand(r.label)) << r.name;
        EXPECT_EQ(!f.Check1.Enabled() && !f.Check3.Enabled(), r.quietDisabled) << r.name;
        // Command3 is disabled exactly when a conversion ran. Command1 is also disabled in config
        // mode.
        EXPECT_EQ(!f.Command3.Enabled(), r.converted) << r.name;
        EXPECT_EQ(!f.Command1.Enabled(), r.configDisabled || r.converted) << r.name;
        // The desktop's virtual clock: at least 2500 ms means the countdown ran to its end.
        EXPECT_EQ(p.desk->clockMs() >= 2500, r.countdown) << r.name << " clock " << p.desk->clockMs();
    }
}

TEST(Startup, UntickingAutoRunStopsTheCountdown) {
    ConverterEnv c;
    prepareUser(c);
    c.setReg("AutoRun", "true");
    fs::path input = writeInput(c, "a.ps");
    Program p;
    // The click comes 1000 ms in, before the 2500 ms countdown can end.
    EXPECT_EQ(p.run(input.string(), "sleep 1000\nclick Form1.Check2\n"), 0);
    Form1& f = *p.form;
    EXPECT_EQ(state.AutoRun, "false");
    EXPECT_TRUE(f.Command1.Enabled());
    // Stopping hides the bar and leaves it blue, and no PDF is made.
    EXPECT_FALSE(f.balken2.Visible());
    EXPECT_EQ(f.balken2.BackColor(), kBarBlue);
    EXPECT_FALSE(fs::exists(input.parent_path() / "a.pdf"));
    EXPECT_LT(p.desk->clockMs(), 2500);
}

TEST(Startup, NoGhostscriptShowsTheDownloadWindow) {
    ConverterEnv c;
    c.setReg("Debug", "1");
    Program p;
    // No Ghostscript is set up at all, so closing the download window is the only step the run
    // needs.
    EXPECT_EQ(p.run("\"/x/a.ps\" /a", "close gsdownload2\n"), 0);
    ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
    // Message 6 is shown once with the information icon, under the version title.
    EXPECT_EQ(p.desk->messageBoxes()[0].prompt, Texte1::MessageTable[6][2]);
    EXPECT_EQ(p.desk->messageBoxes()[0].buttons, ui::vbInformation);
    EXPECT_EQ(p.desk->messageBoxes()[0].title, "Morvane 2.11");
    std::string log = c.log();
    EXPECT_NE(log.find("0024 Kein GSwin32C.exe \r\n006 GhostScript Download Form anzeigen\r\n"),
              std::string::npos)
        << log;
    // Nothing was converted and the window never showed.
    EXPECT_EQ(log.find("005 Programm anzeigen"), std::string::npos);
}

// With no gs on the machine another installation's bridge converts nothing: the user
// learns that Ghostscript is missing instead of a failed conversion later.
TEST(Startup, AnotherInstallationsBridgeWithoutGhostscriptShowsTheDownloadWindow) {
    // Runs both ways another installation's gswin32c can be met: as the stored path, or found on
    // the disks through driveHit.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "found on the disks");
        ConverterEnv c;
        prepareUser(c);
        c.setReg("Debug", "1");
        fs::path other = c.env.root() / "opt/morvane/gswin32c";
        fs::create_directories(other.parent_path());
        fs::copy_file(testsupport::binDir() / "gswin32c", other);
        c.setReg("gswin32c", stored ? (other.parent_path() / "gswin32c.exe").string() : "");
        if (!stored) ConverterEnv::driveHit() = other.string();
        Program p;
        EXPECT_EQ(p.run("\"/x/a.ps\" /a", "close gsdownload2\n"), 0);
        ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
        EXPECT_EQ(p.desk->messageBoxes()[0].prompt, Texte1::MessageTable[6][2]);
        std::string log = c.log();
        EXPECT_NE(log.find("0024 Kein GSwin32C.exe \r\n006 GhostScript Download Form anzeigen\r\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("005 Programm anzeigen"), std::string::npos);
        // A binary found on the disks this way must not be stored as the user's gswin32c.
        if (!stored) {
            EXPECT_NE(c.reg("gswin32c"), other.string()) << "not stored";
        }
    }
}

TEST(Startup, StoredPathThatIsGoneIsReplaced) {
    ConverterEnv c;
    prepareUser(c);
    c.setReg("Debug", "1");
    c.setReg("gswin32c", (c.env.root() / "deleted/gswin32c.exe").string());
    fs::path afpl = c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    Program p;
    p.run("config");
    EXPECT_EQ(c.reg("gswin32c"), afpl.string());
    EXPECT_NE(c.log().find("0021 Neuer GSwin32C.exe: " + afpl.string() + "\r\n"), std::string::npos);
}

TEST(Startup, OpenpdfTrueTurnsTheOutputWindowOff) {
    ConverterEnv c;
    prepareUser(c);
    // Openpdf "true" wins over the stored OutputDisable: Check1 is ticked and Check5 unticked, and
    // OutputDisable stays "1".
    c.setReg("Openpdf", "true");
    c.setReg("OutputDisable", "1");
    Program p;
    p.run("");
    EXPECT_EQ(p.form->Check1.Value(), ui::vbChecked);
    EXPECT_EQ(p.form->Check5.Value(), ui::vbUnchecked);
    EXPECT_EQ(c.reg("OutputDisable"), "1");
}

TEST(OptionsWindow, CheckBoxesWriteAtOnce) {
    struct Row {
        const char* name;
        std::string script;
        int check1, check5;
        const char* outputDisable;
        const char* openpdfStored;
        const char* openpdfField;
    } rows[] = {
        {"tickCheck1", "click Form1.Check1\n", ui::vbChecked, ui::vbUnchecked, "1", "0", "true"},
        {"tickCheck1ThenCheck5", "click Form1.Check1\nclick Form1.Check5\n", ui::vbUnchecked, ui::vbChecked,
         "0", "0", "false"},
        {"untickCheck5", "click Form1.Check5\n", ui::vbUnchecked, ui::vbUnchecked, "0", "0", "0"},
    };
    // Clicks write OutputDisable at once. Openpdf changes only in state, as "true" or "false",
    // while its stored value stays "0", and unticking Check5 leaves state.Openpdf at the stored
    // "0".
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        Program p;
        p.run("", r.script);
        EXPECT_EQ(p.form->Check1.Value(), r.check1) << r.name;
        EXPECT_EQ(p.form->Check5.Value(), r.check5) << r.name;
        EXPECT_EQ(c.reg("OutputDisable"), r.outputDisable) << r.name;
        EXPECT_EQ(c.reg("Openpdf"), r.openpdfStored) << r.name;
        EXPECT_EQ(state.Openpdf, r.openpdfField) << r.name;
    }
}

TEST(OptionsWindow, QualityOptionsAnswerTheMouseOnly) {
    struct Row {
        const char* name;
        const char* gsFolder;
        std::string script;
        const char *quality, *fontRes, *version;
    } rows[] = {
        {"lowWithGs8", "gs/gs8.00/bin", "click Form1.Option10\n", "screen", "300", "1.2"},
        {"lowWithGs7", "gs/gs7.04/bin", "click Form1.Option10\n", "default", "300", "1.2"},
        {"medium", "fake-gs", "click Form1.Option11\n", "printer", "600", "1.3"},
        {"keyboardChangesNothing", "gs/gs8.00/bin", "key Form1.Option10\n", "prepress", "600", "1.3"},
        {"resolutionKeepsQuality", "fake-gs", "click Form1.Option6\n", "prepress", "1200", "1.3"},
        {"highAfterLow", "fake-gs", "click Form1.Option10\nclick Form1.Option12\n", "prepress", "600", "1.3"},
    };
    // Low quality gives "screen" with the gs8.00 folder and "default" with gs7.04. A keyboard
    // change sets nothing. A resolution option changes only the font resolution, and clicking high
    // after low restores prepress, 600 and 1.3.
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c, r.gsFolder);
        Program p;
        p.run("", r.script);
        EXPECT_EQ(state.PdfQuality, r.quality) << r.name;
        EXPECT_EQ(state.PdfFontRes, r.fontRes) << r.name;
        EXPECT_EQ(state.PdfVersion, r.version) << r.name;
    }
    // The key press still selects Option10 as a control, and Option5 in the other group stays
    // selected; only the settings ignore it.
    ConverterEnv c;
    prepareUser(c);
    Program p;
    p.run("", "key Form1.Option10\n");
    EXPECT_TRUE(p.form->Option10.Value());
    EXPECT_TRUE(p.form->Option5.Value());
}

TEST(OptionsWindow, ButtonsAndSaving) {
    struct Row {
        const char* name;
        std::string commandLine;
        std::string script;
        std::vector<std::string> prompts;
        const char* autoRunStored;
    } rows[] = {
        {"saveInConfigEnds",
         "config",
         "click Form1.Option9\nclick Form1.Check2\nclick Form1.Command3\n",
         {},
         "true"},
        // Had saving ended the program, the about box would never show.
        {"saveInNormalRunStays",
         "",
         "click Form1.Command3\nclick Form1.Command4\nanswer ok\n",
         {en(9)},
         "false"},
        {"cancelEnds", "", "click Form1.Command2\n", {}, "false"},
    };
    // The first row's empty prompts and used-up script show that saving in config mode ends the
    // run, storing AutoRun "true". The second row, in a normal run, still answers the about box
    // (message 9) after saving. The third row shows that Command2 ends the run.
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        Program p;
        EXPECT_EQ(p.run(r.commandLine, r.script), 0) << r.name;
        EXPECT_EQ(p.desk->actionsLeft(), 0u) << r.name;
        EXPECT_EQ(p.prompts(), r.prompts) << r.name;
        EXPECT_EQ(c.reg("AutoRun"), r.autoRunStored) << r.name;
    }
}

TEST(ConversionRun, EndsAndExitCodes) {
    struct Row {
        const char* name;
        const char* mode;  // FAKE_GS_MODE
        std::string commandLine;
        int exitCode;
        std::string prompt;  // the one message box ("" none)
    } rows[] = {
        {"missingInput", "ok", "\"{d}/gone.ps\" /a", 1, "{d}/gone.ps  not found\r\n\r\n" + en(7)},
        {"ghostscriptFails", "fail", "\"{d}/a.ps\" /a", 2, en(7)},
        {"emptyCommandLineWithAutoRun", "ok", "", 0, en(8)},
    };
    // AutoRun "true" makes each run start at once. The rows give exit 1 for a missing input, 2 for
    // a failed Ghostscript and 0 for an empty command line, each with exactly one message box.
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        c.setReg("AutoRun", "true");
        c.env.set("FAKE_GS_MODE", r.mode);
        fs::path input = writeInput(c, "a.ps");
        auto expand = [&](std::string s) {
            for (size_t at; (at = s.find("{d}")) != std::string::npos;)
                s.replace(at, 3, input.parent_path().string());
            return s;
        };
        Program p;
        EXPECT_EQ(p.run(expand(r.commandLine)), r.exitCode) << r.name;
        EXPECT_EQ(p.prompts(), std::vector<std::string>{expand(r.prompt)}) << r.name;
        // The input is still there after each of these ends, although DelPs is "true".
        EXPECT_TRUE(fs::exists(input)) << r.name;
    }
}

TEST(ConversionRun, FinishWithoutOutputWindow) {
    struct Row {
        const char* name;
        std::string script;
        const char* logLine;  // expected at the end
        bool fullWait;
    } rows[] = {
        {"waitsThirtySeconds", "", "026 Reguläres Ende\r\n", true},
        {"closeBoxCutsTheWait", "sleep 5000\nclose Form1\n", "024 Lösche Inputfile\r\n", false},
    };
    for (auto& r : rows) {
        ConverterEnv c;
        prepareUser(c);
        c.setReg("OutputDisable", "1");
        c.setReg("Debug", "1");
        fs::path input = writeInput(c, "a.ps");
        Program p;
        EXPECT_EQ(p.run("\"" + input.string() + "\" /a", r.script), 0) << r.name;
        std::string log = c.log();
        EXPECT_EQ(log.substr(log.size() - std::string(r.logLine).size()), r.logLine) << r.name;
        EXPECT_EQ(p.desk->clockMs() >= 30000, r.fullWait) << r.name;
        EXPECT_EQ(p.form->Label1.Caption(),
                  " Finished!\r\n" + (input.parent_path() / "a.pdf").string() + " is finished!")
            << r.name;
        EXPECT_EQ(p.form->Label3.Caption(), "0 kB") << r.name;
    }
}

TEST(ConversionRun, ProgressLabelShowsTheSize) {
    ConverterEnv c;
    prepareUser(c);
    // A stand-in that writes 2000 bytes: the last poll, after it has ended, shows them.
    fs::path gs = c.env.root() / "fake-gs/bin/gswin32c";
    testsupport::writeFile(
        gs,
        "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in -sOutputFile#*) out=\"${a#-sOutputFile#}\";; "
        "esac; done\nhead -c 2000 /dev/zero > \"$out\"\n");
    fs::permissions(gs, fs::perms::owner_all);
    fs::path input = writeInput(c, "a.ps");
    Program p;
    p.run("\"" + input.string() + "\" /a");
    EXPECT_EQ(p.form->Label3.Caption(), "2 kB");
    EXPECT_FALSE(p.form->Label3.Visible());
}

TEST(DownloadWindow, TextsAndLinks) {
    ConverterEnv c;
    // Language 1 makes the download window German, which the journal check below relies on.
    c.setReg("language", "1");
    // The browser: a recording program registered for https addresses.
    fs::path browser = c.env.root() / "browser";
    fs::path opened = c.env.root() / "opened.txt";
    testsupport::writeFile(browser, "#!/bin/sh\necho \"$1\" >> \"" + opened.string() + "\"\n");
    fs::permissions(browser, fs::perms::owner_all);
    // Registers the recording program as the https handler, so each label click that opens an
    // address appends it to opened.txt.
    Registery1::WriteRegString("HKCR", "https\\shell\\open\\command", "",
                               "\"" + browser.string() + "\" \"%1\"");
    Program p;
    EXPECT_EQ(p.run("",
                    "click gsdownload2.Label3\nclick gsdownload2.Label2\nclick gsdownload2.Label4\n"
                    "close gsdownload2\n"),
              0);
    EXPECT_EQ(p.desk->actionsLeft(), 0u);
    auto* g = dynamic_cast<gsdownload2*>(p.desk->form("gsdownload2"));
    // The window is gone once closed; its texts were German while it showed.
    EXPECT_EQ(g, nullptr);
    const auto& journal = p.desk->journal();
    std::string all;
    for (auto& line : journal) all += line + "\n";
    // The window's texts survive only in the journal, because the form is destroyed when closed.
    // The German message 10 must be among them.
    EXPECT_NE(all.find(Texte1::MessageTable[10][1]), std::string::npos) << all;
    std::string expected = gsdownload2::DownloadAddress() + "\n" + gsdownload2::ProjectAddress() + "\n" +
                           gsdownload2::ProjectPageAddress() + "\n";
    // Polls up to about ten seconds until opened.txt is at least as long as all three addresses
    // together.
    for (int i = 0; i < 200 && testsupport::readFile(opened).size() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Each click starts the browser on its own; they may finish in any order.
    std::string got = testsupport::readFile(opened);
    for (auto a :
         {gsdownload2::DownloadAddress(), gsdownload2::ProjectAddress(), gsdownload2::ProjectPageAddress()})
        EXPECT_NE(got.find(a + "\n"), std::string::npos) << got;
}
