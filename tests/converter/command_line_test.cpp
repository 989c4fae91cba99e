// The command-line forms: the label and start mode at start, and the names a
// conversion takes from the same text.

#include "converter/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "converter_env.h"

using namespace Morvane1;
namespace fs = std::filesystem;

// The rows show that only lowercase /a and /m switch modes, while /q and /Q both turn quiet on,
// and "config" counts only when lowercase. A "/a" or "/m" inside a path such as "/home/anna" or
// "/media" is no switch. In the quiet form, the text after "/q /o" keeps its leading blank, giving
// "Interleaf File " + " /out/x.pdf /in/x.ps" with two blanks. With /a, the text before the switch
// is kept with its trailing blank, and the text after it is dropped.
TEST(StartModeFor, FirstMatchingFormDecides) {
    // ConverterEnv resets the converter state and fills the message table for its default language
    // before any label is built.
    convtest::ConverterEnv c;
    struct Row {
        const char* name;
        std::string commandLine;
        std::string label;
        bool quiet, autoRun, config;
    } rows[] = {
        {"empty", "", "No File! Doubleclick a .ps or .prn file to run Morvane!", false, false, false},
        {"quiet", "/q /o /out/x.pdf /in/x.ps", "Interleaf File  /out/x.pdf /in/x.ps", true, false, false},
        {"quietUpperCase", "/Q /O x.pdf y.ps", "Interleaf File  x.pdf y.ps", true, false, false},
        {"quotedWithA", "\"/home/u/Brief.ps\" /a", "Converting \"/home/u/Brief.ps\" ", false, true, false},
        {"textAfterAIgnored", "x.ps /a more", "Converting x.ps ", false, true, false},
        {"capitalAIsNoSwitch", "x.ps /A", "Converting x.ps /A", false, false, false},
        {"pathWithSlashA", "/home/anna/a.ps", "Converting /home/anna/a.ps", false, false, false},
        {"quotedPathWithA", "\"/a b/x.ps\"", "Converting \"/a b/x.ps\"", false, false, false},
        {"config", "config", "Configure Morvane now.", false, false, true},
        {"configUpperCase", "CONFIG", "Converting CONFIG", false, false, false},
        {"merge", "/m \"/o/out.pdf\" \"/i/a.pdf\" \"/i/b.pdf\" ", "Converting /o/out.pdf", false, true,
         false},
        {"mergeCapitalM", "/M \"/o/out.pdf\" \"/i/a.pdf\" ", "Converting /M \"/o/out.pdf\" \"/i/a.pdf\" ",
         false, false, false},
        {"mediaPathIsNoMerge", "/media/usb/x.ps", "Converting /media/usb/x.ps", false, false, false},
        {"plainFile", "/home/u/x.ps", "Converting /home/u/x.ps", false, false, false},
    };
    for (auto& r : rows) {
        StartMode m = StartModeFor(r.commandLine);
        EXPECT_EQ(m.label, r.label) << r.name;
        EXPECT_EQ(m.quiet, r.quiet) << r.name;
        EXPECT_EQ(m.forceAutoRun, r.autoRun) << r.name;
        EXPECT_EQ(m.config, r.config) << r.name;
    }
}

// Only the lowercase forms skip the countdown: /a after a file, or a leading /m. "/M" and a plain
// file do not.
TEST(StartsWithoutCountdown, OnlyTheSwitches) {
    struct Row {
        const char* name;
        const char* commandLine;
        bool shortWait;
    } rows[] = {
        {"assistant", "\"/x/a.ps\" /a", true},
        {"merge", "/m \"/o.pdf\" \"/a.pdf\"", true},
        {"capitalMerge", "/M \"/o.pdf\" \"/a.pdf\"", false},
        {"plain", "/x/a.ps", false},
        {"empty", "", false},
    };
    for (auto& r : rows) EXPECT_EQ(StartsWithoutCountdown(r.commandLine), r.shortWait) << r.name;
}

// A quoted name keeps its quotes, and the text after it is ignored. An unquoted name ends at the
// first blank, so "/My Files/a.ps" gives "/My". An unclosed quote returns the whole text.
TEST(SingleInputName, QuotedBareOrCutAtBlank) {
    struct Row {
        const char* name;
        const char* commandLine;
        const char* input;
    } rows[] = {
        {"quotedWithA", "\"/my files/a.ps\" /a", "\"/my files/a.ps\""},
        {"quotedRestIgnored", "\"/x/a.ps\" trailing words", "\"/x/a.ps\""},
        {"bare", "/x/a.ps", "/x/a.ps"},
        {"bareWithA", "/x/a.ps /a", "/x/a.ps"},
        {"unquotedBlankCut", "/My Files/a.ps", "/My"},
        {"unclosedQuote", "\"/x/a.ps", "\"/x/a.ps"},
    };
    for (auto& r : rows) EXPECT_EQ(SingleInputName(r.commandLine), r.input) << r.name;
}

// A final ".ps" in any letter case becomes ".pdf". Endings such as ".prn", ".txt" and ".eps" keep
// their name and get ".pdf" appended, and a ".psd" folder name is left alone.
TEST(OutputNameFor, PdfBesideTheInput) {
    struct Row {
        const char* name;
        const char* input;
        const char* output;
    } rows[] = {
        {"ps", "/in/brief.ps", "/in/brief.pdf"},
        {"upperCasePs", "/in/Brief.PS", "/in/Brief.pdf"},
        {"prn", "/in/x.prn", "/in/x.prn.pdf"},
        {"txt", "/in/notes.txt", "/in/notes.txt.pdf"},
        {"lastDotP", "/in/a.ps.prn", "/in/a.ps.pdf"},
        {"psInFolderOnly", "/in/my.psd/notes.txt", "/in/my.psd/notes.txt.pdf"},
        {"eps", "/in/figure.eps", "/in/figure.eps.pdf"},
        {"noFolder", "a.ps", "a.pdf"},
    };
    for (auto& r : rows) EXPECT_EQ(OutputNameFor(r.input), r.output) << r.name;
}

// Names keep their letter case. An output without ".pdf" fails and leaves both names empty, but a
// missing input still passes with an empty input.
TEST(QuietFormNames, KeepLetterCase) {
    struct Row {
        const char* name;
        const char* commandLine;
        bool ok;
        const char* output;
        const char* input;
    } rows[] = {
        {"plain", "/q /o /out/x.pdf /in/x.ps", true, "/out/x.pdf", "/in/x.ps"},
        {"capitals", "/Q /O /Out/Report.PDF /In/Report.ps", true, "/Out/Report.PDF", "/In/Report.ps"},
        {"noPdf", "/q /o /out/x /in/x.ps", false, "", ""},
        {"noInput", "/q /o /out/x.pdf", true, "/out/x.pdf", ""},
    };
    for (auto& r : rows) {
        QuietNames q = QuietFormNames(r.commandLine);
        EXPECT_EQ(q.ok, r.ok) << r.name;
        EXPECT_EQ(q.output, r.output) << r.name;
        EXPECT_EQ(q.input, r.input) << r.name;
    }
}

// The output loses its quotes, and the input list after it is passed on exactly, trailing blank
// included. With no inputs, or with an unclosed quote, ok is false, yet the output name is still
// filled.
TEST(MergeFormNames, OutputAndTheListUnchanged) {
    struct Row {
        const char* name;
        const char* commandLine;
        bool ok;
        const char* output;
        const char* list;
    } rows[] = {
        {"joiner", "/m \"/o/all.pdf\" \"/i/a.pdf\" \"/i/b c.pdf\" ", true, "/o/all.pdf",
         "\"/i/a.pdf\" \"/i/b c.pdf\" "},
        {"capital", "/M \"/o/all.pdf\" \"/i/a.pdf\"", true, "/o/all.pdf", "\"/i/a.pdf\""},
        {"noInputs", "/m \"/o/all.pdf\" ", false, "/o/all.pdf", ""},
        {"noClosingQuote", "/m \"/o/all.pdf", false, "/o/all.pdf", ""},
    };
    for (auto& r : rows) {
        MergeNames m = MergeFormNames(r.commandLine);
        EXPECT_EQ(m.ok, r.ok) << r.name;
        EXPECT_EQ(m.output, r.output) << r.name;
        EXPECT_EQ(m.inputList, r.list) << r.name;
    }
}

// A number in parentheses before ".pdf" is counted up ("brief(999)" to "brief(1000)"); otherwise
// "(1)" is added. Empty parentheses are not a number, so "a()" becomes "a()(1)".
TEST(NextNumberedName, Sequence) {
    convtest::ConverterEnv c;
    struct Row {
        const char* name;
        const char* from;
        const char* next;
    } rows[] = {
        {"first", "brief.pdf", "brief(1).pdf"},
        {"second", "brief(1).pdf", "brief(2).pdf"},
        {"threeDigits", "brief(999).pdf", "brief(1000).pdf"},
        {"brackets", "Bericht [final].pdf", "Bericht [final](1).pdf"},
        {"prn", "x.prn.pdf", "x.prn(1).pdf"},
        {"emptyParens", "a().pdf", "a()(1).pdf"},
    };
    for (auto& r : rows) EXPECT_EQ(NextNumberedName(r.from), r.next) << r.name;
}

TEST(NextNumberedName, FourDigitsDrawFromTheFixedSequence) {
    convtest::ConverterEnv c;
    double first = Rnd();
    Morvane1::resetState();
    unsigned long long expected = (unsigned long long)(99999999 * first) + 2;
    EXPECT_EQ(NextNumberedName("brief(1000).pdf"), "brief(" + std::to_string(expected) + ").pdf");
    // The generator is never seeded: a new process draws the same number again.
    Morvane1::resetState();
    EXPECT_EQ(NextNumberedName("brief(1000).pdf"), "brief(" + std::to_string(expected) + ").pdf");
}

// The search takes the first free name from a.pdf, a(1).pdf and on, so a.pdf wins even when
// a(1).pdf exists. Parentheses in the file name become brackets, while those in the folder name
// stay.
TEST(NumberedOutputName, FirstFreeNameInTheInputsFolder) {
    struct Row {
        const char* name;
        std::vector<std::string> existing;  // relative to the folder
        const char* folder;
        const char* output;
        const char* expected;
    } rows[] = {
        {"free", {}, "out", "a.pdf", "a.pdf"},
        {"threeTaken", {"a.pdf", "a(1).pdf", "a(2).pdf"}, "out", "a.pdf", "a(3).pdf"},
        {"gapAtStart", {"a(1).pdf"}, "out", "a.pdf", "a.pdf"},
        {"parenthesesInName", {}, "out", "Bericht (final).pdf", "Bericht [final].pdf"},
        {"parenthesesTaken", {"Bericht [final].pdf"}, "out", "Bericht (final).pdf", "Bericht [final](1).pdf"},
        {"parenthesesInFolder", {"a.pdf"}, "Work (old)", "a.pdf", "a(1).pdf"},
        {"danglingLinkCounts", {"@a.pdf"}, "out", "a.pdf", "a(1).pdf"},
    };
    for (auto& r : rows) {
        // A fresh ConverterEnv per row gives each row its own temporary root, so files from one
        // row never count as taken in another.
        convtest::ConverterEnv c;
        fs::path dir = c.env.root() / r.folder;
        fs::create_directories(dir);
        for (auto& e : r.existing) {
            // "@" marks a symlink to a target that does not exist. The "danglingLinkCounts" row
            // expects a(1).pdf, so such a link still counts as a taken name.
            if (e[0] == '@')
                fs::create_symlink(dir / "nowhere", dir / e.substr(1));
            else
                testsupport::writeFile(dir / e, "x");
        }
        EXPECT_EQ(NumberedOutputName((dir / r.output).string()), (dir / r.expected).string()) << r.name;
    }
}
