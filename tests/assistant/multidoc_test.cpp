// Multi-document mode: the switch, collecting, the collection file, the wait for the
// converter, what happens to the collected jobs.

#include <gtest/gtest.h>

#include "assistant_env.h"
#include "common/quit_request.h"

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// Checks multi-document mode on a started program whose environment and clock are faked. The menu
// item turns the mode on; each job that then arrives is renamed to the next free number instead of
// being converted. Turning it off writes a collection file that runs each numbered file, starts
// the converter on it and waits for it to end; in these tests the numbered files go only when the
// converter has removed the collection file, and otherwise a box lists them. job() builds a small
// job with a title line and CRLF endings, and print() drops one and lets a tick pass so that it is
// collected.
std::string job(const std::string& title) {
    return "%!PS-Adobe-3.0\r\n%%Title: " + title + "\r\nshowpage\r\n";
}

struct MultiDocTest : ::testing::Test {
    asst::AssistantEnv e;
    std::unique_ptr<asst::Program> p;
    MultiDocTest() {
        e.installProgram("morvane");
        p = std::make_unique<asst::Program>(e);
        EXPECT_FALSE(p->start());
        p->advance(1700);  // the start-up animation is over
    }
    Form1& f() { return *p->form; }
    // Queues the menu action and advances 50 ms so that it runs.
    void menu() {
        p->desk->queue("menu mnMultiDocMode\n");
        p->advance(50);
    }
    // A job printed and collected by the next tick.
    void print(const std::string& title) {
        e.job(job(title));
        // 700 ms is enough for the watcher to pick the job up.
        p->advance(700);
    }
    fs::path multiDoc() const { return e.out() / "MultiDoc.ps"; }
    // What the converter does with the collection: makes its PDF and deletes its input.
    void converterSucceeds() {
        // Removing the collection file is the sign of success, which lets the numbered jobs be
        // deleted.
        e.launcher.onStart = [this](const std::string&) {
            testsupport::writeFile(e.out() / "MultiDoc.pdf", "%PDF");
            fs::remove(multiDoc());
        };
    }
};

TEST_F(MultiDocTest, OnAndOffWithoutJobsMakesNothing) {
    menu();
    EXPECT_TRUE(state.multiDocMode);
    EXPECT_TRUE(f().Timer3.Enabled());
    EXPECT_EQ(f().mnMultiDocMode.Caption(), "Multi Document Mode output - Create PDF");
    // The first blink step shows at once; after 1700 ms the picture is back at Image3[0].
    EXPECT_EQ(p->trayPicture(), f().Image3[1]) << "one blink step at once";
    p->advance(1700);
    EXPECT_EQ(p->trayPicture(), f().Image3[0]);
    menu();
    EXPECT_FALSE(state.multiDocMode);
    EXPECT_FALSE(f().Timer3.Enabled());
    EXPECT_EQ(f().mnMultiDocMode.Caption(), "Multi Document Mode");
    EXPECT_EQ(p->trayPicture(), f().Image1);
    EXPECT_TRUE(e.files(e.out()).empty());
    EXPECT_TRUE(e.launcher.started.empty());
}

// Debug is on so that the log shows the collect name derived from the first title: path and
// extension are dropped.
TEST_F(MultiDocTest, ThreeJobsBecomeOneCollectionInOrder) {
    e.setReg("HKCU", "Debug", "1");
    OpenDebugLog();
    state.debugOn = true;
    menu();
    print("Microsoft Word - C:/Texte/Brief.doc");
    print("Zweiter");
    print("Dritter");
    // Jobs are numbered in the order they arrive and kept byte for byte.
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"1.ps", "2.ps", "3.ps"}));
    EXPECT_EQ(testsupport::readFile(e.jobs() / "2.ps"), job("Zweiter"));
    EXPECT_TRUE(e.files(e.out()).empty());
    EXPECT_NE(e.log().find("012  Morvane.ps oder Step1.ps gefunden\r\n013  Zieldatei = Brief.ps\r\n"),
              std::string::npos);

    std::string collection;
    e.launcher.onStart = [&](const std::string&) {
        collection = testsupport::readFile(multiDoc());
        fs::remove(multiDoc());
    };
    e.setReg("HKCU", "NoAutoConvert", "1");  // not read here: "/a" always
    menu();
    std::string dir = e.jobs().string();
    // One "(path) run" line per job in number order, each ending in CRLF, then one empty line.
    EXPECT_EQ(collection,
              "(" + dir + "/1.ps) run\r\n(" + dir + "/2.ps) run\r\n(" + dir + "/3.ps) run\r\n\r\n");
    EXPECT_EQ(e.launcher.started,
              std::vector<std::string>{state.converterPath + " \"" + multiDoc().string() + "\" /a"});
    EXPECT_TRUE(e.files(e.jobs()).empty()) << "the collected jobs are deleted";
    // The counter is reset and the normal tray picture returns with no box shown.
    EXPECT_EQ(state.multiDocCount, 0);
    EXPECT_EQ(p->trayPicture(), f().Image1);
    EXPECT_TRUE(p->prompts().empty());
}

// A backslash in the folder is written doubled, and each parenthesis gets a backslash, so the
// PostScript string still parses.
TEST_F(MultiDocTest, FolderNamesAreWrittenAsPostScriptStrings) {
    fs::path odd = e.env.root() / "a\\b (c" / "jobs)";
    fs::create_directories(odd);
    e.setReg("HKCU", "MorvaneWorkingDir", odd.string());
    menu();
    testsupport::writeFile(odd / UserName() / "Morvane.ps", job("x"));
    p->advance(700);
    std::string collection;
    e.launcher.onStart = [&](const std::string&) {
        collection = testsupport::readFile(multiDoc());
        fs::remove(multiDoc());
    };
    menu();
    std::string root = e.env.root().string();
    EXPECT_EQ(collection, "(" + root + "/a\\\\b \\(c/jobs\\)/" + UserName() + "/1.ps) run\r\n\r\n");
}

TEST_F(MultiDocTest, TheConvertersEndEndsTheWaitAndAFailureKeepsTheJobs) {
    menu();
    print("Eins");
    print("Zwei");
    // The converter fails and leaves the collection file, so the jobs stay and one box lists the
    // folder and the kept files.
    e.launcher.code = 2;  // no PDF; MultiDoc.ps stays
    menu();
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"1.ps", "2.ps"}));
    ASSERT_EQ(p->prompts().size(), 1u);
    EXPECT_EQ(p->prompts()[0],
              "PDF creation failed. Maybe the Input File is not a PostScript File?\r\n\r\n"
              "Directory " +
                  e.jobs().string() + "\r\n1.ps, 2.ps");
    // The next collection has numbers of its own and leaves these alone.
    e.launcher.code = 0;
    converterSucceeds();
    menu();
    print("Drei");
    // Numbering continues at 3 because 1.ps and 2.ps are still there; a success then deletes only
    // its own 3.ps.
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"1.ps", "2.ps", "3.ps"}));
    menu();
    EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"1.ps", "2.ps"}));
}

// A converter that cannot be started ends the wait too and keeps the job, with one box.
TEST_F(MultiDocTest, AConverterThatCannotStartEndsTheWaitToo) {
    menu();
    print("Eins");
    e.launcher.refuse = true;
    menu();
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"1.ps"});
    EXPECT_EQ(p->prompts().size(), 1u);
}

// A numbered file removed before switching off is left out of the collection.
TEST_F(MultiDocTest, AMissingNumberedFileIsSkipped) {
    menu();
    print("Eins");
    print("Zwei");
    fs::remove(e.jobs() / "1.ps");
    std::string collection;
    e.launcher.onStart = [&](const std::string&) {
        collection = testsupport::readFile(multiDoc());
        fs::remove(multiDoc());
    };
    menu();
    EXPECT_EQ(collection, "(" + e.jobs().string() + "/2.ps) run\r\n\r\n");
    EXPECT_TRUE(e.files(e.jobs()).empty());
}

// The custom launcher keeps the first conversion running until the user has collected again, so a
// second collection is made while the first one waits.
TEST_F(MultiDocTest, ANewCollectionDuringTheConversionIsKeptApart) {
    menu();
    print("Eins");
    print("Zwei");
    // The first collection's converter runs until the user has collected again.
    struct Launcher : asst::RecordingLauncher {
        std::function<void()> whileFirstRuns;
        bool firstEnded = false;
        bool hooked = false;
        // Only launch 1 is held: its first poll runs whileFirstRuns once, and until firstEnded is
        // set it returns 259.
        std::uint32_t exitCode(int id) override {
            if (id != 1 || firstEnded) return 0;
            if (!hooked) {
                hooked = true;
                whileFirstRuns();
            }
            return firstEnded ? 0 : 259;
        }
    } l;
    std::vector<std::string> collections;
    l.onStart = [&](const std::string&) {
        collections.push_back(testsupport::readFile(multiDoc()));
        // Only the second launch removes the collection file; the first one's file is removed
        // inside whileFirstRuns.
        if (l.started.size() == 2) fs::remove(multiDoc());
    };
    l.whileFirstRuns = [&] {
        SwitchMultiDocMode();  // on again
        e.job(job("Drei"));
        // The new job becomes 3.ps because 1.ps and 2.ps still exist.
        CollectJob();
        EXPECT_EQ(e.files(e.jobs()), (std::vector<std::string>{"1.ps", "2.ps", "3.ps"}));
        l.firstEnded = true;  // the first conversion is done with its file
        fs::remove(multiDoc());
        SwitchMultiDocMode();  // off: the second collection, alone
    };
    setLauncher(&l);
    // The outer switch-off runs the whole nested sequence, and runGuarded must report false.
    EXPECT_FALSE(ui::runGuarded([] { SwitchMultiDocMode(); }));
    std::string dir = e.jobs().string();
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0], "(" + dir + "/1.ps) run\r\n(" + dir + "/2.ps) run\r\n\r\n");
    EXPECT_EQ(collections[1], "(" + dir + "/3.ps) run\r\n\r\n");
    EXPECT_TRUE(e.files(e.jobs()).empty());
    EXPECT_TRUE(p->prompts().empty());
    // Puts back the fixture's launcher for the rest of the test's teardown.
    setLauncher(&e.launcher);
}

// A quit request in this mode does not end the program and is kept as Step1.ps, not numbered.
TEST_F(MultiDocTest, QuitRequestInThisMode) {
    menu();
    e.job(std::string(QuitRequest::kJobLine) + "\r\n");
    p->advance(700);
    EXPECT_EQ(p->ended, 0);
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"Step1.ps"});
}

// A job with no title gives one box and uses up no number, so the next job still gets 1.ps.
TEST_F(MultiDocTest, AJobWithoutTitleIsDroppedAndNotCounted) {
    menu();
    e.job("%!PS\r\nshowpage\r\n");
    p->advance(700);
    EXPECT_EQ(p->prompts().size(), 1u);
    print("Eins");
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"1.ps"});
}

// A leftover 1.ps is skipped over and kept: the new job becomes 2.ps, and only that one is deleted
// after success.
TEST_F(MultiDocTest, ALeftoverNumberIsPassedOver) {
    e.job("left from an earlier run", "1.ps");
    menu();
    print("Eins");
    EXPECT_EQ(testsupport::readFile(e.jobs() / "1.ps"), "left from an earlier run");
    EXPECT_EQ(testsupport::readFile(e.jobs() / "2.ps"), job("Eins"));
    converterSucceeds();
    menu();
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"1.ps"});
}

// Seven watcher ticks pass in this mode without the refresh counter moving.
TEST_F(MultiDocTest, TheRefreshStandsStillInThisMode) {
    int tick = state.refreshTick;
    menu();
    p->advance(7 * 700);
    EXPECT_EQ(state.refreshTick, tick);
}

}  // namespace
