// The launcher's command line: arguments, ";" lists, the subject and the usage box.

#include <gtest/gtest.h>

#include <filesystem>

#include "mvmailer/form1.h"
#include "mvmailer/send_mail1.h"
#include "recording_host.h"
#include "temp_env.h"
#include "ui/msgbox.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The five arguments in the launcher's order.
Strings fiveTokens(std::string line) {
    // NextToken consumes from the string it is given, so five calls on the same copy yield
    // successive arguments, and each call after the end yields "".
    Strings out;
    for (int i = 0; i < 5; ++i) out.push_back(Form1::NextToken(line));
    return out;
}

}  // namespace

// Only spaces separate, and a run of them counts as one; a tab is part of the token. A quote opens
// a token only at its start and ends it at the closing quote, so "\"a\"b c" gives a, b, c. An
// unclosed quote runs to the end of the line, and "\"\"" still counts as one empty token.
TEST(NextToken, TakesTheFiveArguments) {
    struct Row {
        const char* name;
        std::string line;
        Strings tokens;
    } rows[] = {
        {"converterCall", "\"C:\\PDF\\Brief.pdf\"", {"C:\\PDF\\Brief.pdf", "", "", "", ""}},
        {"allFiveUnquoted",
         "a.pdf Hallo to@x.de cc@x.de bcc@x.de",
         {"a.pdf", "Hallo", "to@x.de", "cc@x.de", "bcc@x.de"}},
        {"severalBlanksCountAsOne", "a.pdf    Hallo   to@x.de", {"a.pdf", "Hallo", "to@x.de", "", ""}},
        {"leadingBlanks", "   a.pdf", {"a.pdf", "", "", "", ""}},
        {"trailingBlank", "a.pdf ", {"a.pdf", "", "", "", ""}},
        {"quotedWithBlanks",
         "\"/tmp/my file.pdf\" \"Hello world\" to@x.de",
         {"/tmp/my file.pdf", "Hello world", "to@x.de", "", ""}},
        {"quoteInsideWordIsOrdinary", "a\"b c", {"a\"b", "c", "", "", ""}},
        {"textRightAfterClosingQuote", "\"a\"b c", {"a", "b", "c", "", ""}},
        {"emptyQuoted", "\"\" body", {"", "body", "", "", ""}},
        {"unclosedQuoteRunsToTheEnd", "\"my file.pdf body", {"my file.pdf body", "", "", "", ""}},
        {"tabIsNoBlank", "a\tb c", {"a\tb", "c", "", "", ""}},
        {"moreThanFiveIgnored", "1 2 3 4 5 6", {"1", "2", "3", "4", "5"}},
        {"onlyBlanks", "   ", {"", "", "", "", ""}},
    };
    for (auto& r : rows) EXPECT_EQ(fiveTokens(r.line), r.tokens) << r.name;
}

// The count is the number of separators plus one, less one when the text ends in a separator, and
// zero for empty text: ";;" gives 2 + 1 - 1 = 2, and "a;;b" gives 3.
TEST(CountListItems, CountsItemsNotSeparators) {
    struct Row {
        const char* name;
        const char* text;
        int count;
    } rows[] = {
        {"empty", "", 0},
        {"one", "a", 1},
        {"two", "a;b", 2},
        {"trailingSeparator", "a;b;", 2},
        {"emptyBetween", "a;;b", 3},
        {"onlySeparator", ";", 1},
        {"twoSeparators", ";;", 2},
        {"blank", " ", 1},
        {"leadingSeparator", ";a", 2},
    };
    for (auto& r : rows) EXPECT_EQ(SendMail1::CountListItems(r.text, ";"), r.count) << r.name;
}

// Items are split at each separator and trimmed of spaces only, so tabs stay. Inner empty items
// are kept, but one trailing empty item is dropped: "a;b;;" gives a, b, "". The item counts agree
// with CountListItems.
TEST(SplitList, TrimsItemsAndKeepsEmptyOnes) {
    struct Row {
        const char* name;
        const char* text;
        Strings items;
    } rows[] = {
        {"empty", "", {}},
        {"one", "a@x.de", {"a@x.de"}},
        {"blankAfterSeparatorAndTrailingOne", "a@x.de; b@x.de;", {"a@x.de", "b@x.de"}},
        {"blanksAtBothEnds", "  a@x.de  ;  b@x.de  ", {"a@x.de", "b@x.de"}},
        {"emptyBetween", "a;;b", {"a", "", "b"}},
        {"trailingEmptyAfterDouble", "a;b;;", {"a", "b", ""}},
        {"onlySeparator", ";", {""}},
        {"blankInsideKept", "my file.pdf;b.pdf", {"my file.pdf", "b.pdf"}},
        {"tabsAreNoBlanks", "\ta\t", {"\ta\t"}},
    };
    for (auto& r : rows) EXPECT_EQ(SendMail1::SplitList(r.text, ";"), r.items) << r.name;
}

// The subject names the file only when the argument is a path that finds an existing file. A link
// gives its own name, not its target's. Folders, ";" lists, backslash paths and missing names all
// leave only "Morvane: ".
TEST(Subject, NamesTheFileTheFileSystemHas) {
    testsupport::TempEnv env;
    fs::path pdf = env.root() / "PDF";
    testsupport::writeFile(pdf / "Brief.pdf", "%PDF");
    testsupport::writeFile(pdf / "Mein Brief.pdf", "%PDF");
    testsupport::writeFile(pdf / "Grüße.pdf", "%PDF");
    fs::create_symlink(pdf / "Brief.pdf", pdf / "Link.pdf");
    struct Row {
        const char* name;
        std::string argument;
        std::string subject;
    } rows[] = {
        {"file", (pdf / "Brief.pdf").string(), "Morvane: Brief.pdf"},
        {"blanks", (pdf / "Mein Brief.pdf").string(), "Morvane: Mein Brief.pdf"},
        {"umlauts", (pdf / "Grüße.pdf").string(), "Morvane: Grüße.pdf"},
        {"linkKeepsItsName", (pdf / "Link.pdf").string(), "Morvane: Link.pdf"},
        {"missing", (pdf / "Nicht da.pdf").string(), "Morvane: "},
        {"otherLetterCase", (pdf / "brief.pdf").string(), "Morvane: "},
        {"folder", pdf.string(), "Morvane: "},
        {"list", (pdf / "Brief.pdf").string() + ";" + (pdf / "Grüße.pdf").string(), "Morvane: "},
        {"windowsPath", "C:\\PDF\\Brief.pdf", "Morvane: "},
        {"empty", "", "Morvane: "},
    };
    for (auto& r : rows) EXPECT_EQ(Form1::subjectFor(r.argument), r.subject) << r.name;
}

// An empty command line shows the usage in one OK-only box with no icon, returns 0 and starts
// nothing; the recording host keeps the boxes shown and the programs started.
TEST(Usage, FourteenLinesInABoxWithoutIcon) {
    mailtest::RecordingHost host;
    EXPECT_EQ(Form1::Form_Load(""), 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].buttons, ui::vbOKOnly);
    EXPECT_EQ(host.boxes[0].title, "mvMailer");
    EXPECT_TRUE(host.started.empty());

    const std::string& text = host.boxes[0].prompt;
    Strings lines;
    // Each pass takes the text up to the next CR LF. Once no CR LF is left, the rest is taken as
    // the last line, and the loop ends.
    for (size_t start = 0;;) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(
        lines[0],
        "Call     \"mvmailer.exe file message Reciptient cc bcc\"           to open a mail with attachment");
    EXPECT_EQ(lines[2], "Also possible: ");
    EXPECT_EQ(lines[4], "\"mvmailer.exe file\" (always with full path!)");
    EXPECT_EQ(lines[8], std::string(17, '~'));
    EXPECT_EQ(lines[13], "Other Mapi compatible Mailers - not tested...");
    for (int empty : {1, 3, 6}) EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
    // The first LF in the prompt must be the one right after the first CR, so no bare LF comes
    // before it.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end in CR LF";
}
