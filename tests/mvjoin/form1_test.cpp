// The joiner's window on the headless desktop: the list operations, the dialogs, the
// save with the converter's merge form, the window size kept between starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "join_env.h"
#include "mvjoin/merge.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using jointest::Joiner;

namespace {

// Returns the list's entries in their shown order, top first, which is the order the save hands to
// the converter.
std::vector<std::string> entries(const mvjoin::Form1& f) {
    return f.List1.items();
}

// Splits text at every occurrence of sep and always returns at least one piece: empty text gives
// {""}, and a trailing separator gives an empty last piece, so "a\r\nb\r\n" gives {"a", "b", ""}.
std::vector<std::string> lines(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // The next search starts past the whole separator, so a two-character separator such as "\r\n"
    // is never split in the middle and its LF never starts the next piece.
    for (std::size_t next; (next = text.find(sep, at)) != std::string::npos; at = next + sep.size())
        out.push_back(text.substr(at, next - at));
    out.push_back(text.substr(at));
    return out;
}

}  // namespace

// Each row adds its files through the open dialog, runs its own script, then checks the entries,
// the selection and the Tab keys sent. Command2 moves the selected entry up, Command3 moves it
// down and Command5 removes it.
TEST(Join, ListOperations) {
    struct Row {
        const char* name;
        // Count of files A.pdf, B.pdf and so on that are added before the row's script; each add
        // is one Command1 click followed by one choose-file.
        int entries;         // A, B, C ... added through the open dialog
        const char* script;  // after the adds
        std::vector<std::string> expected;
        // The expected ListIndex after the script, where -1 means no entry is selected.
        int selected;
        // Clicks on buttons in the row's own script only; a keydown is not counted, since only a
        // button click sends a Tab.
        int buttonClicks;  // after the adds
    } rows[] = {
        {"C to the top",
         3,
         "click Form1.List1 2\nclick Form1.Command2\nclick Form1.Command2\n",
         {"C", "A", "B"},
         0,
         2},
        {"first stays up", 3, "click Form1.List1 0\nclick Form1.Command2\n", {"A", "B", "C"}, 0, 1},
        {"last stays down", 3, "click Form1.List1 2\nclick Form1.Command3\n", {"A", "B", "C"}, 2, 1},
        {"A down", 3, "click Form1.List1 0\nclick Form1.Command3\n", {"B", "A", "C"}, 1, 1},
        {"nothing selected",
         3,
         "click Form1.Command2\nclick Form1.Command3\nclick Form1.Command5\n",
         {"A", "B", "C"},
         -1,
         3},
        {"remove last selects new last", 3, "click Form1.List1 2\nclick Form1.Command5\n", {"A", "B"}, 1, 1},
        {"remove first selects new first",
         3,
         "click Form1.List1 0\nclick Form1.Command5\n",
         {"B", "C"},
         0,
         1},
        {"remove middle selects its follower",
         3,
         "click Form1.List1 1\nclick Form1.Command5\n",
         {"A", "C"},
         1,
         1},
        {"remove the only entry", 1, "click Form1.List1 0\nclick Form1.Command5\n", {}, -1, 1},
        {"delete key removes", 3, "click Form1.List1 1\nkeydown Form1.List1 delete\n", {"A", "C"}, 1, 0},
        {"delete key without selection", 2, "keydown Form1.List1 delete\n", {"A", "B"}, -1, 0},
        {"other keys do nothing", 2, "click Form1.List1 1\nkeydown Form1.List1 back\n", {"A", "B"}, 1, 0},
        {"cancelled add", 1, "click Form1.Command1\nchoose-file\n", {"A"}, -1, 1},
        {"same file twice", 1, "click Form1.Command1\nchoose-file {A}\n", {"A", "A"}, -1, 1},
    };
    // Each row gets a fresh Joiner, so no list, selection or sent key carries over from the row
    // before.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Joiner j;
        std::string script;
        std::vector<std::string> names;
        for (int i = 0; i < r.entries; ++i) {
            // j.file writes a small PDF header under the test's own docs folder and returns the
            // full path, so the entries are real, distinct files.
            names.push_back(j.file(std::string(1, char('A' + i)) + ".pdf"));
            script += "click Form1.Command1\nchoose-file " + names.back() + "\n";
        }
        std::string rest = r.script;
        // Only the first "{A}" is replaced, with the first file's path; "same file twice" uses it
        // to add A again and checks that a duplicate is kept.
        if (auto at = rest.find("{A}"); at != std::string::npos) rest.replace(at, 3, names[0]);
        EXPECT_EQ(j.run(script + rest), 0);
        std::vector<std::string> expected;
        // Letters become paths by their distance from 'A': for "C to the top", {"C","A","B"} maps
        // to names[2], names[0], names[1].
        for (const auto& e : r.expected) expected.push_back(names[std::size_t(e[0] - 'A')]);
        EXPECT_EQ(entries(*j.form), expected);
        EXPECT_EQ(j.form->List1.ListIndex(), r.selected);
        // The list stays enabled even after the last entry is removed. The Tab count below is adds
        // plus clicks: "C to the top" expects 3 + 2 = 5, and "delete key removes" expects 3 + 0 =
        // 3.
        EXPECT_TRUE(j.form->List1.Enabled());
        // Every button click hands the focus on with one Tab.
        EXPECT_EQ(j.desk->sentKeys(),
                  std::vector<std::string>(std::size_t(r.entries + r.buttonClicks), "{TAB}"));
    }
}

TEST(Join, AddDialogAsksForPostScriptAndPdf) {
    Joiner j;
    std::string a = j.file("a.pdf");
    j.run("click Form1.Command1\nchoose-file " + a + "\n");
    ASSERT_EQ(j.desk->dialogs().size(), 1u);
    const auto& d = j.desk->dialogs()[0];
    EXPECT_FALSE(d.save);
    EXPECT_EQ(d.dialog.DialogTitle, "Öffnen");
    // The length 35 is given so that the embedded NULs are kept: "PostScript + PDF Files" is 22
    // characters, one NUL makes 23, "*.ps;*.pdf;" adds 11 to make 34, and the closing NUL makes
    // 35. Built from a plain literal, the string would end at the first NUL.
    EXPECT_EQ(d.dialog.Filter, std::string("PostScript + PDF Files\0*.ps;*.pdf;\0", 35));
    // An empty InitDir means no start folder is set for the dialog.
    EXPECT_EQ(d.dialog.InitDir, "");
    EXPECT_EQ(entries(*j.form), std::vector<std::string>{a});
}

// One file comes in through the dialog, then a single drop brings two files and a folder. The
// quotes in the script keep "a b.ps" one name despite its blank.
TEST(Join, DroppedFilesAreAddedInTheOrderDropped) {
    Joiner j;
    std::string c = j.file("c.pdf"), a = j.file("a b.ps"), b = j.file("b.pdf");
    fs::create_directories(j.env.root() / "docs/folder");
    std::string folder = (j.env.root() / "docs/folder").string();
    j.run("click Form1.Command1\nchoose-file " + b + "\n" + "drop Form1.List1 " + c + " \"" + a + "\" " +
          folder + "\n");
    // Dropped files follow the dialog's entry in the order dropped. The folder is left out, so
    // only files reach the list.
    EXPECT_EQ(entries(*j.form), (std::vector<std::string>{b, c, a}));
    // A drop is no button: the focus stays.
    EXPECT_EQ(j.desk->sentKeys().size(), 1u);
}

// Command6 shows the help as one message box, and its lines are checked at fixed positions.
TEST(Join, HelpShowsItsLines) {
    Joiner j;
    j.run("click Form1.Command6\n");
    ASSERT_EQ(j.desk->messageBoxes().size(), 1u);
    const auto& box = j.desk->messageBoxes()[0];
    EXPECT_EQ(box.title, "mvjoin");
    EXPECT_EQ(box.buttons, ui::vbInformation);
    auto l = lines(box.prompt, "\r\n");
    // Sixteen pieces when split at CR LF: an English block, a line of 96 underscores at index 7,
    // then a German block.
    ASSERT_EQ(l.size(), 16u);
    EXPECT_EQ(l[0],
              "Choose PDF files to merge and select the order (1st file up). Then press the save button!");
    EXPECT_EQ(l[2], "The files will be merged by Morvane (min. version 2.10)");
    EXPECT_EQ(l[7], std::string(96, '_'));
    EXPECT_EQ(
        l[11],
        "Drücken Sie dann den Speichern Knopf. Die Dateien werden von Morvane.exe (ab 2.10) umgewandelt.");
    // The blank lines are the spacers between the paragraphs of both blocks.
    for (std::size_t i : {1u, 3u, 5u, 8u, 10u, 12u, 14u}) EXPECT_EQ(l[i], "") << i;
    // Only the opening of the two example lines is checked, the converter called with its /m
    // switch, one in each block.
    EXPECT_EQ(l[6].substr(0, 12), "  morvane /m");
    EXPECT_EQ(l[15].substr(0, 12), "  morvane /m");
    // The help button, like any other button, hands the focus on with one Tab.
    EXPECT_EQ(j.desk->sentKeys(), std::vector<std::string>{"{TAB}"});
}

// Expected form: the converter's path, in quotes only when it holds a blank, then /m, then the
// output and each input in double quotes, each followed by a blank, so the line always ends in a
// blank. A quote inside a name becomes \", and a backslash before a closing quote is doubled.
TEST(Join, MergeCommandLine) {
    struct Row {
        const char* name;
        std::string converter, output;
        std::vector<std::string> inputs;
        std::string expected;
    } rows[] = {
        {"two inputs",
         "/opt/morvane/morvane.exe",
         "/D/Out/all.pdf",
         {"/C/a.pdf", "/C/b.pdf"},
         "/opt/morvane/morvane.exe /m \"/D/Out/all.pdf\" \"/C/a.pdf\" \"/C/b.pdf\" "},
        {"no inputs", "/opt/morvane/morvane.exe", "/o.pdf", {}, "/opt/morvane/morvane.exe /m \"/o.pdf\" "},
        {"blanks in names",
         "/opt/morvane/morvane.exe",
         "/home/a/New PDF.pdf",
         {"/home/a/My Files/1 st.pdf"},
         "/opt/morvane/morvane.exe /m \"/home/a/New PDF.pdf\" \"/home/a/My Files/1 st.pdf\" "},
        {"converter folder with a blank",
         "/home/a/My Apps/morvane.exe",
         "/o.pdf",
         {"/a.pdf"},
         "\"/home/a/My Apps/morvane.exe\" /m \"/o.pdf\" \"/a.pdf\" "},
        {"quote in an input stays one name",
         "/m/morvane.exe",
         "/o.pdf",
         {"/x/a\" -dNOSAFER \"b.pdf"},
         "/m/morvane.exe /m \"/o.pdf\" \"/x/a\\\" -dNOSAFER \\\"b.pdf\" "},
        {"backslash before the closing quote",
         "/m/morvane.exe",
         "/o.pdf",
         {"/x/a\\", "/y.pdf"},
         "/m/morvane.exe /m \"/o.pdf\" \"/x/a\\\\\" \"/y.pdf\" "},
        {"backslash inside a name",
         "/m/morvane.exe",
         "/o.pdf",
         {"/x/a\\b.pdf"},
         "/m/morvane.exe /m \"/o.pdf\" \"/x/a\\b.pdf\" "},
    };
    // Each line is checked twice: as text, and by splitting it again as the converter would, to
    // prove that every name comes back whole.
    for (const auto& r : rows) {
        std::string line = mvjoin::MergeCommandLine(r.converter, r.output, r.inputs);
        EXPECT_EQ(line, r.expected) << r.name;
        // What the converter's command-line split makes of it: the names, one each.
        auto parts = platform::splitCommandLine(line);
        // parts.args leaves out the program's own name, so the expected list starts at /m. In
        // "quote in an input stays one name", the -dNOSAFER text must stay inside the input name
        // rather than become an argument of its own.
        std::vector<std::string> args{"/m", r.output};
        args.insert(args.end(), r.inputs.begin(), r.inputs.end());
        EXPECT_EQ(parts.args, args) << r.name;
    }
    // Blanks and parentheses in the output name pass, but a double quote does not, although an
    // input with one is escaped; SaveThatCannotHandOver shows the box given for that case.
    EXPECT_TRUE(mvjoin::OutputNameCanTravel("/home/a/All (1).pdf"));
    EXPECT_FALSE(mvjoin::OutputNameCanTravel("/home/a/\"All\".pdf"));
}

// The script written as the converter records its command line, then loops until the release file
// appears. That file is written only after j.run has returned, so a joiner that waited for the
// converter would never get back here.
TEST(Join, SaveStartsTheConverterWithoutWaiting) {
    Joiner j;
    // A stand-in converter: records what it was given, then waits to be released, so
    // the joiner can be seen going on while it runs.
    fs::path install = j.env.root() / "install";
    // The record folder, which holds the recorded files; the script's loop also ends if this
    // folder is removed.
    fs::path rec = j.env.root() / "rec";
    testsupport::writeFile(install / "morvane",
                           "#!/bin/sh\n"
                           "printf '%s' \"$MORVANE_CMDLINE\" > '" +
                               (rec / "cmdline.tmp").string() +
                               "'\n"
                               "printf '%s\\n' \"$@\" > '" +
                               (rec / "args.txt").string() +
                               "'\n"
                               "mv '" +
                               (rec / "cmdline.tmp").string() + "' '" + (rec / "cmdline.txt").string() +
                               "'\n"
                               "while [ -d '" +
                               rec.string() + "' ] && [ ! -e '" + (rec / "release").string() +
                               "' ]; do sleep 0.05; done\n");
    // The folder must exist before the script writes into it, and while it exists the script keeps
    // looping.
    fs::create_directories(rec);
    // owner_all sets the execute bit, without which the written script could not be started.
    fs::permissions(install / "morvane", fs::perms::owner_all);
    // The install folder is read from HKLM, where the joiner looks for the converter.
    j.setInstallDir(install.string());
    std::string a = j.file("a.pdf"), b = j.file("My b.ps");
    std::string out = (j.env.root() / "Out Folder/all.pdf").string();
    int code = j.run("click Form1.Command1\nchoose-file " + a + "\nclick Form1.Command1\nchoose-file " + b +
                     "\nclick Form1.Command4\nchoose-file " + out + "\nwait-file " +
                     (rec / "cmdline.txt").string() + " 30\n");
    // Writing the release file lets the waiting script end once the run has come back.
    testsupport::writeFile(rec / "release", "");
    EXPECT_EQ(code, 0);
    // The command line seen in MORVANE_CMDLINE is MergeCommandLine's result without the
    // converter's own path: /m, the quoted names in list order, and the trailing blank.
    EXPECT_EQ(testsupport::readFile(rec / "cmdline.txt"), "/m \"" + out + "\" \"" + a + "\" \"" + b + "\" ");
    // The arguments arrive already split, one per line with their quotes gone, so "My b.ps" stays
    // one name.
    EXPECT_EQ(testsupport::readFile(rec / "args.txt"), "/m\n" + out + "\n" + a + "\n" + b + "\n");
    // The joiner stays open with its list.
    EXPECT_TRUE(j.form->Visible());
    EXPECT_EQ(entries(*j.form), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(j.desk->messageBoxes().empty());

    // There are three dialogs, two opens and one save, so index 2 is the save.
    ASSERT_EQ(j.desk->dialogs().size(), 3u);
    const auto& d = j.desk->dialogs()[2];
    EXPECT_TRUE(d.save);
    EXPECT_EQ(d.dialog.DialogTitle, "Speichern");
    // The length 16 is "PDF File" (8), a NUL, "*.pdf;" (6) and the closing NUL. The dialog offers
    // "MultiLink.pdf" as its default name.
    EXPECT_EQ(d.dialog.Filter, std::string("PDF File\0*.pdf;\0", 16));
    EXPECT_EQ(d.dialog.DefaultExt, "*.pdf");
    EXPECT_EQ(d.dialog.FileName, "MultiLink.pdf");
    EXPECT_EQ(d.dialog.InitDir, "");
}

// "{e}" registers a folder that exists but holds no converter. In every row the converter must not
// start, and the list keeps its one entry.
TEST(Join, SaveThatCannotHandOver) {
    struct Row {
        const char* name;
        const char* installDir;  // "{i}" a folder with a converter, "-" none registered
        const char* output;      // "" cancels the dialog
        const char* message;     // "" none
    } rows[] = {
        {"no install folder", "-", "/tmp/x.pdf", "Morvane.exe not found"},
        {"no converter there", "{e}", "/tmp/x.pdf", "Morvane.exe not found"},
        {"cancelled", "{i}", "", ""},
        {"cancelled without converter", "-", "", ""},
        {"quote in the output name", "{i}", "/tmp/\"x\".pdf",
         "A file name with a double quote cannot be given to Morvane:\r\n/tmp/\"x\".pdf"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Joiner j;
        fs::path marker = j.env.root() / "started";
        fs::path install = j.env.root() / "install", empty = j.env.root() / "empty";
        // The converter script only creates the marker, so if the marker is absent at the end, the
        // converter was never started.
        testsupport::writeFile(install / "Morvane", "#!/bin/sh\n: > '" + marker.string() + "'\n");
        fs::permissions(install / "Morvane", fs::perms::owner_all);
        fs::create_directories(empty);
        std::string dir = r.installDir;
        // With "-" nothing is written, so no install folder is registered at all.
        if (dir == "{i}") j.setInstallDir(install.string());
        if (dir == "{e}") j.setInstallDir(empty.string());
        std::string a = j.file("a.pdf");
        // An empty r.output leaves "choose-file" without a name, which cancels the save dialog.
        // Because "cancelled without converter" shows no box, a missing converter is reported only
        // once a name has been chosen.
        j.run("click Form1.Command1\nchoose-file " + a + "\nclick Form1.Command4\nchoose-file " + r.output +
              "\n");
        // A non-empty message means exactly one critical box, titled "Morvane Linker", is
        // expected.
        if (*r.message) {
            ASSERT_EQ(j.desk->messageBoxes().size(), 1u);
            // For the quoted output, the box puts the refused name on a second line after CR LF.
            EXPECT_EQ(j.desk->messageBoxes()[0].prompt, r.message);
            EXPECT_EQ(j.desk->messageBoxes()[0].title, "Morvane Linker");
            EXPECT_EQ(j.desk->messageBoxes()[0].buttons, ui::vbCritical);
        } else {
            EXPECT_TRUE(j.desk->messageBoxes().empty());
        }
        EXPECT_FALSE(fs::exists(marker));
        // The two Tabs come from the Command1 and Command4 clicks; a message box sends none.
        EXPECT_EQ(j.desk->sentKeys().size(), 2u);
    }
}

// The size is stored in HKCU as "height#width", and each part is read with Val. In most rows a
// part that is zero, negative or too large falls back to the design value on its own, and the
// other part is still used: "-5#8000" opens at 6780 x 8000. "700#1000" falls back to the whole
// design size, while "701#1001" is taken as it is. "5000 twips#8000#9" reads only the leading
// numbers and ignores the third part.
TEST(Join, WindowSizeIsKeptBetweenStarts) {
    struct Row {
        const char* name;
        // nullptr leaves the value unwritten, while "" writes an empty value; both open at the
        // design size.
        const char* stored;  // nullptr: not set
        double height, width;
    } rows[] = {
        {"never stored", nullptr, 6780, 10725},
        {"stored", "5000#8000", 5000, 8000},
        {"no hash", "6780", 6780, 10725},
        {"empty", "", 6780, 10725},
        {"fraction", "5000.5#8000", 5000.5, 8000},
        {"negative height keeps the design height", "-5#8000", 6780, 8000},
        {"text after the numbers", "5000 twips#8000#9", 5000, 8000},
        {"no numbers keep the design size", "x#y", 6780, 10725},
        {"zero keeps the design size", "0#0", 6780, 10725},
        {"zero width keeps the design width", "5000#0", 5000, 10725},
        {"no room for the list", "700#1000", 6780, 10725},
        {"just room for the list", "701#1001", 701, 1001},
        {"negative width keeps the design width", "5000#-8000", 5000, 10725},
        {"larger than any window", "1e9#1e30", 6780, 10725},
        {"largest window", "491505#491505", 491505, 491505},
        {"one pixel beyond the largest window", "491520#8000", 6780, 8000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Joiner j;
        if (r.stored)
            Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize, r.stored);
        // An empty script only starts the program, so the size checked is the one the form opened
        // with.
        j.run("");
        EXPECT_EQ(j.form->Height(), r.height);
        EXPECT_EQ(j.form->Width(), r.width);
    }

    // A size that was refused is not written back as the window it would have made.
    for (const char* stored : {"x#y", "0#0", "-1#-1"}) {
        // Closing writes the window's actual size, so after a refused value the design size
        // "6780#10725" is stored.
        SCOPED_TRACE(stored);
        Joiner j;
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize, stored);
        j.run("close Form1\n");
        EXPECT_EQ(Registery1::ReadRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize),
                  "6780#10725");
    }

    // A window that has no room left is not stored over the last usable size.
    {
        Joiner j;
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize, "5000#8000");
        // The resize command takes width then height. A 0 x 0 window is not written on close, so
        // the stored 5000#8000 survives.
        j.run("resize Form1 0 0\nclose Form1\n");
        EXPECT_EQ(Registery1::ReadRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize),
                  "5000#8000");
    }

    // Closing at 5000 x 8000 (height x width) stores 5000#8000; the next start opens so.
    {
        Joiner j;
        // Width 8000 and height 5000 are stored height first, as "5000#8000".
        j.run("resize Form1 8000 5000\nclose Form1\n");
        EXPECT_EQ(Registery1::ReadRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize),
                  "5000#8000");
        // A form loaded straight through ui::Load, outside a scripted run, reads the stored size
        // on its own.
        mvjoin::Form1 again;
        ui::Load(again);
        EXPECT_EQ(again.Height(), 5000);
        EXPECT_EQ(again.Width(), 8000);
    }
}

// The list sits at 120,120 and is the form's width less 1000 and its height less 700: at 10725 x
// 6780 that is 9725 x 6080. The buttons stand 120 right of the list, at 120 + 9725 + 120 = 9965.
// Command6 is placed 375 above the list's bottom (120 + 6080 - 375 = 5825), with Command4 435
// above it.
TEST(Join, ResizePlacesListAndButtons) {
    struct Row {
        const char* name;
        double width, height;
        mvjoin::Form1* dummy;
        ui::Rect list;
        // Command2, Command5 and Command3 are 435 apart and move by half of any change in the
        // list's height: at 8000 x 5000 the list is 1780 lower and they rise by 890.
        double left, top1, top2, top5, top3, top4, top6;
    } rows[] = {
        {"design size",
         10725,
         6780,
         nullptr,
         {120, 120, 9725, 6080},
         9965,
         120,
         2387.5,
         2822.5,
         3257.5,
         5390,
         5825},
        {"8000 x 5000",
         8000,
         5000,
         nullptr,
         {120, 120, 7000, 4300},
         7240,
         120,
         1497.5,
         1932.5,
         2367.5,
         3610,
         4045},
        // Too small for the list: its size stays, the buttons keep to it.
        {"very small",
         900,
         600,
         nullptr,
         {120, 120, 9725, 6080},
         9965,
         120,
         2387.5,
         2822.5,
         3257.5,
         5390,
         5825},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Joiner j;
        // std::to_string writes a double with six decimals, such as "10725.000000", so the resize
        // command is given decimal text.
        j.run("resize Form1 " + std::to_string(r.width) + " " + std::to_string(r.height) + "\n");
        auto& f = *j.form;
        // For "very small", 900 - 1000 would be negative, so the list keeps its last size and
        // every button keeps the place it had at the design size.
        EXPECT_EQ(f.List1.geometry(), r.list);
        for (ui::CommandButton* b :
             {&f.Command1, &f.Command2, &f.Command3, &f.Command4, &f.Command5, &f.Command6}) {
            EXPECT_EQ(b->Left(), r.left) << b->Name();
            EXPECT_EQ(b->Width(), 375) << b->Name();
        }
        EXPECT_EQ(f.Command1.Top(), r.top1);
        EXPECT_EQ(f.Command2.Top(), r.top2);
        EXPECT_EQ(f.Command5.Top(), r.top5);
        EXPECT_EQ(f.Command3.Top(), r.top3);
        EXPECT_EQ(f.Command4.Top(), r.top4);
        EXPECT_EQ(f.Command6.Top(), r.top6);
    }
}

// An empty run shows the window's design state: a sizable border, no stored position and an icon.
// The list is empty and unsorted, so entries stay in the order added.
TEST(Join, TheWindow) {
    Joiner j;
    j.run("");
    auto& f = *j.form;
    EXPECT_EQ(f.Caption(), "Morvane PDF Join");
    EXPECT_EQ(f.BorderStyle(), ui::vbSizable);
    EXPECT_FALSE(f.hasPosition());
    EXPECT_FALSE(f.Icon().empty());
    EXPECT_EQ(f.List1.ListCount(), 0);
    EXPECT_FALSE(f.List1.Sorted());
    // The first five buttons are graphical, showing a picture and no caption, while Command6 shows
    // "?" as text with no picture.
    for (ui::CommandButton* b : {&f.Command1, &f.Command2, &f.Command3, &f.Command4, &f.Command5}) {
        EXPECT_EQ(b->Style(), ui::vbButtonGraphical) << b->Name();
        EXPECT_FALSE(b->Picture().empty()) << b->Name();
        EXPECT_EQ(b->Caption(), "") << b->Name();
    }
    EXPECT_EQ(f.Command6.Caption(), "?");
    EXPECT_TRUE(f.Command6.Picture().empty());
}

// Val skips leading blanks and reads the longest leading decimal number, giving 0 when there is
// none: "7e" gives 7 because an exponent with no digits is not taken, "0x10" gives 0 because hex
// is not read, and "inf" also gives 0.
TEST(Join, Val) {
    struct Row {
        const char* text;
        double value;
    } rows[] = {{"6780", 6780}, {"  12.5x", 12.5}, {"-5", -5},  {"abc", 0},  {"", 0},
                {"1e3", 1000},  {"7e", 7},         {".5", 0.5}, {"0x10", 0}, {"inf", 0}};
    for (const auto& r : rows) EXPECT_EQ(mvjoin::Val(r.text), r.value) << r.text;
    // SizeText writes height#width, with whole numbers written without decimals and fractions kept
    // as they are.
    EXPECT_EQ(mvjoin::SizeText(6780, 10725), "6780#10725");
    EXPECT_EQ(mvjoin::SizeText(5000.5, 8000), "5000.5#8000");
}
