// The converters the watcher starts: never more than the limit at once, the rest in
// order as soon as a place is free; and the jobs handed on that an assistant killed
// meanwhile never saw through, converted after its next start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "assistant/handed_on.h"
#include "assistant_env.h"
#include "platform/process.h"

// Lets posix_spawnp give tail this process's environment.
extern char** environ;

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// A minimal PostScript job. The tests expect a job titled "a" to be handed on as a.ps in the
// output folder.
std::string job(const std::string& title) {
    return "%!PS-Adobe-3.0\r\n%%Title: " + title + "\r\nshowpage\r\n";
}

// The complete PDF ends with %%EOF and the half one does not; the end and restart cases use them
// to tell a finished PDF from one still being written.
const std::string kCompletePdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
const std::string kHalfPdf = "%PDF-1.4\n1 0 obj<<>>endobj\n";

// Converters that run until the test ends them.
struct ConverterLauncher : asst::RecordingLauncher {
    // Ids of converters that have not ended; exitCode reports STILL_ACTIVE for them until a test
    // erases the id.
    std::set<int> running;
    std::size_t mostAtOnce = 0;
    std::set<int> released;
    int start(const std::string& commandLine, int style) override {
        // A refused start returns 0 and is not counted as running.
        int id = RecordingLauncher::start(commandLine, style);
        if (id) running.insert(id);
        mostAtOnce = std::max(mostAtOnce, running.size());
        return id;
    }
    std::uint32_t exitCode(int id) override { return running.count(id) ? platform::STILL_ACTIVE : code; }
    void release(int id) override { released.insert(id); }
    // The id of the converter started for the job of that name.
    int idOf(const std::string& name) const {
        // Ids are 1-based in start order, as RecordingLauncher returns started.size(). Matching
        // "/a.ps\"" keeps "a.ps" from matching "ba.ps".
        for (std::size_t i = 0; i < started.size(); ++i)
            if (started[i].find("/" + name + "\"") != std::string::npos) return static_cast<int>(i + 1);
        return 0;
    }
};

struct ConversionsTest : ::testing::Test {
    asst::AssistantEnv e;
    ConverterLauncher conv;
    std::shared_ptr<ui::HeadlessDesktop> desk = [] {
        ui::HeadlessDesktop::Options o;
        o.echoUnattended = false;
        return std::make_shared<ui::HeadlessDesktop>(o);
    }();
    ui::Application app{"morvanea", "", desk};

    // A limit of 2 keeps the queue short enough to trace.
    void SetUp() override {
        setLauncher(&conv);
        state.conversionLimit = 2;
    }

    // One job printed and handed on by a pass of the watcher.
    void print(const std::string& title) {
        e.job(job(title));
        // runGuarded returns an exit code only when the code ended the program, so the pass must
        // not end it.
        ASSERT_FALSE(ui::runGuarded([] { CheckForJob(); }));
        ASSERT_FALSE(fs::exists(e.jobs() / "Morvane.ps"));
    }
    void tick() {
        ASSERT_FALSE(ui::runGuarded([] { Tick(); }));
    }
    std::string converter(const std::string& name) const {
        // The expected command line: the converter, the quoted job path in the output folder, and
        // /a.
        return state.converterPath + " \"" + (e.out() / name).string() + "\" /a";
    }
    std::vector<std::string> convertersFor(std::initializer_list<const char*> names) const {
        std::vector<std::string> v;
        for (const char* n : names) v.push_back(converter(n));
        return v;
    }

    // The assistant killed and started again: nothing of its memory is left, only its
    // files. The converters it started are gone with it unless a test keeps them.
    void restart() {
        // Only the folders and the limit cross resetState. The new launcher has an empty running
        // set, so the old converters count as gone; the handed-on record file stays on disk.
        State kept = state;
        resetState();
        state.baseDir = kept.baseDir;
        state.currentDir = kept.currentDir;
        state.workingDir = kept.workingDir;
        state.installDir = kept.installDir;
        state.converterPath = kept.converterPath;
        state.conversionLimit = kept.conversionLimit;
        conv = ConverterLauncher{};
        setLauncher(&conv);
    }
    std::vector<std::string> recordedPaths() const {
        std::vector<std::string> v;
        for (const auto& r : handedon::Load()) v.push_back(r.path);
        return v;
    }
};

TEST_F(ConversionsTest, NeverMoreThanTheLimitAtOnceTheRestInTheOrderPrinted) {
    // Five jobs with a limit of 2: a and b start at once, and c, d and e wait.
    for (const char* t : {"a", "b", "c", "d", "e"}) print(t);
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps"}));
    // Ticks while both still convert start nothing.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(conv.started.size(), 2u);

    // Each end makes room for exactly the next job, at the next tick.
    conv.running.erase(conv.idOf("b.ps"));
    tick();
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps", "c.ps"}));
    // With a and c ended as well, two places free up for d and e in one tick.
    conv.running.clear();
    tick();
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps", "c.ps", "d.ps", "e.ps"}));
    EXPECT_EQ(conv.mostAtOnce, 2u);
    conv.running.clear();
    tick();
    EXPECT_TRUE(state.handedOn.empty());
    // Each of the five handles is released once its converter ended.
    EXPECT_EQ(conv.released.size(), 5u) << "every converter's handle is given back";
    EXPECT_FALSE(fs::exists(handedon::RecordPath())) << "nothing left to take up after a restart";
}

TEST_F(ConversionsTest, AJobPrintedWhileAPlaceIsFreeStartsInTheSamePass) {
    print("a");
    // With a ended, b and c both start in their own passes without a tick, and there are still
    // never more than two at once.
    conv.running.clear();
    print("b");
    print("c");
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps", "c.ps"}));
    EXPECT_EQ(conv.mostAtOnce, 2u);
}

TEST_F(ConversionsTest, TheDefaultLimitIsTheProcessorsAtLeastTwo) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    // sched_getaffinity counts the processors this process may use, so the default is that count
    // with a floor of 2.
    EXPECT_EQ(handedon::DefaultLimit(), std::max(2, CPU_COUNT(&set)));
    // A limit of 0 falls back to the default. Two jobs beyond it leave exactly the default number
    // started.
    state.conversionLimit = 0;
    for (int i = 0; i < handedon::DefaultLimit() + 2; ++i) print("job" + std::to_string(i));
    EXPECT_EQ(conv.started.size(), static_cast<std::size_t>(handedon::DefaultLimit()));
}

// What frees a converter's place: its end, or the job done while its window still waits
// for the user (the converter deleted the job, or its PDF is complete).
struct EndCase {
    const char* name;
    std::function<void(ConversionsTest&)> act;
    bool freesThePlace;
};

class ConversionEndTest : public ConversionsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ConversionEndTest, FreesThePlaceOnlyWhenTheConversionIsOver) {
    // a (id 1) and b convert while c waits. Each case acts on a only, and the next tick starts c
    // only when a's conversion counts as over.
    print("a");
    print("b");
    print("c");
    ASSERT_EQ(conv.started.size(), 2u);
    GetParam().act(*this);
    tick();
    EXPECT_EQ(conv.started.size(), GetParam().freesThePlace ? 3u : 2u);
    if (GetParam().freesThePlace) {
        EXPECT_EQ(conv.started.back(), converter("c.ps"));
    }
}

void oldFile(const fs::path& p, const std::string& text) {
    // The mtime is set an hour back, so the file is older than the job.
    testsupport::writeFile(p, text);
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ConversionEndTest,
    ::testing::Values(
        EndCase{"ConverterEnded", [](ConversionsTest& t) { t.conv.running.erase(1); }, true},
        EndCase{"ConverterFailed",
                [](ConversionsTest& t) {
                    // A failing exit code still frees the place.
                    t.conv.code = 2;
                    t.conv.running.erase(1);
                },
                true},
        EndCase{"JobDeletedByTheConverter", [](ConversionsTest& t) { fs::remove(t.e.out() / "a.ps"); }, true},
        EndCase{"PdfComplete",
                [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "a.pdf", kCompletePdf); }, true},
        EndCase{"NumberedPdfComplete",
                [](ConversionsTest& t) {
                    oldFile(t.e.out() / "a.pdf", kCompletePdf);
                    // A fresh numbered PDF beside an old one of the plain name counts as the job's
                    // PDF.
                    testsupport::writeFile(t.e.out() / "a(1).pdf", kCompletePdf);
                },
                true},
        EndCase{"NothingYet", [](ConversionsTest&) {}, false},
        EndCase{"PdfStillBeingWritten",
                [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "a.pdf", kHalfPdf); }, false},
        EndCase{"EmptyPdfClaimed",
                [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "a.pdf", ""); }, false},
        EndCase{"OldPdfOfTheSameName", [](ConversionsTest& t) { oldFile(t.e.out() / "a.pdf", kCompletePdf); },
                false},
        EndCase{"PdfOfAnotherJob",
                [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "ab.pdf", kCompletePdf); },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversionsTest, AConverterThatCannotStartLeavesTheJobAndTheNextGoesOn) {
    conv.refuse = true;
    print("a");
    // The refused job stays in the output folder and gets no handed-on entry.
    EXPECT_EQ(e.files(e.out()), std::vector<std::string>{"a.ps"});
    EXPECT_TRUE(state.handedOn.empty());
    conv.refuse = false;
    print("b");
    EXPECT_EQ(conv.started.back(), converter("b.ps"));
}

TEST_F(ConversionsTest, AWaitingJobTheUserTookAwayIsNotConverted) {
    print("a");
    print("b");
    print("c");
    // c is removed before its turn, so it is neither started nor kept in handedOn.
    fs::remove(e.out() / "c.ps");
    conv.running.clear();
    tick();
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps"}));
    EXPECT_TRUE(state.handedOn.empty());
}

// After a kill: what the next start converts again, by what the output folder holds.
struct RestartCase {
    const char* name;
    std::function<void(ConversionsTest&)> meanwhile;  // what happened to job a
    bool convertedAgain;
};

class RestartTest : public ConversionsTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, ConvertsAgainOnlyWhatWasNotFinished) {
    // a and b convert while c waits; the restart drops both converters. If a was unfinished, a is
    // restarted with b and c waits; otherwise b and c start.
    print("a");
    print("b");
    print("c");  // waits for its turn
    // All three jobs are recorded, the waiting one included.
    ASSERT_EQ(recordedPaths().size(), 3u);
    GetParam().meanwhile(*this);
    restart();
    tick();
    std::vector<std::string> expected = convertersFor({"b.ps"});
    if (GetParam().convertedAgain) {
        expected.insert(expected.begin(), converter("a.ps"));
    } else {
        expected.push_back(converter("c.ps"));
    }
    EXPECT_EQ(conv.started, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, RestartTest,
    ::testing::Values(
        RestartCase{"KilledWhileConverting", [](ConversionsTest&) {}, true},
        RestartCase{"HalfWrittenPdf",
                    [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "a.pdf", kHalfPdf); }, true},
        RestartCase{"OldPdfOfTheSameName",
                    [](ConversionsTest& t) { oldFile(t.e.out() / "a.pdf", kCompletePdf); }, true},
        RestartCase{"ConvertedAndDeleted", [](ConversionsTest& t) { fs::remove(t.e.out() / "a.ps"); }, false},
        RestartCase{"ConvertedAndKept",
                    [](ConversionsTest& t) { testsupport::writeFile(t.e.out() / "a.pdf", kCompletePdf); },
                    false},
        RestartCase{"ReplacedByALink",
                    [](ConversionsTest& t) {
                        // The output name now is a link, and a link is not converted.
                        fs::rename(t.e.out() / "a.ps", t.e.out() / "elsewhere.ps");
                        fs::create_symlink(t.e.out() / "elsewhere.ps", t.e.out() / "a.ps");
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversionsTest, AfterARestartTheEarlierJobsComeBeforeNewOnesAndNoneIsForgotten) {
    print("a");
    print("b");
    print("c");
    restart();
    // A job arrives before the first tick (the folder watch runs a pass at once).
    print("d");
    // The pass after the restart takes up the recorded jobs before d, and d is recorded as the
    // fourth.
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps"}));
    EXPECT_EQ(recordedPaths().size(), 4u);
    conv.running.clear();
    tick();
    EXPECT_EQ(conv.started, convertersFor({"a.ps", "b.ps", "c.ps", "d.ps"}));
}

TEST_F(ConversionsTest, AJobWhoseRecordIsWrittenButWhichWasNeverMovedIsNotConverted) {
    // A kill between the record and the move: the name is free in the output folder.
    handedon::Save({{(e.out() / "never.ps").string(), handedon::Now(), 0}});
    tick();
    EXPECT_TRUE(conv.started.empty());
    // The record is dropped, and with no records left the file goes.
    EXPECT_FALSE(fs::exists(handedon::RecordPath()));
}

// A converter of the killed assistant that lived on is not started a second time on the
// same job; when it ends without a PDF, the job is converted once more.
TEST_F(ConversionsTest, AConverterThatLivedOnIsWaitedFor) {
    print("a");
    fs::path ps = e.out() / "a.ps";
    // tail -f runs until it is killed, with the job's path in its command line, standing as a
    // converter that lived on.
    std::string arg0 = "tail", arg1 = "-f", arg2 = ps.string();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, "tail", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(rc, 0);
    // Until the child has exec'd, its command line is still this test's.
    for (int i = 0; i < 500; ++i) {
        if (testsupport::readFile("/proc/" + std::to_string(pid) + "/cmdline").find(ps.string()) !=
            std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the earlier run recorded: this process as the job's converter.
    handedon::Save({{ps.string(), handedon::Now(), pid}});
    restart();
    // Two ticks with the process alive start nothing, and its pid stays on the record.
    tick();
    tick();
    EXPECT_TRUE(conv.started.empty());
    ASSERT_EQ(state.handedOn.size(), 1u);
    EXPECT_EQ(state.handedOn[0].pid, pid);

    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Once the process is killed and reaped without a PDF, the job is converted again.
    tick();
    EXPECT_EQ(conv.started, convertersFor({"a.ps"}));
}

TEST_F(ConversionsTest, TheWholeAssistantTakesUpTheJobsAtItsNextStart) {
    e.installProgram("morvane");
    asst::Program p(e);
    testsupport::writeFile(e.out() / "Brief.ps", job("Brief"));
    handedon::Save({{(e.out() / "Brief.ps").string(), handedon::Now(), 0}});
    ASSERT_FALSE(p.start());
    // The first tick starts it, the next one sees it ended.
    p.advance(1400);
    EXPECT_EQ(e.launcher.started, std::vector<std::string>{converter("Brief.ps")});
    EXPECT_FALSE(fs::exists(handedon::RecordPath()));
}

struct LineCase {
    const char* name;
    std::string line;
    bool ok;
    handedon::Record record;
};

class RecordLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLineTest, ReadsBackWhatWasWrittenAndNothingElse) {
    handedon::Record r;
    ASSERT_EQ(handedon::ParseLine(GetParam().line, r), GetParam().ok);
    if (!GetParam().ok) return;
    EXPECT_EQ(r.path, GetParam().record.path);
    EXPECT_EQ(r.since, GetParam().record.since);
    EXPECT_EQ(r.pid, GetParam().record.pid);
    EXPECT_EQ(handedon::FormatLine(r), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLineTest,
    ::testing::Values(
        LineCase{"Plain", "12\t34\t/home/a/Desktop/Brief.ps", true, {"/home/a/Desktop/Brief.ps", 12, 34}},
        LineCase{"Waiting", "12\t0\t/o/x.ps", true, {"/o/x.ps", 12, 0}},
        LineCase{"EscapedCharacters", "1\t2\t/o/a\\tb\\nc\\rd\\\\e.ps", true, {"/o/a\tb\nc\rd\\e.ps", 1, 2}},
        LineCase{"RawTabInThePath", "1\t2\t/o/a\tb.ps", false, {}},
        LineCase{"RawCarriageReturnInThePath", "1\t2\t/o/a\rb.ps", false, {}},
        LineCase{"UnknownEscape", "1\t2\t/o/a\\x.ps", false, {}},
        LineCase{"RelativePath", "1\t2\tBrief.ps", false, {}}, LineCase{"NoPath", "1\t2\t", false, {}},
        LineCase{"NotANumber", "x\t2\t/o/a.ps", false, {}},
        LineCase{"NegativePid", "1\t-2\t/o/a.ps", false, {}},
        LineCase{"TooFewFields", "1\t/o/a.ps", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandedOnRecords, PathsWithLineEndsSurviveTheFile) {
    testsupport::TempEnv env;
    // Paths with a newline, a backslash and a tab must survive Save and Load unchanged.
    std::vector<handedon::Record> records = {{"/o/a\nb.ps", 1, 2}, {"/o/c\\d\te.ps", 3, 0}};
    ASSERT_TRUE(handedon::Save(records));
    auto back = handedon::Load();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, records[0].path);
    EXPECT_EQ(back[1].path, records[1].path);
    // The record file is readable by its owner only.
    EXPECT_EQ(fs::status(handedon::RecordPath()).permissions() & fs::perms::all, fs::perms(0600));
    // Saving no records removes the file, and Load then returns nothing.
    ASSERT_TRUE(handedon::Save({}));
    EXPECT_FALSE(fs::exists(handedon::RecordPath()));
    EXPECT_TRUE(handedon::Load().empty());
}

}  // namespace
