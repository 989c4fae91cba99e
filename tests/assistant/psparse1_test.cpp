// The Windows 9x check: one DC4 removed, lines written with CR LF, the check log.

#include "assistant/psparse1.h"

#include <gtest/gtest.h>

#include "assistant_env.h"

using namespace MorvaneA1;

namespace {

// One case of the check: the job text written as Step0.ps, the copy expected in Step1.ps, and the
// single line expected in w9x.log, which the test compares with CR LF appended.
struct ParseCase {
    const char* name;
    std::string in;
    std::string out;
    std::string checkLog;  // with the debug log on
};

// Parameterized fixture; each run gets one ParseCase from the values listed at
// INSTANTIATE_TEST_SUITE_P below and is named after its name field.
class ParseW95 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseW95, CopiesAndChecks) {
    asst::AssistantEnv e;
    // Debug is switched on and the log opened before the parse because the check log is written
    // only with debug on; NoCheckLogWithoutDebug shows that nothing else about the copy depends on
    // it.
    state.debugOn = true;
    ASSERT_TRUE(OpenDebugLog());
    e.job(GetParam().in, "Step0.ps");
    PSParse1::ParseW95PsFile("Step0.ps", "Step1.ps");
    EXPECT_EQ(testsupport::readFile(e.jobs() / "Step1.ps"), GetParam().out);
    // Step0.ps is consumed by the parse: afterwards the jobs folder holds only the copy and the
    // check log.
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"Step1.ps", "w9x.log"}));
    EXPECT_EQ(testsupport::readFile(e.jobs() / "w9x.log"), GetParam().checkLog + "\r\n");
    EXPECT_EQ(e.log(), "014  ParseW95PsFile\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ParseW95,
    ::testing::Values(ParseCase{"OnlyTheFirstOfTheFirstLine",
                                "a\x14"
                                "b\x14"
                                "c\r\nd\x14\r\n",
                                "ab\x14"
                                "c\r\nd\x14\r\n",
                                "Falsches Zeichen gefunden in Zeile 1"},
                      ParseCase{"FoundInALaterLine",
                                "a\r\nb\rc\x14"
                                "\r\n",
                                "a\r\nb\r\nc\r\n", "Falsches Zeichen gefunden in Zeile 3"},
                      ParseCase{"NoneFoundLastLineGetsItsEnd", "a\r\nb", "a\r\nb\r\n",
                                "Kein falsches Zeichen, 2 Zeilen durchsucht."},
                      ParseCase{"LoneLfStaysInsideTheLine", "a\nb\r\n", "a\nb\r\n",
                                "Kein falsches Zeichen, 1 Zeilen durchsucht."},
                      ParseCase{"EmptyJob", "", "", "Kein falsches Zeichen, 0 Zeilen durchsucht."}),
    [](const auto& info) { return std::string(info.param.name); });

// With debug off the copy is still made, but no w9x.log is left in the jobs folder.
TEST(ParseW95PsFile, NoCheckLogWithoutDebug) {
    asst::AssistantEnv e;
    e.job("a\x14\r\n", "Step0.ps");
    PSParse1::ParseW95PsFile("Step0.ps", "Step1.ps");
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"Step1.ps"});
}

// When Step0.ps is absent, an existing Step1.ps keeps its earlier content.
TEST(ParseW95PsFile, AMissingSourceTouchesNothing) {
    asst::AssistantEnv e;
    e.job("earlier", "Step1.ps");
    PSParse1::ParseW95PsFile("Step0.ps", "Step1.ps");
    EXPECT_EQ(testsupport::readFile(e.jobs() / "Step1.ps"), "earlier");
}

// w9x.log is rewritten for each job, not appended to: after the job with \x14 and the job without,
// only the second job's result line remains.
TEST(ParseW95PsFile, CheckLogHoldsOneLineAfterEachJob) {
    asst::AssistantEnv e;
    state.debugOn = true;
    for (const char* text : {"x\x14\r\n", "y\r\n"}) {
        e.job(text, "Step0.ps");
        PSParse1::ParseW95PsFile("Step0.ps", "Step1.ps");
    }
    EXPECT_EQ(testsupport::readFile(e.jobs() / "w9x.log"), "Kein falsches Zeichen, 1 Zeilen durchsucht.\r\n");
}

}  // namespace
