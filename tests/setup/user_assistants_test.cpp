// Setup and the assistants of several users: their folders, the quit request to all of
// them, the desktop user's assistant, the shared folders, and the print server's units.

#include "setup/user_assistants.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <chrono>
#include <thread>

#include "common/quit_request.h"
#include "setup/m_setup1.h"
#include "setup_env.h"

namespace {

using namespace setuptest;
namespace UA = UserAssistants;

// Tests that chown folders to other users or run a process as another user skip themselves unless
// the effective user is root.
const bool kRoot = ::geteuid() == 0;

// Returns the permission bits, including setuid, setgid and sticky. lstat reports a symlink's own
// mode rather than its target's, and a path that cannot be stat'ed gives 0, which fails every
// comparison with an expected mode.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An assistant stand-in: takes "Morvane.ps" away from its folder as soon as it is there.
class Taker {
public:
    // Polls every 10 ms. rename moves the job in one step, so each job is counted once, and a
    // newer Step1.ps replaces an older one.
    explicit Taker(fs::path folder) : folder_(std::move(folder)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                fs::path job = folder_ / "Morvane.ps", step = folder_ / "Step1.ps";
                if (::rename(job.c_str(), step.c_str()) == 0) ++taken_;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // The loop sees stop_ within one poll, so join waits at most about 10 ms. The thread has to be
    // joined before folder_ can go away.
    ~Taker() {
        stop_ = true;
        thread_.join();
    }
    int taken() const { return taken_; }

private:
    fs::path folder_;
    // Atomic because the polling thread writes these while the test thread reads them.
    std::atomic<bool> stop_{false};
    std::atomic<int> taken_{0};
    std::thread thread_;
};

TEST(PortFolders, OnlyFoldersNamedAfterTheirOwner) {
    // chown to another user needs root.
    if (!kRoot) GTEST_SKIP() << "the folders belong to several users";
    testsupport::TempEnv env;
    fs::path base = env.root() / "work";
    fs::create_directories(base / "root");
    fs::create_directories(base / "nobody");
    // Gives the folder to uid and gid 65534, so that its owner matches the name the folder
    // carries.
    ASSERT_EQ(::chown((base / "nobody").c_str(), 65534, 65534), 0);
    fs::create_directories(base / "daemon");  // root's folder under another user's name
    fs::create_directory_symlink(base / "root", base / "bin");
    writeFile(base / "sys", "a file");
    // Only nobody and root qualify. daemon belongs to root under another name, bin is a symlink to
    // root's folder, and sys is a file. The expected list is in name order, nobody before root.
    EXPECT_EQ(UA::PortFolders(base.string()),
              (std::vector<std::string>{(base / "nobody").string(), (base / "root").string()}));
}

// Folder a has a taker from the start; b holds a real waiting job and gets a taker only after 300
// ms; idle never gets one.
TEST(QuitRequests, ReachEveryFolderAtOnceNeverReplaceAJobAndAreTakenBackWhenNobodyCame) {
    testsupport::TempEnv env;
    fs::path a = env.root() / "a", b = env.root() / "b", idle = env.root() / "idle";
    for (const fs::path& p : {a, b, idle}) fs::create_directories(p);
    // A print job already waiting in b; the quit request must not overwrite it.
    writeFile(b / "Morvane.ps", "%!PS a waiting print job\n");
    std::optional<Taker> takerB;
    std::string firstTakenByB;
    {
        Taker takerA(a);
        // b's assistant comes a little later and takes the waiting job first.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Read before b's taker starts, so it shows what was waiting when the requests went
            // out.
            firstTakenByB = readFile(b / "Morvane.ps");
            takerB.emplace(b);
        });
        auto start = std::chrono::steady_clock::now();
        // The timeout is 3000 ms for all the folders together. a and b are taken, giving 2, while
        // idle's request waits out the full time. If the folders were served one after another,
        // b's wait would add to the total.
        int taken = UA::SendQuitRequests({a.string(), b.string(), idle.string()}, 3000);
        auto waited = std::chrono::steady_clock::now() - start;
        late.join();
        EXPECT_EQ(taken, 2);
        // 2900 rather than 3000 leaves room for clock granularity.
        EXPECT_GE(waited, std::chrono::milliseconds(2900)) << "the idle folder's request waited in vain";
        EXPECT_EQ(takerA.taken(), 1);
    }
    EXPECT_EQ(firstTakenByB, "%!PS a waiting print job\n");
    // The quit request's content is the job line followed by CRLF.
    EXPECT_EQ(readFile(a / "Step1.ps"), std::string(QuitRequest::kJobLine) + "\r\n");
    // 0644 lets the user whose assistant reads the request read it, even though setup wrote it.
    EXPECT_EQ(modeOf(a / "Step1.ps"), 0644u) << "readable for the user whose assistant reads it";
    // Once the timeout passes, the untaken request is removed, including any hidden temporary file
    // used to write it.
    EXPECT_TRUE(SetupEnv::files(idle).empty()) << "taken back, no hidden leftovers";
    // Stops b's polling thread explicitly before the environment's folders go away.
    takerB.reset();
}

// Running as root, so the folders are root's, as they are for an all-users installation.
TEST(PrepareSharedFolders, OnlyTheSuitesOwnFoldersChangeTheirRights) {
    if (!kRoot) GTEST_SKIP() << "the folders of an installation for all users are root's";
    SetupEnv e;
    fs::path jobs = e.env.root() / "jobs", busy = e.env.root() / "busy", out = e.env.root() / "pdf",
             used = e.env.root() / "used";
    for (const fs::path& p : {jobs / "root", busy, out, used}) fs::create_directories(p);
    // jobs holds only suite-made entries (a user's subfolder and a hidden temporary job), so it
    // counts as the suite's own. busy holds someone's file, and so does used.
    writeFile(jobs / ".Morvane.ps.AbCd12", "");
    writeFile(busy / "notes.txt", "somebody's file");
    writeFile(used / "old.pdf", "%PDF");
    for (const fs::path& p : {jobs, busy}) fs::permissions(p, fs::perms(01777));
    for (const fs::path& p : {out, used}) fs::permissions(p, fs::perms(0755));

    // Each call pairs a jobs folder with an output folder. jobs is expected to drop from 01777 to
    // 0755 and the empty out to become 01777; busy and used keep their modes.
    mSetup1::PrepareSharedFolders(jobs.string(), out.string());
    mSetup1::PrepareSharedFolders(busy.string(), used.string());
    EXPECT_EQ(modeOf(jobs), 0755u) << "nobody may make a folder under another user's name";
    EXPECT_EQ(modeOf(busy), 01777u) << "a folder of somebody's stays as it is";
    EXPECT_EQ(modeOf(out), 01777u) << "every user may put PDFs into the new output folder";
    EXPECT_EQ(modeOf(used), 0755u);
}

TEST(InvokingUser, TheDesktopUserBehindSudoOrPkexecNeverRoot) {
    testsupport::TempEnv env;
    // A root-only config location and a display. The user's environment must carry DISPLAY on but
    // never XDG_CONFIG_HOME.
    env.set("XDG_CONFIG_HOME", "/root/.config");
    env.set("DISPLAY", ":7");
    struct Case {
        const char* name;
        std::optional<std::string> sudo, pkexec;
        // uid is the expected result; an empty optional means InvokingUser must return nothing.
        std::optional<unsigned> uid;
    } cases[] = {
        {"sudo", "65534", std::nullopt, 65534u},
        {"pkexec", std::nullopt, "65534", 65534u},
        {"root itself", "0", std::nullopt, std::nullopt},
        {"no such user", "4000000000", std::nullopt, std::nullopt},
        {"not a number", "65534x", std::nullopt, std::nullopt},
        {"a root login", std::nullopt, std::nullopt, std::nullopt},
    };
    // 4000000000 names no existing user, and 65534x has trailing characters, so both are rejected;
    // root itself and a plain root login, with neither variable, also give no user.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are given for every case, so an earlier case's values are replaced.
        env.set("SUDO_UID", c.sudo);
        env.set("PKEXEC_UID", c.pkexec);
        auto who = UA::InvokingUser();
        ASSERT_EQ(who.has_value(), c.uid.has_value());
        if (!who) continue;
        EXPECT_EQ(who->uid, *c.uid);
        const auto& environment = who->environment;
        auto hasEntry = [&](const std::string& e) {
            return std::find(environment.begin(), environment.end(), e) != environment.end();
        };
        // HOME must be the home InvokingUser found for that user.
        EXPECT_TRUE(hasEntry("HOME=" + who->home));
        EXPECT_TRUE(hasEntry("DISPLAY=:7"));
        for (const auto& entry : environment) EXPECT_FALSE(entry.starts_with("XDG_CONFIG_HOME=")) << entry;
    }
}

TEST(DeadJobFiles, KilledJobsGoLiveOnesAndOthersStay) {
    testsupport::TempEnv env;
    fs::path base = env.root() / "work";
    fs::create_directories(base);
    // Writes a partial job and, for an old one, moves its modification time back five minutes.
    auto make = [&](const fs::path& p, bool old) {
        writeFile(p, "half a job");
        if (old) fs::last_write_time(p, fs::last_write_time(p) - std::chrono::minutes(5));
        return p;
    };
    fs::path dead = make(base / ".Morvane.ps.k1ll3d", true);
    fs::path fresh = make(base / ".Morvane.ps.n3wn3w", false);
    fs::path job = make(base / "Morvane.ps", true);
    // Only the old hidden temporary file counts as dead, so the count is 1. A fresh hidden file
    // may still be in the middle of being written, and Morvane.ps is a finished job even though it
    // is old.
    EXPECT_EQ(UA::ClearDeadJobFiles(base.string()), 1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(job));
}

// The units as Setup writes them: systemd takes them, and their ExecStart line run as
// a user turns that user's waiting job into work for the converter.
TEST(SystemdUnits, VerifiedAndTheirCommandServesTheUser) {
    if (!kRoot) GTEST_SKIP() << "runs the assistant as another user";
    SetupEnv e;
    // The jobs folder name contains a space, which the unit lines have to cope with.
    fs::path base = e.env.root() / "jobs root";
    fs::path units = e.env.root() / "etc/systemd/system";
    const std::string bin = testsupport::binDir().string();
    // The units are expected under the temp root's etc/systemd/system.
    ASSERT_TRUE(UA::InstallSystemdUnits(bin, base.string()));
    std::string service = readFile(units / UA::kServiceUnitName);
    std::string path = readFile(units / UA::kPathUnitName);
    // The path unit watches %i/Morvane.ps inside the jobs folder, and the service runs as User=%i,
    // so an instance name is both a user name and that user's subfolder.
    EXPECT_TRUE(has(path, "PathExists=" + base.string() + "/%i/Morvane.ps\n")) << path;
    EXPECT_TRUE(has(service, "User=%i\n")) << service;

    // Verification runs only where systemd-analyze is present.
    if (fs::exists("/usr/bin/systemd-analyze")) {
        // An instance for a real user, as "enable morvanea@nobody.path" makes it.
        fs::path check = e.env.root() / "verify";
        fs::create_directories(check);
        // Copied under a concrete instance name, so that %i resolves to nobody in the units being
        // checked.
        fs::copy_file(units / UA::kServiceUnitName, check / "morvanea@nobody.service");
        fs::copy_file(units / UA::kPathUnitName, check / "morvanea@nobody.path");
        std::string out;
        int rc = testsupport::runCommand("cd " + check.string() +
                                             " && SYSTEMD_LOG_LEVEL=err systemd-analyze verify --man=no "
                                             "./morvanea@nobody.service ./morvanea@nobody.path 2>&1",
                                         &out);
        EXPECT_EQ(rc, 0) << out;
        // Output that names a unit means a complaint about it even when the exit code is 0.
        EXPECT_FALSE(has(out, "morvanea@")) << out;
    }

    // The service's command line, exactly, as user nobody with what systemd sets for it.
    std::string exec;
    std::istringstream lines(service);
    // The last ExecStart= line wins; substr(10) drops the ten-character prefix.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("ExecStart=")) exec = line.substr(10);
    ASSERT_FALSE(exec.empty());
    ASSERT_EQ(exec.front(), '"');
    // The program path is the text between the first two quotes. For "/b/morvanea" -x, that is
    // /b/morvanea.
    std::string program = exec.substr(1, exec.find('"', 1) - 1);
    EXPECT_EQ(program, bin + "/morvanea");

    fs::path home = e.env.root() / "home-nobody";
    fs::create_directories(home / "Desktop");
    fs::create_directories(base / "nobody");
    // Every folder on the way must be traversable by nobody, who runs the assistant.
    fs::permissions(e.env.root(), fs::perms(0755));
    fs::permissions(base, fs::perms(0755));
    // The assistant, running as nobody, finds its working and install folders through these
    // machine-wide values, so the machine directory and registry.db must be readable by it.
    Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kWorkingDir, base.string());
    Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir, bin);
    fs::permissions(e.env.machineDir(), fs::perms(0755));
    fs::permissions(e.env.machineDir() / "registry.db", fs::perms(0644));
    // A job owned by nobody and placed in nobody's own folder, as the path unit would see it.
    testsupport::writeFile(base / "nobody/Morvane.ps", "%!PS-Adobe-3.0\r\n%%Title: (Served)\r\nshowpage\r\n");
    for (const fs::path& p : {home, home / "Desktop", base / "nobody", base / "nobody/Morvane.ps"})
        ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);

    platform::RunAs nobody;
    nobody.uid = nobody.gid = 65534;
    nobody.name = "nobody";
    nobody.home = home.string();
    // A minimal environment of the kind systemd gives a User= service, plus the headless UI and
    // the machine directory.
    nobody.environment = {"HOME=" + home.string(), "USER=nobody", "LOGNAME=nobody", "PATH=/usr/bin:/bin",
                          "MORVANE_UI=headless", "MORVANE_MACHINE_DIR=" + e.env.machineDir().string()};
    platform::StartOptions options;
    options.runAs = nobody;
    options.stdoutPath = options.stderrPath = (e.env.root() / "service.out").string();
    platform::StartResult started = platform::StartProcess(exec, platform::vbHide, options);
    ASSERT_TRUE(started.ok()) << started.message;
    bool served = false;
    // Polls for up to 200 × 50 ms, that is 10 s. The job counts as served once it has left the
    // folder and something has appeared on nobody's Desktop.
    for (int i = 0; i < 200 && !served; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        served = !fs::exists(base / "nobody/Morvane.ps") && !SetupEnv::files(home / "Desktop").empty();
    }
    ::kill(started.pid, SIGTERM);
    platform::ProcessHandle h = platform::OpenProcess(started.pid);
    platform::waitForExit(h, 10000);
    platform::CloseHandle(h);
    EXPECT_TRUE(served) << readFile(e.env.root() / "service.out");
}

}  // namespace
