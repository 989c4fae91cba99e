/*
 * Drives the spooler backend the way cupsd would and checks what lands in the port folder.
 * `spooler::run` runs it to the end, and `Backend` keeps it running so a test can watch its
 * stderr, feed its stdin or signal it. Each test gets a fresh `TempEnv` root from the
 * `BackendTest` fixture. `job()` builds a launch with the five CUPS arguments, a device URI naming
 * the port file and a wait limit. The backend puts each job into a folder of the printing user
 * under the port folder. A waiting job shows up there as a hidden file until the port file's name
 * is free.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "spooler.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using spooler::Backend;
using spooler::Launch;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Read once at static initialisation; tests that must chown or give files away skip without it,
// and `SetUp` opens the root for other users when it holds.
const bool kRoot = geteuid() == 0;

class BackendTest : public ::testing::Test {
protected:
    // Mode 0711 lets a backend dropped to another user pass through the private root without
    // listing it. Only the port folder is made here; each user's folder is left to the backend.
    void SetUp() override {
        // An unprivileged backend must reach the port folder through our private root.
        if (kRoot) fs::permissions(env_.root(), fs::perms(0711));
        fs::create_directories(folder_);
    }

    // A job as cupsd hands it to the backend: job-id user title copies options [file].
    Launch job(const std::string& bytes, const std::string& waitSeconds = "60") const {
        // Five arguments with empty options; a test turns this into the file-argument form by
        // appending a sixth, or resizes it to a wrong count.
        Launch l;
        // The printing user is the test's own login, so under root or not the job lands in
        // `userFolder_`.
        l.args = {"42", spooler::loginName(), "Brief Test", "1", ""};
        // The wait limit is the number of seconds the backend waits for an occupied port; tests
        // that expect it to give up pass "1" so they end quickly, while 60 outlasts any test that
        // frees the port.
        l.env = {{"DEVICE_URI", spooler::deviceUri(port_)}, {"MORVANE_BACKEND_WAIT_SECONDS", waitSeconds}};
        // Sent on stdin; cleared when the job goes as a file argument instead.
        l.stdinText = bytes;
        return l;
    }

    // Scratch space for each run, kept beside `folder_` and not inside it, so it never shows up in
    // the `is_empty(folder_)` checks.
    fs::path scratch() const { return env_.root() / "spooler"; }

    testsupport::TempEnv env_;
    fs::path folder_ = env_.root() / "work";
    // The backend never writes this path itself; it writes the same file name inside the printing
    // user's folder, which is `delivered_`.
    fs::path port_ = folder_ / "Morvane.ps";  // what the device URI names
    // Where the backend puts a job of the test's user: that user's own folder.
    fs::path userFolder_ = folder_ / spooler::loginName();
    fs::path delivered_ = userFolder_ / "Morvane.ps";
};

// Keeps the setuid, setgid and sticky bits as well as the permission bits, so 0600 also proves
// none of them is set. It follows symlinks, and a failed stat gives 0 so a missing file fails the
// mode check instead of throwing.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// With no arguments the backend runs in CUPS discovery mode: one device line on stdout and exit 0.
TEST_F(BackendTest, DiscoveryOffersTheScheme) {
    auto r = spooler::run(Launch{}, scratch());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "file morvane \"Unknown\" \"Morvane PDF port\"\n");
}

TEST_F(BackendTest, RefusesWrongArgumentCounts) {
    // Counts on both sides of the valid five and six; resize pads with "x" or cuts the list short.
    for (int n : {1, 2, 4, 7}) {
        SCOPED_TRACE(std::to_string(n) + " arguments");
        Launch l = job("%!PS\n");
        l.args.resize(static_cast<size_t>(n), "x");
        auto r = spooler::run(l, scratch());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(has(r.err, "Usage:")) << r.err;
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

TEST_F(BackendTest, BadDeviceUriFailsTheJob) {
    // Each case must fail with exit 1 before anything is made in `folder_`. Dropping `DEVICE_URI`
    // leaves only the program name, which names no port either.
    struct Case {
        const char* name;
        std::optional<std::string> uri;
    } cases[] = {
        {"no DEVICE_URI and a plain argv[0]", std::nullopt},
        {"another scheme", "file:" + port_.string()},
        {"relative path", "morvane:work/Morvane.ps"},
        {"NUL smuggled in", "morvane:" + port_.string() + "%00.txt"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launch l = job("%!PS\n");
        if (c.uri)
            l.env["DEVICE_URI"] = *c.uri;
        else
            l.env.erase("DEVICE_URI");
        auto r = spooler::run(l, scratch());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(has(r.err, "ERROR: Bad device URI")) << r.err;
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

// Each job must arrive unchanged. `big` grows until it reaches 3,000,000 bytes and mixes "\r\n"
// with "\n", so any newline translation or short copy shows up.
TEST_F(BackendTest, JobLandsAsThePortFileByteForByte) {
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i) big += "%%Page: " + std::to_string(i) + "\r\nshowpage\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool asFile;         // the job as a file argument instead of stdin
        const char* folder;  // the port folder's name, escaped in the device URI
        bool tripleSlash;
    } cases[] = {
        {"text on stdin", "%!PS-Adobe-3.0\r\n%%Title: (Brief Test)\r\n", false, "work", false},
        {"text as file argument", "%!PS-Adobe-3.0\n%%Title: Brief\n", true, "work", true},
        {"binary bytes survive", std::string("%!PS\0\r\x1b\xff\n", 9), false, "work", false},
        {"empty job", "", false, "work", false},
        {"large job as file", big, true, "work", false},
        {"folder with blank and umlaut", "%!PS\n", false, "Meine Dateien \xc3\xa4", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = env_.root() / c.folder;
        fs::create_directories(folder);
        Launch l = job(c.bytes);
        l.env["DEVICE_URI"] = spooler::deviceUri(folder / "Morvane.ps", c.tripleSlash);
        if (c.asFile) {
            fs::path input = env_.root() / "job.ps";
            writeFile(input, c.bytes);
            l.args.push_back(input.string());
            // Without stdin the file argument is the only source of the job.
            l.stdinText.reset();
        }
        auto r = spooler::run(l, scratch());
        EXPECT_EQ(r.code, 0) << r.err;
        fs::path own = folder / spooler::loginName();
        EXPECT_EQ(readFile(own / "Morvane.ps"), c.bytes);
        EXPECT_EQ(modeOf(own / "Morvane.ps"), 0600u);
        EXPECT_EQ(modeOf(own), 0700u);
        EXPECT_TRUE(spooler::hiddenFiles(own).empty());
        // Frees the port for the next case in the same folder; otherwise that case would wait its
        // full 60 seconds behind this job.
        fs::remove(own / "Morvane.ps");
    }
}

// The backend starts without waiting; the test polls its stderr until it reports the busy port.
// The later job then sits as the only hidden file while the earlier one stays untouched. Renaming
// the earlier job away, as the assistant would, frees the name, so the backend moves its job in,
// clears the state and exits 0.
TEST_F(BackendTest, JobWaitsBehindTheEarlierJobAndLandsAfterIt) {
    fs::create_directories(userFolder_);
    writeFile(delivered_, "earlier job");
    Backend b(job("later job"), scratch());
    ASSERT_TRUE(spooler::waitUntil([&] { return has(b.err(), "STATE: +morvane-port-busy-warning"); }))
        << b.err();
    EXPECT_EQ(readFile(delivered_), "earlier job") << "the waiting job must not be touched";
    auto waiting = spooler::hiddenFiles(userFolder_);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(readFile(userFolder_ / waiting[0]), "later job");

    fs::rename(delivered_, userFolder_ / "Step1.ps");  // the assistant takes the earlier job
    EXPECT_EQ(b.wait(), 0) << b.err();
    EXPECT_EQ(readFile(userFolder_ / "Step1.ps"), "earlier job");
    EXPECT_EQ(readFile(delivered_), "later job");
    EXPECT_TRUE(spooler::hiddenFiles(userFolder_).empty());
    EXPECT_TRUE(has(b.err(), "STATE: -morvane-port-busy-warning")) << b.err();
}

// With a one-second limit the backend must give up with exit 7 and leave the occupying entry
// exactly as it was. It must never write through a symlink or create its target ("nowhere.txt").
TEST_F(BackendTest, PortStillOccupiedAfterTheLimitGoesBackToCups) {
    fs::path elsewhere = env_.root() / "elsewhere.txt";
    struct Case {
        const char* name;
        std::function<void()> occupy;
    } cases[] = {
        {"earlier job file", [&] { writeFile(delivered_, "earlier job"); }},
        {"symlink to a file elsewhere", [&] { fs::create_symlink(elsewhere, delivered_); }},
        {"dangling symlink", [&] { fs::create_symlink(env_.root() / "nowhere.txt", delivered_); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(elsewhere, "not a job");
        fs::create_directories(userFolder_);
        c.occupy();
        // `symlink_status` does not follow the link, so the type of the link itself is compared
        // before and after.
        auto before = fs::symlink_status(delivered_).type();
        auto r = spooler::run(job("later job", "1"), scratch());
        EXPECT_EQ(r.code, 7) << r.err;
        EXPECT_TRUE(has(r.err, "ERROR: The earlier job")) << r.err;
        EXPECT_EQ(fs::symlink_status(delivered_).type(), before);
        if (before == fs::file_type::regular) {
            EXPECT_EQ(readFile(delivered_), "earlier job");
        }
        EXPECT_EQ(readFile(elsewhere), "not a job");
        EXPECT_FALSE(fs::exists(env_.root() / "nowhere.txt"));
        EXPECT_TRUE(spooler::hiddenFiles(userFolder_).empty());
        // Removes the link itself, not its target, so the next case starts with a free port.
        fs::remove(delivered_);
    }
}

// Each case runs unprivileged, since root would write into the 0555 folder anyway. It must end
// with exit 7 and no job file in a user folder.
TEST_F(BackendTest, PortFolderProblemsGoBackToCups) {
    struct Case {
        const char* name;
        fs::path port;
        std::function<void()> prepare;
    } cases[] = {
        {"missing folder", env_.root() / "gone/Morvane.ps", [] {}},
        {"folder is a file", env_.root() / "plain.txt/Morvane.ps",
         [&] { writeFile(env_.root() / "plain.txt", "x"); }},
        {"folder not writable", env_.root() / "locked/Morvane.ps",
         [&] {
             fs::create_directories(env_.root() / "locked");
             fs::permissions(env_.root() / "locked", fs::perms(0555));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        Launch l = job("%!PS\n", "1");
        l.env["DEVICE_URI"] = spooler::deviceUri(c.port);
        l.unprivileged = true;  // root writes anywhere; the port's user does not
        auto r = spooler::run(l, scratch());
        EXPECT_EQ(r.code, 7) << r.err;
        EXPECT_TRUE(has(r.err, "ERROR: ")) << r.err;
        EXPECT_FALSE(fs::exists(c.port.parent_path() / spooler::loginName() / "Morvane.ps"));
    }
}

// The backend first reports that it cannot open the missing folder, then keeps trying within its
// 60-second limit. Once the folder exists, it makes the user's folder and delivers the job with
// exit 0.
TEST_F(BackendTest, FolderThatComesWhileTheJobWaitsGetsTheJob) {
    fs::path late = env_.root() / "late";
    Launch l = job("%!PS late\n");
    l.env["DEVICE_URI"] = spooler::deviceUri(late / "Morvane.ps");
    Backend b(l, scratch());
    ASSERT_TRUE(spooler::waitUntil([&] { return has(b.err(), "ERROR: Cannot open the port folder"); }))
        << b.err();
    fs::create_directories(late);
    EXPECT_EQ(b.wait(), 0) << b.err();
    EXPECT_EQ(readFile(late / spooler::loginName() / "Morvane.ps"), "%!PS late\n");
}

// `lstat` is used so a symlink in place of the file or folder would fail the owner and mode
// checks.
TEST_F(BackendTest, JobIsHandedToThePrintingUser) {
    if (!kRoot) GTEST_SKIP() << "only root can give a file away";
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Launch l = job("%!PS\n");
    l.args[1] = "nobody";
    auto r = spooler::run(l, scratch());
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& [path, mode] : {std::pair{folder_ / "nobody/Morvane.ps", 0600u}, {folder_ / "nobody", 0700u}}) {
        SCOPED_TRACE(path.string());
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, nobody->pw_gid);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

// Exit 5 and an empty `folder_`: the backend refuses before creating the user's folder.
TEST_F(BackendTest, UnknownPrintingUserCancelsTheJob) {
    if (!kRoot) GTEST_SKIP() << "without root the job stays with the backend's user anyway";
    Launch l = job("%!PS\n");
    l.args[1] = "no-such-user-here";
    auto r = spooler::run(l, scratch());
    EXPECT_EQ(r.code, 5);
    EXPECT_TRUE(has(r.err, "ERROR: The printing user \"no-such-user-here\" is unknown")) << r.err;
    EXPECT_TRUE(fs::is_empty(folder_));
}

// The folder is named after the printing user "root", but an unprivileged backend cannot give the
// file away. The file must therefore belong to a non-zero uid, and the log must warn. Under root
// the folder is opened to 0777 so the dropped backend can make "root" in it.
TEST_F(BackendTest, WithoutRootTheJobStaysWithTheBackendsUserAndTheLogSaysSo) {
    Launch l = job("%!PS\n");
    l.args[1] = "root";
    l.unprivileged = true;
    if (kRoot)
        fs::permissions(folder_, fs::perms(0777));
    else if (spooler::loginName() == "root")
        GTEST_SKIP();
    auto r = spooler::run(l, scratch());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "WARNING: The backend does not run as root")) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "root/Morvane.ps").c_str(), &st), 0);
    EXPECT_NE(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The first case keeps the stdin pipe open, so the job is still arriving and sits as a hidden
// file. The second case closes stdin so the job is complete and waits behind the earlier one.
// SIGTERM must end the backend with 128 + 15 = 143 and remove the hidden file, whichever case it
// is.
TEST_F(BackendTest, CancelRemovesTheTemporaryFile) {
    struct Case {
        const char* name;
        bool portOccupied;
    } cases[] = {
        {"while the job still arrives", false},
        {"while it waits for the port", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(userFolder_);
        if (c.portOccupied) writeFile(delivered_, "earlier job");
        Launch l = job("");
        l.stdinText.reset();
        l.stdinPipe = true;
        Backend b(l, scratch());
        b.writeStdin("%!PS-Adobe-3.0\n%%Title: half a job\n");
        if (c.portOccupied) b.closeStdin();
        ASSERT_TRUE(spooler::waitUntil([&] {
            return c.portOccupied ? has(b.err(), "STATE: +morvane-port-busy-warning")
                                  : spooler::hiddenFiles(userFolder_).size() == 1;
        }));
        b.kill(SIGTERM);
        EXPECT_EQ(b.wait(), 128 + SIGTERM);
        EXPECT_TRUE(spooler::hiddenFiles(userFolder_).empty());
        if (c.portOccupied)
            EXPECT_EQ(readFile(delivered_), "earlier job");
        else
            EXPECT_FALSE(fs::exists(delivered_));
        fs::remove(delivered_);
    }
}

// Ten backends race for one port with jobs from 0 to 180,000 padding bytes.
TEST_F(BackendTest, ManyJobsAtOnceEachArriveExactlyOnce) {
    constexpr int kJobs = 10;
    std::vector<std::string> sent;
    std::vector<std::unique_ptr<Backend>> backends;
    for (int i = 0; i < kJobs; ++i) {
        sent.push_back("%!PS job " + std::to_string(i) + "\n" +
                       std::string(static_cast<size_t>(i) * 20000, 'x'));
        backends.push_back(std::make_unique<Backend>(job(sent.back()), scratch()));
    }
    fs::create_directories(userFolder_);
    // The assistant: takes each job file away by rename as soon as it is there.
    std::vector<std::string> taken;
    auto anyRunning = [&] {
        return std::any_of(backends.begin(), backends.end(), [](auto& b) { return b->running(); });
    };
    // Each poll plays the assistant: it renames the port file to "Step<N>.ps", where N is the
    // count taken so far, so names never clash. Polling ends when no backend runs and the port is
    // empty.
    ASSERT_TRUE(spooler::waitUntil([&] {
        fs::path step = userFolder_ / ("Step" + std::to_string(taken.size()) + ".ps");
        if (::rename(delivered_.c_str(), step.c_str()) == 0) taken.push_back(readFile(step));
        return !anyRunning() && !fs::exists(delivered_);
    }));
    for (auto& b : backends) EXPECT_EQ(b->wait(), 0) << b->err();
    // Sorting makes the check independent of arrival order; equal lists mean each job arrived
    // exactly once.
    std::sort(sent.begin(), sent.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, sent);
    EXPECT_TRUE(spooler::hiddenFiles(userFolder_).empty());
}

// nobody's job stays in "nobody"; root's job with a one-second limit must still land at once,
// since only its own folder counts.
TEST_F(BackendTest, AUsersJobNeverWaitsBehindAnotherUsersJob) {
    if (!kRoot) GTEST_SKIP() << "only root writes into another user's folder";
    // nobody's earlier job is still there (nobody's assistant is not running) ...
    Launch first = job("nobody's job");
    first.args[1] = "nobody";
    ASSERT_EQ(spooler::run(first, scratch()).code, 0);
    // ... and the next user's job lands at once in that user's own folder.
    auto r = spooler::run(job("root's job", "1"), scratch());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(delivered_), "root's job");
    EXPECT_EQ(readFile(folder_ / "nobody/Morvane.ps"), "nobody's job");
}

// Each trap in place of the user's folder must make the backend refuse with exit 7. Nothing may
// appear in "elsewhere", nor in a real folder owned by nobody.
TEST_F(BackendTest, AUsersFolderThatIsATrapIsNeverWrittenThrough) {
    if (!kRoot) GTEST_SKIP() << "the traps are set by another user";
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::path elsewhere = env_.root() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"a symlink to another folder", [&] { fs::create_directory_symlink(elsewhere, userFolder_); }},
        {"a folder of another user",
         [&] {
             fs::create_directory(userFolder_);
             ASSERT_EQ(::chown(userFolder_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         }},
        {"a plain file", [&] { writeFile(userFolder_, "not a folder"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(elsewhere);
        c.set();
        auto r = spooler::run(job("%!PS secret\n", "1"), scratch());
        EXPECT_EQ(r.code, 7) << r.err;
        EXPECT_TRUE(has(r.err, "ERROR: The port folder")) << r.err;
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Only a real directory is checked, not the symlink case, where the target is already
        // covered by "elsewhere".
        if (fs::is_directory(fs::symlink_status(userFolder_))) {
            EXPECT_TRUE(fs::is_empty(userFolder_));
        }
        fs::remove_all(userFolder_);
    }
}

// A run clears hidden files that start with ".Morvane.ps." and are older than the fresh one,
// unless a backend still holds a lock on them. The user's own hidden file is kept, and the job
// itself is delivered as usual.
TEST_F(BackendTest, HiddenFilesOfKilledJobsAreClearedAndLiveOnesKept) {
    fs::create_directories(userFolder_);
    auto make = [&](const std::string& name, bool old) {
        fs::path p = userFolder_ / name;
        writeFile(p, "half a job");
        // Five minutes back makes the file count as left by a killed job.
        if (old) fs::last_write_time(p, fs::last_write_time(p) - std::chrono::minutes(5));
        return p;
    };
    fs::path dead = make(".Morvane.ps.killed1234", true);
    fs::path fresh = make(".Morvane.ps.justmade12", false);
    fs::path held = make(".Morvane.ps.stillheld1", true);
    fs::path other = make(".hidden-by-the-user", true);
    int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An exclusive flock stands for a backend still waiting with its job; it is held until the run
    // ends.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // a backend still waiting with its job

    auto r = spooler::run(job("%!PS\n"), scratch());
    ::close(holder);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(readFile(delivered_), "%!PS\n");
}
