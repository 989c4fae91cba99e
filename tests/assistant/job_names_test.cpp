// Reading a job's comment lines and deriving file names from its title.

#include "assistant/job_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "common/quit_request.h"
#include "temp_env.h"

using namespace jobnames;

namespace {

// Checks how job file names are derived from the title line of a print job and how comment lines
// are found in job files. Table-driven cases feed a header line to DeriveJobName or
// DeriveCollectName and compare the name it gives. DecodePsString, CommentValue and ForValue are
// checked on the string forms CUPS writes, while CutToBytes and UniqueName are checked on byte
// limits and name clashes. FindLine and FindDscComment are run on real temporary files, covering
// line endings, a read-size boundary and files that must not be opened.
struct NameCase {
    // Becomes the test's suffix.
    const char* name;
    // A whole header line as read from the job.
    std::string line;
    // The file name the function must give.
    std::string expected;
};

class DeriveJobNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeriveJobNameTest, GivesTheName) {
    EXPECT_EQ(DeriveJobName(GetParam().line), GetParam().expected);
}

// In these cases only an extension of exactly three characters is cut, four characters or one
// stay, and each forbidden character, backslash and colon included, becomes one dash:
// "C:\Daten\Plan.xls" gives "C--Daten-Plan.ps".
INSTANTIATE_TEST_SUITE_P(
    Titles, DeriveJobNameTest,
    ::testing::Values(
        NameCase{"WordDocument", "%%Title: Microsoft Word - Brief.doc", "Microsoft Word - Brief.ps"},
        NameCase{"WindowsPath", "%%Title: C:\\Daten\\Plan.xls", "C--Daten-Plan.ps"},
        NameCase{"FourLetterExtensionStays", "%%Title: notes.html", "notes.html.ps"},
        NameCase{"VersionNumberStays", "%%Title: Bericht 3.2", "Bericht 3.2.ps"},
        NameCase{"EndsInDashNothingCut", "%%Title: Frage?", "Frage-.ps"},
        NameCase{"NoBlankAfterColon", "%%Title:Brief", "rief.ps"},
        NameCase{"EmptyTitle", "%%Title: ", "NewPDF.ps"},
        NameCase{"OnlyForbiddenCharacters", "%%Title: ?*/", "---.ps"},
        NameCase{"AllTwentySixForbidden",
                 "%%Title: a!\"%&/=?`\xC2\xB4\xC2\xB0^\\*'\xC2\xB2\xC2\xB3{[]}<>|@:;b",
                 "a--------------------------b.ps"},
        NameCase{"CommaDotParenthesesStay", "%%Title: a, b (c).d", "a, b (c).d.ps"},
        NameCase{"LowerCaseKeyword", "%%title: x.txt", "x.ps"},
        NameCase{"CrLfCut", "%%Title: Brief.txt\r\n%%For: anna", "Brief.ps"},
        NameCase{"LfOnlyJobReadsAsOneLine", "%%Title: Brief.txt\n%%For: anna\n%%Pages: 1", "Brief.ps"},
        NameCase{"ExtensionCountedInCharactersNotBytes", "%%Title: x.üb", "x.üb.ps"},
        NameCase{"UmlautBeforeExtensionDot", "%%Title: Grüße.pdf", "Grüße.ps"},
        // CUPS writes the title as a PostScript string.
        NameCase{"CupsTitle", "%%Title: (Brief Test)", "Brief Test.ps"},
        NameCase{"CupsOctalUtf8", "%%Title: (Brief an M\\303\\274ller \\(final\\).txt)",
                 "Brief an Müller (final).ps"},
        NameCase{"CupsBalancedParentheses", "%%Title: (Brief (final).txt)", "Brief (final).ps"},
        NameCase{"CupsEscapedNewlineCuts", "%%Title: (eins\\nzwei)", "eins.ps"},
        NameCase{"CupsNulBecomesDash", "%%Title: (a\\000b)", "a-b.ps"},
        NameCase{"CupsStringTrailingBlanks", "%%Title: (Brief)  ", "Brief.ps"},
        NameCase{"CupsEmptyString", "%%Title: ()", "NewPDF.ps"},
        NameCase{"PlainTextThatOpensAParenthesis", "%%Title: (draft notes", "(draft notes.ps"},
        NameCase{"PlainTextWithTextAfterTheParenthesis", "%%Title: (draft) notes.txt", "(draft) notes.ps"},
        NameCase{"QuitRequest", QuitRequest::kJobLine, " BeEnde dIch, MorvaneA.EXE-.ps"}),
    [](const auto& info) { return std::string(info.param.name); });

// A title must never give a file that the user cannot see or type: no hidden name, no
// "." or "..", no tab, escape or other control character in it.
INSTANTIATE_TEST_SUITE_P(
    VisibleNames, DeriveJobNameTest,
    ::testing::Values(
        NameCase{"Dot", "%%Title: .", "NewPDF.ps"}, NameCase{"DotDot", "%%Title: ..", "NewPDF.ps"},
        NameCase{"OnlyAnExtension", "%%Title: .txt", "NewPDF.ps"},
        NameCase{"DotsAndBlanks", "%%Title: . . .", "NewPDF.ps"},
        NameCase{"OnlyBlanks", "%%Title:    ", "NewPDF.ps"},
        NameCase{"HiddenName", "%%Title: .hidden report", "_.hidden report.ps"},
        NameCase{"HiddenNameWithExtension", "%%Title: .bashrc.txt", "_.bashrc.ps"},
        NameCase{"CupsStringOfADot", "%%Title: (.)", "NewPDF.ps"},
        NameCase{"CupsHiddenName", "%%Title: (.profile)", "_.profile.ps"},
        NameCase{"DotInsideStays", "%%Title: a.b cd", "a.b cd.ps"},
        NameCase{"LeadingBlankThenDotIsVisible", "%%Title:  .x", " .x.ps"},
        NameCase{"RawTabAndDelete", "%%Title: a\tb\x7f" "c", "a b c.ps"},
        NameCase{"CupsEscapes", "%%Title: (a\\tb\\033c\\177d\\001e)", "a b c d e.ps"},
        NameCase{"AllLowControls",
                 std::string("%%Title: (x") + "\\001\\002\\003\\004\\005\\006\\007\\010\\011\\013\\014"
                     "\\016\\017\\020\\021\\022\\023\\024\\025\\026\\027\\030\\031\\032\\033\\034\\035"
                     "\\036\\037y)",
                 "x" + std::string(29, ' ') + "y.ps"},
        NameCase{"Latin1Controls", "%%Title: (a\\302\\205b\\302\\237c)", "a b c.ps"},
        NameCase{"NonControlsAroundThemStay", "%%Title: (\\302\\240\\303\\274)", "\xC2\xA0\xC3\xBC.ps"},
        NameCase{"ControlThenDotStaysVisible", "%%Title: (\\t.x)", " .x.ps"},
        NameCase{"NulStillADash", "%%Title: (\\000.x)", "-.x.ps"}),
    [](const auto& info) { return std::string(info.param.name); });

// The quit request's derived name carries the marker the watcher looks for, and its collected text
// plus ".ps" matches the collect name.
TEST(DeriveJobName, QuitRequestShowsTheWatchersMarker) {
    EXPECT_NE(DeriveJobName(QuitRequest::kJobLine).find(QuitRequest::kWatcherMarker), std::string::npos);
    EXPECT_EQ(CollectText(QuitRequest::kJobLine) + ".ps", QuitRequest::kCollectName);
}

// 200 two-byte characters are 400 bytes, more than the stem may hold; an even stem length proves
// that no character was split.
TEST(DeriveJobName, LongTitleIsCutAtACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 200; ++i) title += "ü";  // 400 bytes
    std::string name = DeriveJobName("%%Title: " + title);
    // Strips the three bytes of ".ps".
    std::string stem = name.substr(0, name.size() - 3);
    EXPECT_LE(stem.size(), kMaxStemBytes);
    EXPECT_EQ(stem.size() % 2, 0u) << "a UTF-8 sequence was split";
    EXPECT_EQ(name.substr(name.size() - 3), ".ps");
    // Room for the converter's numbered PDF name within the 255-byte limit.
    EXPECT_LE(stem.size() + std::string("(99999999).pdf").size(), 255u);
}

// Collect names differ from job names: the path before the last slash goes, the name is cut at the
// first dot, a comma is forbidden, and a leading dot gives "NewPDF.ps" instead of "_".
class CollectNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CollectNameTest, GivesTheName) {
    EXPECT_EQ(DeriveCollectName(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, CollectNameTest,
    ::testing::Values(NameCase{"PathInTitle", "%%Title: Microsoft Word - C:/Texte/Brief.doc", "Brief.ps"},
                      NameCase{"CutAtFirstDot", "%%Title: Bericht 3.2", "Bericht 3.ps"},
                      NameCase{"CommaIsForbiddenHere", "%%Title: a, b", "a- b.ps"},
                      NameCase{"Empty", "%%Title: ", "NewPDF.ps"},
                      NameCase{"CupsString", "%%Title: (Brief an M\\303\\274ller.txt)", "Brief an Müller.ps"},
                      NameCase{"QuitRequest", QuitRequest::kJobLine, " BeEnde dIch- MorvaneA.ps"},
                      NameCase{"OnlyADot", "%%Title: (.hidden)", "NewPDF.ps"},
                      NameCase{"ControlCharacters", "%%Title: (a\\tb\\033c)", "a b c.ps"}),
    [](const auto& info) { return std::string(info.param.name); });

// expected is empty when the text is not one whole PostScript string.
struct DecodeCase {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

class DecodePsStringTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePsStringTest, Decodes) {
    EXPECT_EQ(DecodePsString(GetParam().text), GetParam().expected);
}

// Octal escapes take one to three digits, so "\1011" is "A" followed by "1"; an unknown escape
// keeps only its letter; nested parentheses must balance; nothing may follow the closing one.
INSTANTIATE_TEST_SUITE_P(
    Strings, DecodePsStringTest,
    ::testing::Values(DecodeCase{"Plain", "(abc)", "abc"},
                      DecodeCase{"Escapes", "(a\\\\b\\(c\\)\\t)", "a\\b(c)\t"},
                      DecodeCase{"OneTwoThreeDigitOctal", "(\\7\\41\\101)", std::string("\x07!A")},
                      DecodeCase{"OctalStopsAfterThreeDigits", "(\\1011)", "A1"},
                      DecodeCase{"UnknownEscapeDropsBackslash", "(\\q)", "q"},
                      DecodeCase{"Nested", "(a(b)c)", "a(b)c"}, DecodeCase{"NotAString", "abc", std::nullopt},
                      DecodeCase{"Unbalanced", "(a(b)", std::nullopt},
                      DecodeCase{"TextAfter", "(a) b", std::nullopt},
                      DecodeCase{"DanglingBackslash", "(a\\", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 lead byte at the end whose sequence is not complete is dropped, whether it came from an
// octal escape or raw bytes; Latin-1 bytes that are not UTF-8 at all stay.
TEST(CommentValue, AHalfCharacterAtTheEndOfAUtf8TitleGoes) {
    struct Row {
        const char* name;
        std::string line, value;
    } rows[] = {
        {"cut after the first of two bytes", "(Br\\303\\274cke M\\303)", "Br\xc3\xbc" "cke M"},
        {"cut after two of three bytes", "Euro \xe2\x82", "Euro "},
        {"whole characters stay", "(M\\303\\274ller)", "M\xc3\xbcller"},
        {"a Latin-1 title stays as it is", "M\xfcller \xe4", "M\xfcller \xe4"},
    };
    // The row's name is printed with any failure.
    for (auto& r : rows) EXPECT_EQ(CommentValue(r.line), r.value) << r.name;
}

// The value may be plain or a PostScript string, and it ends before a following LF.
TEST(ForValue, CupsAndPlainForLines) {
    EXPECT_EQ(ForValue("%%For: anna"), "anna");
    EXPECT_EQ(ForValue("%%For: (anna)"), "anna");
    EXPECT_EQ(ForValue("%%For: (J\\303\\266rg)\n%%Pages: 1"), "Jörg");
}

// "ü" is two bytes: a limit of 2 would split it, so only "a" is kept; 3 fits "aü"; a limit above
// the length returns the whole string.
TEST(CutToBytes, NeverSplitsASequence) {
    EXPECT_EQ(CutToBytes("aüb", 2), "a");
    EXPECT_EQ(CutToBytes("aüb", 3), "aü");
    EXPECT_EQ(CutToBytes("abc", 5), "abc");
}

// An "I" is put before the first ".ps" until the path in the folder is free; the result has no
// folder, and anything after that first ".ps" is dropped.
TEST(UniqueName, AppendsCapitalIBeforeTheFirstPs) {
    std::set<std::string> there = {"/o/Brief.ps", "/o/BriefI.ps"};
    auto exists = [&](const std::string& p) { return there.count(p) > 0; };
    EXPECT_EQ(UniqueName("/o/", "Brief.ps", exists), "BriefII.ps");
    EXPECT_EQ(UniqueName("/o/", "Other.ps", exists), "Other.ps");
    there = {"/o/a.ps.b.ps"};
    EXPECT_EQ(UniqueName("/o/", "a.ps.b.ps", exists), "aI.ps");
}

// With the stem at its longest, one character is dropped for each "I" added, so the name never
// grows past the limit.
TEST(UniqueName, GoesOnWhenTheNameIsAsLongAsItMayBe) {
    std::string stem(kMaxStemBytes, 'x');
    std::set<std::string> there = {"/o/" + stem + ".ps"};
    auto exists = [&](const std::string& p) { return there.count(p) > 0; };
    std::string next = UniqueName("/o/", stem + ".ps", exists);
    EXPECT_EQ(next, std::string(kMaxStemBytes - 1, 'x') + "I.ps");
    there.insert("/o/" + next);
    std::string after = UniqueName("/o/", stem + ".ps", exists);
    EXPECT_EQ(after, std::string(kMaxStemBytes - 2, 'x') + "II.ps");
}

// When every candidate exists it returns an empty string, so the search ends even if every name is
// taken.
TEST(UniqueName, GivesUpOnlyWhenNothingIsLeft) {
    auto always = [](const std::string&) { return true; };
    EXPECT_EQ(UniqueName("/o/", "ab.ps", always), "");
}

struct FindCase {
    const char* name;
    std::string content;
    bool found;
    std::string text;
    // Line ends passed before the matching line.
    long linesBefore;
};

class FindLineTest : public ::testing::TestWithParam<FindCase> {};

// The keyword is matched in any letter case and the text starts at the keyword, without the "%%".
TEST_P(FindLineTest, FindsTheFirstLine) {
    testsupport::TempEnv env;
    auto path = env.root() / "job.ps";
    testsupport::writeFile(path, GetParam().content);
    FoundLine l = FindLine(path.string(), "title");
    EXPECT_TRUE(l.opened);
    EXPECT_EQ(l.found, GetParam().found);
    EXPECT_EQ(l.text, GetParam().text);
    EXPECT_EQ(l.linesBefore, GetParam().linesBefore);
}

// Only a CR counts a line: with LF-only lines the match has 0 lines before it, yet its text still
// stops before the LF.
INSTANTIATE_TEST_SUITE_P(
    Jobs, FindLineTest,
    ::testing::Values(FindCase{"CrLfLines", "%!PS\r\n%%Creator: x\r\n%%Title: Brief\r\n", true,
                               "Title: Brief", 2},
                      FindCase{"LoneCrEndsALine", "%!PS\r%%Title: Brief\r", true, "Title: Brief", 1},
                      FindCase{"LfDoesNotEndALine", "%!PS\n%%Creator: x\n%%Title: Brief\n%%For: a\n", true,
                               "Title: Brief", 0},
                      FindCase{"AnyLetterCase", "%!PS\r\n%%TITLE: x\r\n", true, "TITLE: x", 1},
                      FindCase{"NoTitle", "%!PS\r\nshowpage\r\n", false, "", 2},
                      FindCase{"Empty", "", false, "", 0},
                      FindCase{"Binary", std::string("\x00\x01\xff\xfe\r\x00title\x00x", 13), true,
                               std::string("title\x00x", 7), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// 64 KiB less 3 bytes of padding puts the keyword's bytes on both sides of the 64 KiB mark.
TEST(FindLine, KeywordAcrossTheReadBoundary) {
    testsupport::TempEnv env;
    auto path = env.root() / "job.ps";
    std::string pad(64 * 1024 - 3, 'x');
    testsupport::writeFile(path, pad + "%%Title: Far away\r\nrest");
    FoundLine l = FindLine(path.string(), "title");
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.text, "Title: Far away");
}

// A link to a file, a link to a device, a FIFO and a missing path are all reported as not opened
// by both finders; only the plain file is read.
TEST(FindLine, OnlyARegularFileIsOpenedNeverThroughALink) {
    testsupport::TempEnv env;
    auto real = env.root() / "real.ps";
    testsupport::writeFile(real, "%%Title: Brief\r\n");
    std::filesystem::create_symlink(real, env.root() / "link.ps");
    std::filesystem::create_symlink("/dev/zero", env.root() / "zero.ps");
    ASSERT_EQ(::mkfifo((env.root() / "fifo.ps").c_str(), 0600), 0);
    for (const char* name : {"link.ps", "zero.ps", "fifo.ps", "missing.ps"}) {
        SCOPED_TRACE(name);
        // A FIFO nobody writes to would block a plain open for good.
        EXPECT_FALSE(FindLine((env.root() / name).string(), "title").opened);
        EXPECT_FALSE(FindDscComment((env.root() / name).string(), "%%For:").opened);
    }
    EXPECT_TRUE(FindLine(real.string(), "title").found);
}

struct DscCase {
    const char* name;
    std::string content;
    bool found;
    std::string text;
};

class FindDscCommentTest : public ::testing::TestWithParam<DscCase> {};

// Unlike FindLine, the match must start a line in exact letter case, lines end at LF, CR or CRLF,
// the search stops at %%EndComments, and the text keeps the "%%For:".
TEST_P(FindDscCommentTest, FindsTheCommentAtALinesStartInTheHeader) {
    testsupport::TempEnv env;
    auto path = env.root() / "job.ps";
    testsupport::writeFile(path, GetParam().content);
    FoundLine l = FindDscComment(path.string(), "%%For:");
    EXPECT_TRUE(l.opened);
    EXPECT_EQ(l.found, GetParam().found);
    EXPECT_EQ(l.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FindDscCommentTest,
    ::testing::Values(
        DscCase{"CupsFilterHeader",
                "%!PS-Adobe-3.0\n%%Invocation: gs -dShowAcroForm -dNOPAUSE\n%%Title: (Plans for 2026)\n"
                "%%For: (anna)\n%%EndComments\n",
                true, "%%For: (anna)"},
        DscCase{"CrLfAndLoneCr", "%!PS\r\n%%Title: x\r%%For: bob\r\n", true, "%%For: bob"},
        DscCase{"NotAtALinesStart", "%!PS\n% see %%For: eve\n%%Title: (for me)\n", false, ""},
        DscCase{"LetterCaseCounts", "%!PS\n%%FOR: eve\n", false, ""},
        DscCase{"OnlyInTheHeader", "%!PS\n%%EndComments\n%%For: eve\n", false, ""},
        DscCase{"LastLineWithoutEnd", "%!PS\n%%For: (anna)", true, "%%For: (anna)"},
        DscCase{"Empty", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
