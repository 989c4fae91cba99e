// The normal watcher pass: take-over, name, move, converter; bad jobs; the quit request;
// jobs that cannot go on; terminal-server mode; the Windows 9x path.

#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "assistant_env.h"
#include "common/quit_request.h"

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// A one-page body appended after the header lines; only the %%Title line decides the output file's
// name.
const std::string kBody = "/Helvetica findfont 12 scalefont setfont 72 700 moveto (x) show showpage\r\n";

// Builds a job with its title on the second line, followed by the page body.
std::string job(const std::string& title) {
    return "%!PS-Adobe-3.0\r\n%%Title: " + title + "\r\n" + kBody;
}

// Fixture with a headless desktop of its own, so the clock, the message boxes and the application
// all come from one object that each test can inspect.
struct WatcherTest : ::testing::Test {
    asst::AssistantEnv e;
    std::shared_ptr<ui::HeadlessDesktop> desk = [] {
        ui::HeadlessDesktop::Options o;
        o.echoUnattended = false;
        return std::make_shared<ui::HeadlessDesktop>(o);
    }();
    ui::Application app{"morvanea", "", desk};

    // Runs one watcher pass: the optional is empty when the pass returns normally and holds the
    // exit value when it ends the program, as the quit request does with 0.
    std::optional<int> pass() {
        return ui::runGuarded([] { CheckForJob(); });
    }
    // The launch line expected for a target: converter path, target in quotes, then " /a" unless
    // autoConvert is false.
    std::string converter(const fs::path& target, bool autoConvert = true) const {
        return state.converterPath + " \"" + target.string() + "\"" + (autoConvert ? " /a" : "");
    }
    std::vector<std::string> prompts() const {
        std::vector<std::string> p;
        for (auto& m : desk->messageBoxes()) p.push_back(m.prompt);
        return p;
    }
};

// The extension in the title is replaced by .ps, the content is moved unchanged, the jobs folder
// ends empty and the converter is started once with /a.
TEST_F(WatcherTest, AJobBecomesANamedFileInTheOutputFolderAndIsConverted) {
    e.job(job("Microsoft Word - Brief.doc"));
    EXPECT_FALSE(pass());
    EXPECT_TRUE(e.files(e.jobs()).empty());
    ASSERT_EQ(e.files(e.out()), std::vector<std::string>{"Microsoft Word - Brief.ps"});
    EXPECT_EQ(testsupport::readFile(e.out() / "Microsoft Word - Brief.ps"),
              job("Microsoft Word - Brief.doc"));
    EXPECT_EQ(e.launcher.started, std::vector<std::string>{converter(e.out() / "Microsoft Word - Brief.ps")});
    EXPECT_TRUE(prompts().empty());
}

TEST_F(WatcherTest, NoAutoConvertStartsTheConverterWithoutA) {
    e.setReg("HKCU", "NoAutoConvert", "1");
    e.job(job("Brief"));
    pass();
    EXPECT_EQ(e.launcher.started, std::vector<std::string>{converter(e.out() / "Brief.ps", false)});
}

// A converter path with a blank is wrapped in quotes, and the quoted form is kept in
// state.converterPath for later passes.
TEST_F(WatcherTest, AConverterPathWithABlankIsQuotedForGood) {
    state.converterPath = "/opt/my morvane/morvane";
    e.job(job("Brief"));
    pass();
    EXPECT_EQ(state.converterPath, "\"/opt/my morvane/morvane\"");
    EXPECT_EQ(e.launcher.started[0],
              "\"/opt/my morvane/morvane\" \"" + (e.out() / "Brief.ps").string() + "\" /a");
}

// The four lines one pass writes: found, target name, running the converter, and the command line.
TEST_F(WatcherTest, DebugLogLinesOfAPass) {
    state.debugOn = true;
    ASSERT_TRUE(OpenDebugLog());
    e.setReg("HKCU", "NoAutoConvert", "1");
    e.job(job("Brief"));
    pass();
    std::string target = (e.out() / "Brief.ps").string();
    EXPECT_EQ(e.log(),
              "008  Morvane.ps oder Step1.ps gefunden\r\n"
              "009  Zieldatei = Brief.ps\r\n"
              "010  Morvane.exe ausführen \r\n"
              "011  " +
                  state.converterPath + " \"" + target + "\" /a \r\n");
}

TEST_F(WatcherTest, NothingThereNothingDone) {
    pass();
    EXPECT_TRUE(e.launcher.started.empty());
    EXPECT_TRUE(e.files(e.out()).empty());
}

// One bad job: its content and whether the failure box is expected.
struct BadJob {
    const char* name;
    std::string content;
    std::vector<std::string> output;  // files in the output folder afterwards
    bool message4;
};

class BadJobTest : public WatcherTest, public ::testing::WithParamInterface<BadJob> {};

TEST_P(BadJobTest, NeverLostNeverStuck) {
    e.job(GetParam().content);
    EXPECT_FALSE(pass());
    EXPECT_TRUE(e.files(e.jobs()).empty()) << "nothing may stay behind in the working folder";
    EXPECT_EQ(e.files(e.out()), GetParam().output);
    EXPECT_EQ(prompts().size(), GetParam().message4 ? 1u : 0u);
    if (GetParam().message4) {
        EXPECT_EQ(prompts()[0], "PDF creation failed. Maybe the Input File is not a PostScript File?");
        EXPECT_EQ(desk->messageBoxes()[0].title, "Morvane Assistant");
        EXPECT_EQ(desk->messageBoxes()[0].buttons, ui::vbCritical);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, BadJobTest,
    ::testing::Values(BadJob{"Empty", "", {}, true}, BadJob{"NoTitleLine", "%!PS\r\nshowpage\r\n", {}, true},
                      BadJob{"Binary", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), {}, true},
                      BadJob{"TitleOfForbiddenCharacters", job("???"), {"---.ps"}, false},
                      BadJob{"EmptyTitle", "%%Title: \r\n", {"NewPDF.ps"}, false},
                      BadJob{"TitleWithSlashes", job("../../etc/passwd"), {"_..-..-etc-passwd.ps"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Brief.ps and BriefI.ps are already taken, so the new job becomes BriefII.ps and the old files
// are untouched.
TEST_F(WatcherTest, SameTitlesGetNamesOfTheirOwn) {
    testsupport::writeFile(e.out() / "Brief.ps", "old");
    testsupport::writeFile(e.out() / "BriefI.ps", "older");
    e.job(job("Brief"));
    pass();
    EXPECT_EQ(testsupport::readFile(e.out() / "BriefII.ps"), job("Brief"));
    EXPECT_EQ(testsupport::readFile(e.out() / "Brief.ps"), "old");
}

// A quit request ends the pass with 0 and no message; its Step1.ps is left behind and nothing is
// started.
TEST_F(WatcherTest, QuitRequestEndsAtOnceAndLeavesStep1) {
    e.job(std::string(QuitRequest::kJobLine) + "\r\n");
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"Step1.ps"});
    EXPECT_TRUE(e.launcher.started.empty());
    EXPECT_TRUE(prompts().empty());
}

// Whose job it is, is the file's owner: the port gives each job to the user who
// printed it. What is not this user's (also when the assistant runs as root) stays
// where it is, unread, and costs the pass no time.
TEST_F(WatcherTest, NothingButTheUsersOwnJobFileIsTaken) {
    // Cases that give a file to another uid need chown and run only as root; the others run for
    // every user.
    const bool root = ::geteuid() == 0;
    fs::path mine = e.env.root() / "mine.ps";
    testsupport::writeFile(mine, job("Mine"));
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"another user's job", true,
         [&](const fs::path& p) {
             testsupport::writeFile(p, job("Secret Memo"));
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }},
        {"another user's quit request", true,
         [&](const fs::path& p) {
             testsupport::writeFile(p, std::string(QuitRequest::kJobLine) + "\r\n");
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }},
        {"a FIFO", false, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"a link to an endless device", false, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to a job of this user's", false, [&](const fs::path& p) { fs::create_symlink(mine, p); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        for (const char* name : {"Morvane.ps", "Step1.ps"}) {
            SCOPED_TRACE(name);
            fs::path p = e.jobs() / name;
            c.make(p);
            // The entry's type is recorded first so the test can check the pass neither removed
            // nor replaced it, for example a symlink stays a symlink.
            auto type = fs::symlink_status(p).type();
            // The clock must not move: a pass that opened the FIFO or read the endless device
            // would wait or spin.
            std::int64_t before = desk->clockMs();
            EXPECT_FALSE(pass());
            EXPECT_EQ(desk->clockMs(), before) << "no waiting";
            EXPECT_EQ(fs::symlink_status(p).type(), type);
            EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{name});
            EXPECT_TRUE(e.files(e.out()).empty());
            EXPECT_TRUE(e.launcher.started.empty());
            fs::remove(p);
        }
    }
    // The link's target, a job of this user's outside the jobs folder, must be left unread and
    // unchanged.
    EXPECT_EQ(testsupport::readFile(mine), job("Mine"));
}

// A Step1.ps on its own is handled like a new job and reaches the output folder.
TEST_F(WatcherTest, AStep1LeftBehindIsTakenUpAgain) {
    e.job(job("Left"), "Step1.ps");
    pass();
    EXPECT_EQ(e.files(e.out()), std::vector<std::string>{"Left.ps"});
}

// With both present, one pass takes only Step1.ps; Morvane.ps waits for the next pass.
TEST_F(WatcherTest, AStep1ThatIsThereGoesFirstAndTheNewJobNext) {
    e.job(job("First"), "Step1.ps");
    e.job(job("Second"));
    pass();
    EXPECT_EQ(e.files(e.out()), std::vector<std::string>{"First.ps"});
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"Morvane.ps"});
    pass();
    EXPECT_EQ(e.files(e.out()), (std::vector<std::string>{"First.ps", "Second.ps"}));
}

// The output folder does not exist, so each job is set aside as Step1-N.ps in arrival order,
// nothing is launched, and the three passes raise one message in all.
TEST_F(WatcherTest, JobsThatCannotGoOnAreSetAsideReportedOnceAndRetried) {
    fs::path pdf = e.env.root() / "pdf";
    e.setReg("HKCU", "MorvaneOutputDir", pdf.string());
    e.job(job("One"));
    pass();
    e.job(job("Two"));
    pass();
    pass();
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"Step1-1.ps", "Step1-2.ps"}));
    ASSERT_EQ(prompts().size(), 1u) << "one message, not one per pass";
    EXPECT_EQ(prompts()[0],
              "Morvane output list: " + pdf.string() + "\r\n\r\nPlease indicate a vaild listing!");
    EXPECT_TRUE(e.launcher.started.empty());

    // Once the folder exists, one pass moves the new job and the oldest waiting one, and the next
    // pass takes the rest: three files and three launches.
    fs::create_directories(pdf);
    e.job(job("Three"));
    pass();  // the new job goes on at once, the oldest waiting one with it
    pass();
    EXPECT_TRUE(e.files(e.jobs()).empty());
    EXPECT_EQ(e.files(pdf), (std::vector<std::string>{"One.ps", "Three.ps", "Two.ps"}));
    EXPECT_EQ(e.launcher.started.size(), 3u);
    EXPECT_EQ(testsupport::readFile(pdf / "One.ps"), job("One"));
}

// Skipped when /dev/shm is missing or on the same device as the jobs folder; otherwise the move
// crosses file systems and must still leave the content whole and the jobs folder empty.
TEST_F(WatcherTest, AnOutputFolderOnAnotherFileSystemStillGetsTheJob) {
    struct stat a {
    }, b{};
    if (::stat("/dev/shm", &b) != 0 || ::stat(e.jobs().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    fs::path pdf = fs::path("/dev/shm") / ("morvanea-test-" + std::to_string(::getpid()));
    fs::create_directories(pdf);
    e.setReg("HKCU", "MorvaneOutputDir", pdf.string());
    e.job(job("Across"));
    pass();
    EXPECT_EQ(testsupport::readFile(pdf / "Across.ps"), job("Across"));
    EXPECT_TRUE(e.files(e.jobs()).empty());
    EXPECT_EQ(e.files(pdf), std::vector<std::string>{"Across.ps"});
    fs::remove_all(pdf);
}

// A 400-character title is cut to 240 characters before ".ps".
TEST_F(WatcherTest, ANameTooLongForTheFileSystemIsCut) {
    e.job(job(std::string(400, 'x')));
    pass();
    ASSERT_EQ(e.files(e.out()).size(), 1u);
    EXPECT_EQ(e.files(e.out())[0], std::string(240, 'x') + ".ps");
}

// Terminal-server mode: the job is its file owner's; the "%%For:" comment is read from
// the DSC comment itself and only compared, never a word in another line.
struct OwnerCase {
    const char* name;
    std::string header;  // the job's lines before the body
    bool differs;        // the log says that %%For: names somebody else
};

class TerminalServerTest : public WatcherTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(TerminalServerTest, TakesItsUsersOwnJobsAndSaysWhenTheyNameSomebodyElse) {
    e.setReg("HKLM", "TerminalServer", "1");
    e.env.set("username", "anna");
    state.debugOn = true;
    ASSERT_TRUE(OpenDebugLog());
    e.job("%!PS-Adobe-3.0\n" + GetParam().header + kBody);
    std::int64_t before = desk->clockMs();
    pass();
    EXPECT_EQ(e.files(e.out()).size(), 1u);
    EXPECT_TRUE(e.files(e.jobs()).empty());
    EXPECT_EQ(desk->clockMs(), before) << "nothing waits";
    EXPECT_EQ(e.log().find("0082 %%For:") != std::string::npos, GetParam().differs) << e.log();
}

// A parenthesized name with LF endings still matches anna; a %%For: after %%EndComments is
// ignored; the word "for" inside a title is never taken as an owner.
INSTANTIATE_TEST_SUITE_P(
    Owners, TerminalServerTest,
    ::testing::Values(
        OwnerCase{"Own", "%%Title: Brief\r\n%%For: anna\r\n", false},
        OwnerCase{"OwnAsCupsWritesIt", "%%Title: (Brief)\n%%For: (anna)\n", false},
        OwnerCase{"NoForLine", "%%Title: Brief\r\n", false},
        OwnerCase{"CupsFiltersInvocationFirst",
                  "%%Invocation: gs -dShowAcroForm -sDEVICE=ps2write\n%%Title: (Plans for 2026)\n"
                  "%%For: (anna)\n%%EndComments\n",
                  false},
        OwnerCase{"TitleWithTheWordFor", "%%Title: (Plans for 2026)\n%%EndComments\n", false},
        OwnerCase{"NamesSomebodyElse", "%%Title: Brief\r\n%%For: (bob)\r\n", true},
        OwnerCase{"ForAfterTheHeaderIsNotRead", "%%Title: Brief\n%%EndComments\n%%For: (bob)\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With all permission bits removed the job cannot be read, so IsOwnJob is false; root is skipped
// because it reads the file anyway.
TEST_F(WatcherTest, TerminalServerUnreadableJobIsNotTaken) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    e.setReg("HKLM", "TerminalServer", "1");
    e.job(job("Brief"));
    fs::permissions(e.jobs() / "Morvane.ps", fs::perms::none);
    EXPECT_FALSE(IsOwnJob());
}

// An OS value of Windows_98 routes the job through the check: the \x14 in the title is dropped,
// the missing last line end becomes CR LF and ".txt" is replaced by ".ps".
TEST_F(WatcherTest, Windows9xGoesThroughTheCheck) {
    e.env.set("OS", "Windows_98");
    e.job("%!PS\r\n%%Title: Alt\x14.txt\r\nshowpage");
    pass();
    EXPECT_EQ(testsupport::readFile(e.out() / "Alt.ps"), "%!PS\r\n%%Title: Alt.txt\r\nshowpage\r\n");
    EXPECT_TRUE(e.files(e.jobs()).empty());
}

}  // namespace
