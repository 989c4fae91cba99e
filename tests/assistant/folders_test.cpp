// The folder rules: %NAME% references, the working folder and the output folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include "assistant_env.h"

using namespace MorvaneA1;

namespace {

// Each case pairs an input text with the text ExpandEnvRefs must return; the name becomes the
// test's suffix through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct ExpandCase {
    const char* name;
    std::string text;
    std::string expected;
};

class ExpandEnvRefsTest : public ::testing::TestWithParam<ExpandCase> {};

// The cases rely on three variables: TEMP is set, MV_EMPTY is set but empty, and NOSUCHVAR is
// unset. A reference to an unset or empty variable therefore stays as written, while "%%" has an
// empty name and disappears.
TEST_P(ExpandEnvRefsTest, Expands) {
    testsupport::TempEnv env;
    env.set("TEMP", "/var/tmp");
    env.set("MV_EMPTY", "");
    env.set("NOSUCHVAR", std::nullopt);
    EXPECT_EQ(ExpandEnvRefs(GetParam().text), GetParam().expected);
}

// A blank between two percent signs stops them from pairing. In "a% b%TEMP%" the span "% b%" is
// rejected, the second % then opens "%TEMP%", and the result is "a% b/var/tmp".
INSTANTIATE_TEST_SUITE_P(Texts, ExpandEnvRefsTest,
                         ::testing::Values(ExpandCase{"Reference", "%TEMP%/jobs", "/var/tmp/jobs"},
                                           ExpandCase{"AnyLetterCase", "%temp%/jobs", "/var/tmp/jobs"},
                                           ExpandCase{"UnknownStays", "%NOSUCHVAR%/x", "%NOSUCHVAR%/x"},
                                           ExpandCase{"EmptyValueStays", "%MV_EMPTY%/x", "%MV_EMPTY%/x"},
                                           ExpandCase{"BlankMeansNoReference", "50% off%", "50% off%"},
                                           ExpandCase{"EmptyNameVanishes", "a%%b", "ab"},
                                           ExpandCase{"SinglePercentStays", "100%", "100%"},
                                           ExpandCase{"TwoReferences", "%TEMP%:%TEMP%", "/var/tmp:/var/tmp"},
                                           ExpandCase{"BlankThenReference", "a% b%TEMP%", "a% b/var/tmp"},
                                           ExpandCase{"NoPercent", "/plain/path", "/plain/path"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which of the places that can name the working folder wins.
struct WorkingCase {
    // Each flag says whether that source names a folder of its own, created under the sandbox root
    // and named after the source.
    const char* name;
    bool env, machine, user;
    const char* winner;  // "env", "machine", "user" or "current"
};

class WorkingDirRule : public ::testing::TestWithParam<WorkingCase> {};

// The expected precedence from the cases is user registry over machine registry over environment.
// With no source set, the working folder is e.work(). In every case currentDir is the working
// folder plus "/" and UserName().
TEST_P(WorkingDirRule, LastSetWins) {
    asst::AssistantEnv e;
    const auto& c = GetParam();
    auto dir = [&](const char* n) {
        auto p = e.env.root() / n;
        std::filesystem::create_directories(p);
        return p.string();
    };
    if (c.env) e.env.set("MorvaneWorkingDir", dir("env"));
    if (c.machine) e.setReg("HKLM", "MorvaneWorkingDir", dir("machine"));
    if (c.user) e.setReg("HKCU", "MorvaneWorkingDir", dir("user"));
    FindWorkingDir();
    // "current" has no folder made by dir(), so its expectation comes from the sandbox's default
    // working folder.
    std::string expected = std::string(c.winner) == "current" ? e.work().string() : dir(c.winner);
    EXPECT_EQ(state.workingDir, expected);
    EXPECT_EQ(state.currentDir, expected + "/" + UserName());
}

INSTANTIATE_TEST_SUITE_P(Precedence, WorkingDirRule,
                         ::testing::Values(WorkingCase{"NothingSet", false, false, false, "current"},
                                           WorkingCase{"Environment", true, false, false, "env"},
                                           WorkingCase{"MachineOverEnvironment", true, true, false,
                                                       "machine"},
                                           WorkingCase{"UserOverAll", true, true, true, "user"},
                                           WorkingCase{"UserOverMachine", false, true, true, "user"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The HKCU value "%JOBROOT%/spool" must be expanded before use. With debugging on, the change is
// logged once as a CRLF-ended line with code 007.
TEST(WorkingDir, ReferencesExpandAndAChangeIsLogged) {
    asst::AssistantEnv e;
    e.env.set("JOBROOT", e.env.root().string());
    std::filesystem::create_directories(e.env.root() / "spool");
    e.setReg("HKCU", "MorvaneWorkingDir", "%JOBROOT%/spool");
    state.debugOn = true;
    ASSERT_TRUE(OpenDebugLog());
    FindWorkingDir();
    EXPECT_EQ(state.workingDir, (e.env.root() / "spool").string());
    EXPECT_EQ(e.log(), "007 MorvaneWorkingDir = " + (e.env.root() / "spool").string() + "\r\n");
    // The second lookup finds the same folder, so the log must not grow.
    FindWorkingDir();  // no change, no line
    EXPECT_EQ(e.log(), "007 MorvaneWorkingDir = " + (e.env.root() / "spool").string() + "\r\n");
}

// Three lookups of the same missing folder must raise only one message box. Its prompt starts with
// the job-list warning and names the path, and currentDir is still set beneath the missing folder.
TEST(WorkingDir, AMissingFolderIsReportedOnceAndStillWatched) {
    asst::AssistantEnv e;
    ui::HeadlessDesktop::Options o;
    o.echoUnattended = false;
    auto desk = std::make_shared<ui::HeadlessDesktop>(o);
    // The application is built on desk, so message boxes raised by FindWorkingDir are recorded
    // there and can be counted.
    ui::Application app("morvanea", "", desk);
    std::string missing = (e.env.root() / "gone").string();
    e.setReg("HKCU", "MorvaneWorkingDir", missing);
    for (int i = 0; i < 3; ++i) FindWorkingDir();
    ASSERT_EQ(desk->messageBoxes().size(), 1u);
    EXPECT_NE(desk->messageBoxes()[0].prompt.find(missing), std::string::npos);
    EXPECT_EQ(desk->messageBoxes()[0].prompt.find("The Morvane job list is wrong!"), 0u);
    EXPECT_EQ(state.currentDir, missing + "/" + UserName());
    // Once it exists, a later loss is reported again.
    std::filesystem::create_directories(missing);
    // The lookup while the folder exists resets the report, so losing the folder again raises a
    // second box.
    FindWorkingDir();
    std::filesystem::remove_all(missing);
    FindWorkingDir();
    EXPECT_EQ(desk->messageBoxes().size(), 2u);
}

// With a writable working folder, the user's own subfolder is created as a real directory, not a
// link, and with owner-only permissions.
TEST(WorkingDir, TheUsersOwnFolderIsMadeOrWaitedForAndNeverSomebodyElses) {
    asst::AssistantEnv e;
    ui::HeadlessDesktop::Options o;
    o.echoUnattended = false;
    auto desk = std::make_shared<ui::HeadlessDesktop>(o);
    ui::Application app("morvanea", "", desk);
    namespace fs = std::filesystem;
    fs::path base = e.env.root() / "shared";
    fs::path own = base / UserName();
    e.setReg("HKCU", "MorvaneWorkingDir", base.string());

    // A working folder that lets us: the own folder is made, private.
    fs::create_directories(base);
    FindWorkingDir();
    EXPECT_EQ(state.currentDir, own.string());
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(own)));
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(desk->messageBoxes().empty());

    // A link or another user's folder under our name is reported and not made ours.
    fs::remove(own);
    fs::create_directories(e.env.root() / "elsewhere");
    // A symlink stands in the own folder's place. It must be reported and left as it is, not
    // followed or replaced.
    fs::create_directory_symlink(e.env.root() / "elsewhere", own);
    FindWorkingDir();
    ASSERT_EQ(desk->messageBoxes().size(), 1u);
    EXPECT_NE(desk->messageBoxes()[0].prompt.find(own.string()), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(own));
    // Giving the folder to another owner needs root, so this part runs only as root.
    if (::geteuid() == 0) {
        fs::remove(own);
        fs::create_directory(own);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        // The earlier report is forgotten, so this new trouble is not held back as already
        // reported.
        state.workingTroubleReported.clear();
        FindWorkingDir();
        EXPECT_EQ(desk->messageBoxes().size(), 2u);
    }
}

// A nullptr field means that source is not set at all.
struct OutputCase {
    const char* name;
    const char* machine;
    const char* env;
    const char* user;
    std::string expected;  // "DESKTOP/" stands for the desktop folder
};

class OutputDirRule : public ::testing::TestWithParam<OutputCase> {};

// The user value is first written as empty. The "Desktop" case shows that an empty value falls
// back to the desktop folder from the shell-folders key. Here, unlike the working folder, the
// environment beats the machine value, and the user value beats both. Every result ends in "/".
TEST_P(OutputDirRule, Prefix) {
    asst::AssistantEnv e;
    const auto& c = GetParam();
    e.setReg("HKCU", "MorvaneOutputDir", "");
    Registery1::WriteRegString("HKCU", Settings::kShellFoldersKey, Settings::kDesktop, "/home/anna/Desktop");
    if (c.machine) e.setReg("HKLM", "MorvaneOutputDir", c.machine);
    if (c.env) e.env.set("MorvaneOutputDir", std::string(c.env));
    if (c.user) e.setReg("HKCU", "MorvaneOutputDir", c.user);
    EXPECT_EQ(OutputPrefix(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, OutputDirRule,
    ::testing::Values(OutputCase{"Desktop", nullptr, nullptr, nullptr, "/home/anna/Desktop/"},
                      OutputCase{"Machine", "/srv/pdf", nullptr, nullptr, "/srv/pdf/"},
                      OutputCase{"EnvironmentOverMachine", "/srv/pdf", "/env/pdf", nullptr, "/env/pdf/"},
                      OutputCase{"UserOverAll", "/srv/pdf", "/env/pdf", "/u/pdf", "/u/pdf/"},
                      OutputCase{"UserOverMachine", "/srv/pdf", nullptr, "/u/pdf", "/u/pdf/"}),
    [](const auto& info) { return std::string(info.param.name); });

// By default OutputPrefix expands references. With false it returns the raw "%PDFROOT%/pdf" with
// the trailing slash still added.
TEST(OutputDir, ReferencesExpandOnlyWhenAsked) {
    asst::AssistantEnv e;
    e.env.set("PDFROOT", "/data");
    e.setReg("HKCU", "MorvaneOutputDir", "%PDFROOT%/pdf");
    EXPECT_EQ(OutputPrefix(), "/data/pdf/");
    EXPECT_EQ(OutputPrefix(false), "%PDFROOT%/pdf/");
}

}  // namespace
