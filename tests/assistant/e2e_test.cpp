// The built assistant end to end, headless, with the built converter and the real
// Ghostscript: print jobs written into the working folder become PDFs on a sandboxed
// desktop; multi-document mode driven from the tray menu by a desktop script; the
// rights test of the settings window as a real unprivileged user.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "platform/process.h"
#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

// A page of PostScript with a title (written as CUPS writes it) and one line of text.
std::string psJob(const std::string& psTitle, const std::string& text) {
    return "%!PS-Adobe-3.0\n%%Title: " + psTitle +
           "\n%%For: (tester)\n%%Pages: 1\n%%EndComments\n"
           "%%Page: 1 1\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (" +
           text + ") show\nshowpage\n%%EOF\n";
}

// Polls in real time until the condition holds or the seconds run out.
bool waitFor(const std::function<bool()>& cond, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

std::string run(const std::string& cmd) {
    std::string out;
    testsupport::runCommand(cmd, &out);
    return out;
}

// The user's own folder in a working folder, where the port puts the user's jobs.
std::string ownFolderName() {
    passwd* me = getpwuid(geteuid());
    return me ? me->pw_name : std::to_string(geteuid());
}

struct Sandbox {
    testsupport::TempEnv env;
    fs::path work = env.root() / "jobs";
    fs::path jobs = work / ownFolderName();
    fs::path desktop = env.root() / "home/Desktop";

    Sandbox() {
        fs::create_directories(jobs);
        fs::create_directories(desktop);
        fs::create_directories(env.root() / "run");
        env.set("XDG_RUNTIME_DIR", (env.root() / "run").string());
        env.set("MORVANE_UI", "headless");
        env.set("MORVANE_GS", std::nullopt);
        for (const char* v :
             {"MorvaneWorkingDir", "MorvaneOutputDir", "MORVANE_UI_SCRIPT", "MORVANE_UI_JOURNAL"})
            env.set(v, std::nullopt);
        Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir,
                                   testsupport::binDir().string());
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kWorkingDir, work.string());
        Registery1::WriteRegString("HKCU", Settings::kShellFoldersKey, Settings::kDesktop, desktop.string());
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kDebug, "1");
    }

    // The printer's port hands a job over as the CUPS backend does: written beside the
    // port file, then renamed onto it.
    void print(const std::string& text) const {
        testsupport::writeFile(jobs / ".port.tmp", text);
        fs::rename(jobs / ".port.tmp", jobs / "Morvane.ps");
    }

    int start(const std::string& script = "") {
        if (!script.empty()) {
            testsupport::writeFile(env.root() / "script.txt", script);
            env.set("MORVANE_UI_SCRIPT", (env.root() / "script.txt").string());
            env.set("MORVANE_UI_JOURNAL", (env.root() / "journal.txt").string());
        }
        platform::StartOptions o;
        o.stderrPath = (env.root() / "stderr.txt").string();
        auto r = platform::StartProcess("\"" + (testsupport::binDir() / "morvanea").string() + "\"", 0, o);
        env.set("MORVANE_UI_SCRIPT", std::nullopt);
        env.set("MORVANE_UI_JOURNAL", std::nullopt);
        return r.pid;
    }
    // The exit code, or -1 when it does not end within the seconds.
    static int wait(int pid, int seconds) {
        auto h = platform::OpenProcess(pid);
        bool ended = platform::waitForExit(h, static_cast<std::uint32_t>(seconds) * 1000);
        std::uint32_t code = 0;
        platform::GetExitCodeProcess(h, code);
        platform::CloseHandle(h);
        return ended ? static_cast<int>(code) : -1;
    }
    std::string journal() const { return testsupport::readFile(env.root() / "journal.txt"); }
    std::string stderrText() const { return testsupport::readFile(env.root() / "stderr.txt"); }
    // The files of a folder; with an extension, the user's files of that kind (not the
    // converter's hidden file a PDF is written to before it gets its name).
    std::vector<std::string> files(const fs::path& dir, const std::string& ext = "") const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (ext.empty() || (e.path().extension() == ext && name[0] != '.')) v.push_back(name);
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    // A PDF that Ghostscript has finished: it ends with its trailer.
    static bool finished(const fs::path& pdf) {
        std::string t = testsupport::readFile(pdf);
        return t.size() > 100 && t.find("%%EOF", t.size() - 64) != std::string::npos;
    }
};

bool haveTools() {
    return !run("command -v gs pdfinfo pdftotext").empty();
}

TEST(AssistantEndToEnd, APrintJobBecomesAPdfNamedAfterItsTitle) {
    if (!haveTools()) GTEST_SKIP() << "needs gs and poppler-utils";
    Sandbox s;
    int pid = s.start();
    ASSERT_GT(pid, 0);
    s.print(psJob("(Brief an M\\303\\274ller.txt)", "Hello Morvane"));
    fs::path pdf = s.desktop / "Brief an Müller.pdf";
    ASSERT_TRUE(
        waitFor([&] { return Sandbox::finished(pdf) && !fs::exists(s.desktop / "Brief an Müller.ps"); }, 60))
        << s.stderrText() << testsupport::readFile(s.env.stateDir() / "morvane/Morvanea.log");
    EXPECT_TRUE(s.files(s.jobs).empty()) << "the working folder is empty afterwards";
    EXPECT_NE(run("pdftotext '" + pdf.string() + "' -").find("Hello Morvane"), std::string::npos);

    // The same title again gets a PDF of its own.
    s.print(psJob("(Brief an M\\303\\274ller.txt)", "Second letter"));
    ASSERT_TRUE(waitFor(
        [&] {
            auto f = s.files(s.desktop, ".pdf");
            return f.size() == 2 && Sandbox::finished(s.desktop / f[0]) &&
                   Sandbox::finished(s.desktop / f[1]);
        },
        60))
        << s.stderrText();
    auto f = s.files(s.desktop, ".pdf");
    std::string other = f[0] == "Brief an Müller.pdf" ? f[1] : f[0];
    EXPECT_NE(run("pdftotext '" + (s.desktop / other).string() + "' -").find("Second letter"),
              std::string::npos);
    EXPECT_NE(run("pdftotext '" + pdf.string() + "' -").find("Hello Morvane"), std::string::npos);
    EXPECT_TRUE(s.files(s.jobs).empty());

    ::kill(pid, SIGTERM);
    EXPECT_EQ(Sandbox::wait(pid, 10), 0);
}

TEST(AssistantEndToEnd, MultiDocumentModeFromTheMenu) {
    if (!haveTools()) GTEST_SKIP() << "needs gs and poppler-utils";
    Sandbox s;
    std::string j = s.jobs.string(), d = s.desktop.string();
    int pid = s.start(
        "menu mnMultiDocMode\n"
        "wait-file " +
        j +
        "/3.ps 60\n"
        "menu mnMultiDocMode\n"
        "wait-file " +
        d +
        "/MultiDoc.pdf 60\n"
        "wait-gone " +
        j +
        "/3.ps 60\n"
        "menu mnEnd\n"
        "answer yes\n");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor(
        [&] { return s.journal().find("popup Form1.taskmenu -> mnMultiDocMode") != std::string::npos; }, 30))
        << s.stderrText();
    for (int i = 1; i <= 3; ++i) {
        s.print(psJob("(Teil " + std::to_string(i) + ")", "Page number " + std::to_string(i)));
        ASSERT_TRUE(waitFor([&] { return fs::exists(s.jobs / (std::to_string(i) + ".ps")); }, 30))
            << s.stderrText();
    }
    EXPECT_EQ(Sandbox::wait(pid, 120), 0) << s.stderrText() << s.journal();
    fs::path pdf = s.desktop / "MultiDoc.pdf";
    ASSERT_TRUE(Sandbox::finished(pdf));
    EXPECT_NE(run("pdfinfo '" + pdf.string() + "'").find("Pages:           3"), std::string::npos);
    std::string text = run("pdftotext '" + pdf.string() + "' -");
    auto p1 = text.find("Page number 1"), p2 = text.find("Page number 2"), p3 = text.find("Page number 3");
    ASSERT_NE(p3, std::string::npos) << text;
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    EXPECT_TRUE(s.files(s.jobs).empty()) << "the collected jobs are gone";
}

TEST(AssistantEndToEnd, ForAllUsersNeedsAdministratorRights) {
    if (::geteuid() != 0 || run("command -v setpriv").empty()) GTEST_SKIP() << "needs root and setpriv";
    Sandbox s;
    // The machine's settings belong to root; the user gets a home of their own.
    Registery1::WriteRegString("HKLM", Settings::kSuiteKey, "*", "untouched");
    fs::path home = s.env.root() / "nobody";
    for (const char* sub : {"", "/.config", "/.local/state", "/run", "/jobs"})
        fs::create_directories(home.string() + sub);
    run("chown -R nobody:nogroup '" + home.string() + "'");
    fs::permissions(s.env.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    std::string h = home.string();
    testsupport::writeFile(s.env.root() / "script.txt",
                           "menu mnMvaSettings\n"
                           "click Form2.Command9\n"
                           "type Form2.Text1 /srv/everybody\n"
                           "click Form2.Command2\n"
                           "answer ok\n"
                           "close Form2\n"
                           "menu mnEnd\n"
                           "answer yes\n");
    fs::permissions(s.env.root() / "script.txt", fs::perms::others_read, fs::perm_options::add);
    std::string cmd =
        "env HOME=" + h + " XDG_CONFIG_HOME=" + h + "/.config XDG_STATE_HOME=" + h +
        "/.local/state XDG_RUNTIME_DIR=" + h + "/run MORVANE_UI=headless MorvaneWorkingDir=" + h +
        "/jobs MORVANE_UI_SCRIPT=" + (s.env.root() / "script.txt").string() + " MORVANE_UI_JOURNAL=" + h +
        "/journal.txt setpriv --reuid=nobody --regid=nogroup --clear-groups '" +
        (testsupport::binDir() / "morvanea").string() + "' 2>&1";
    std::string out;
    int status = testsupport::runCommand(cmd, &out);
    EXPECT_EQ(status, 0) << out;
    std::string journal = testsupport::readFile(home / "journal.txt");
    EXPECT_NE(journal.find("Administrator rights are required to change this setting!"), std::string::npos)
        << journal << out;
    EXPECT_EQ(journal.find("Are you sure"), std::string::npos)
        << "no confirmation after a failed rights test";
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kSuiteKey, Settings::kWorkingDir), "");
    EXPECT_EQ(Registery1::ReadRegString("HKLM", Settings::kSuiteKey, "*"), "untouched");
}

}  // namespace
