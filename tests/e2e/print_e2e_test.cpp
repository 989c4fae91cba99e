// The whole print path for real: a private CUPS server with our backend, real users of
// this computer printing with lp, and each user's own assistant (the built morvanea,
// headless) turning the jobs into PDFs on that user's desktop with the built converter
// and Ghostscript. Root only: the server runs the backend as root, and only root can
// act as several users.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "platform/cups_policy.h"
#include "setup/user_assistants.h"
#include "private_cups.h"
#include "temp_env.h"

extern char** environ;

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::writeFile;

namespace {

const std::string kPpd = "drv:///sample.drv/generic.ppd";
// Letters that a font without character codes loses first.
const std::string kUmlauts = "M\xc3\xbcller Stra\xc3\x9f" "e";
const char* kPortsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    int rc = runCommand(cmd + " 2>&1", &out);
    if (status) *status = rc;
    return out;
}

// Polls until the condition holds; the bound only keeps a broken test from hanging.
bool eventually(const std::function<bool()>& condition, int seconds = 120) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// The files of a folder; with an extension, the user's files of that kind (not the
// converter's hidden file a PDF is written to before it gets its name).
std::vector<std::string> filesIn(const fs::path& dir, const std::string& ext = "") {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (ext.empty() || (e.path().extension() == ext && name[0] != '.')) v.push_back(name);
    }
    std::sort(v.begin(), v.end());
    return v;
}

uid_t ownerOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// One page of PostScript as an application writes it, with its own title line.
std::string appPostScript(const std::string& title, const std::string& text) {
    return "%!PS-Adobe-3.0\n%%Title: (" + title +
           ")\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
           "/Helvetica findfont 20 scalefont setfont 72 700 moveto (" +
           text + ") show showpage\n%%EOF\n";
}

// A printing user: an account of this computer with a sandboxed home of its own.
struct User {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    fs::path home;

    fs::path desktop() const { return home / "Desktop"; }
    std::string as(const std::string& cmd) const {
        return "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
               " --clear-groups " + cmd;
    }
};

// A system account made for the test when the computer has none of that name, and
// removed again afterwards (only when the test made it).
class Account {
public:
    explicit Account(std::string name) : name_(std::move(name)) {
        if (getpwnam(name_.c_str())) return;
        log_ =
            run("useradd --system --no-create-home --user-group --home-dir /nonexistent "
                "--shell /usr/sbin/nologin " +
                shq(name_));
        created_ = getpwnam(name_.c_str()) != nullptr;
    }
    ~Account() {
        if (created_) run("userdel " + shq(name_));
    }
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    bool usable() const { return getpwnam(name_.c_str()) != nullptr; }
    const std::string& log() const { return log_; }

private:
    std::string name_;
    bool created_ = false;
    std::string log_;
};

// One user's assistant, started as that user in a process group of its own, so that
// the converters and Ghostscript it starts end with it.
class Assistant {
public:
    Assistant(const User& u, const fs::path& machineDir) : out_(u.home / "assistant.out") {
        const std::string h = u.home.string();
        std::vector<std::string> args = {
            "/usr/bin/setpriv",
            "--reuid=" + std::to_string(u.uid),
            "--regid=" + std::to_string(u.gid),
            "--clear-groups",
            "/usr/bin/env",
            "-i",
            "PATH=/usr/local/bin:/usr/bin:/bin",
            "HOME=" + h,
            "USER=" + u.name,
            "LOGNAME=" + u.name,
            "XDG_CONFIG_HOME=" + h + "/.config",
            "XDG_STATE_HOME=" + h + "/.local/state",
            "XDG_CACHE_HOME=" + h + "/.cache",
            "XDG_RUNTIME_DIR=" + h + "/run",
            "TMPDIR=" + h + "/tmp",
            "MORVANE_MACHINE_DIR=" + machineDir.string(),
            "MORVANE_UI=headless",
            "QT_QPA_PLATFORM=offscreen",
            "LANG=C.UTF-8",
            (testsupport::binDir() / "morvanea").string(),
        };
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&pid_, argv[0], &fa, &attr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Assistant() { stop(); }
    Assistant(const Assistant&) = delete;
    Assistant& operator=(const Assistant&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !reapedNow(); }
    std::string output() const { return readFile(out_); }

    // SIGTERM ends the assistant as a session's end does; the rest of its group goes too.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!reaped(10)) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::kill(-pid_, SIGTERM);
        if (!eventually([&] { return ::kill(-pid_, 0) != 0; }, 5)) ::kill(-pid_, SIGKILL);
        pid_ = -1;
    }

private:
    bool reapedNow() {
        if (exited_) return true;
        exited_ = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        return exited_;
    }
    bool reaped(int seconds) {
        if (exited_) return true;
        return eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, seconds);
    }
    pid_t pid_ = -1;
    bool exited_ = false;
    fs::path out_;
};

class PrintPath : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the private server runs its backend as root, and users change";
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/bin/setpriv", "/usr/bin/env"})
            if (!fs::exists(tool)) GTEST_SKIP() << "needs " << tool;
        if (run("command -v lp lpadmin lpstat gs pdfinfo pdftotext").empty())
            GTEST_SKIP() << "needs the CUPS clients, Ghostscript and poppler-utils";
        // The filters (as lp) and the printing users must reach what lies below.
        fs::permissions(env.root(), fs::perms(0755));
        // A short port wait, so that jobs queued behind an untaken job really run through
        // CUPS' retries while the assistant is away.
        cups = std::make_unique<testsupport::PrivateCups>(env.root() / "cups", MORVANE_BACKEND_PROGRAM, 2);
        ASSERT_TRUE(cups->started()) << cups->log();
        env.set("CUPS_SERVER", cups->socket());
        if (!has(run("lpinfo -m"), kPpd)) GTEST_SKIP() << "no generic PostScript PPD here";
        Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kInstallDir,
                                   testsupport::binDir().string());
    }

    // A user of this computer with a home, desktop, XDG folders and a working folder in
    // the test's root, all the user's own.
    User user(const std::string& name) {
        User u;
        passwd* pw = getpwnam(name.c_str());
        if (!pw) return u;
        u.name = name;
        u.uid = pw->pw_uid;
        u.gid = pw->pw_gid;
        u.home = env.root() / "users" / name;
        for (const char* sub : {"Desktop", ".config", ".local/state", ".cache", "tmp", "run", "work"})
            fs::create_directories(u.home / sub);
        fs::permissions(u.home / "run", fs::perms(0700));
        run("chown -R " + std::to_string(u.uid) + ":" + std::to_string(u.gid) + " " + shq(u.home.string()));
        // The user's own settings store, written as that user: the assistant's debug log on.
        std::string out = run(u.as("env XDG_CONFIG_HOME=" + shq((u.home / ".config").string()) + " " +
                                   shq((testsupport::binDir() / "morvane-reg").string()) +
                                   " add 'HKCU\\software\\quarn\\morvane' /v Debug /d 1 /f"));
        EXPECT_TRUE(has(out, "successfully")) << out;
        return u;
    }

    // The printer as Setup installs it: the port in the local port store, then the
    // installation command line through morvane-printui.
    void installPrinter(const fs::path& port) {
        Registery1::WriteRegString(Settings::HKLM, kPortsKey, port.string(), "");
        int rc = -1;
        std::string out = run(shq((testsupport::binDir() / "morvane-printui").string()) + " /if /f " +
                                  shq((testsupport::sourceDir() / "data/windows/inf/ntprint.inf").string()) +
                                  " /r " + shq(port.string()) + " /m 'Apple LaserWriter' /b Morvane /z",
                              &rc);
        ASSERT_EQ(rc, 0) << out;
        ASSERT_TRUE(has(run("lpstat -v Morvane"), port.string())) << run("lpstat -v");
    }

    // A file anyone may read, for lp to read as the printing user.
    fs::path input(const std::string& name, const std::string& text) {
        fs::path p = env.root() / "input" / name;
        writeFile(p, text);
        fs::permissions(p, fs::perms(0644));
        fs::permissions(p.parent_path(), fs::perms(0755));
        return p;
    }

    void print(const User& u, const fs::path& file, const std::string& title = "") {
        int rc = -1;
        std::string out =
            run(u.as("lp -d Morvane " + (title.empty() ? "" : "-t " + shq(title) + " ") + shq(file.string())),
                &rc);
        ASSERT_EQ(rc, 0) << out;
    }

    Assistant& startAssistant(const User& u) {
        assistants.push_back(std::make_unique<Assistant>(u, env.machineDir()));
        return *assistants.back();
    }

    // A PDF that Ghostscript has finished ends with its trailer.
    static bool finished(const fs::path& pdf) {
        std::string t = readFile(pdf);
        return t.size() > 100 && t.find("%%EOF", t.size() - 64) != std::string::npos;
    }
    // The desktop holds `count` finished PDFs and no job waiting for its converter.
    static bool pdfsDone(const User& u, size_t count) {
        auto pdfs = filesIn(u.desktop(), ".pdf");
        if (pdfs.size() != count || !filesIn(u.desktop(), ".ps").empty()) return false;
        for (auto& p : pdfs)
            if (!finished(u.desktop() / p)) return false;
        return true;
    }
    static std::string debugLog(const User& u) {
        return readFile(u.home / ".local/state/morvane/Morvanea.log");
    }
    static std::string textOf(const fs::path& pdf) { return run("pdftotext " + shq(pdf.string()) + " -"); }

    // A one-page PDF whose text (lines, in Latin-1 characters) is in a real font.
    fs::path textPdf(const std::string& name, const std::string& text) {
        std::string ps = "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
                         "/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
                         "forall /Encoding ISOLatin1Encoding def currentdict end /HelveticaLatin1 exch "
                         "definefont 16 scalefont setfont\n";
        int y = 700;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line); y -= 24) {
            std::string escaped;
            for (std::size_t i = 0; i < line.size(); ++i) {
                unsigned char c = static_cast<unsigned char>(line[i]);
                if (c == 0xC3 && i + 1 < line.size()) {  // the Latin-1 letters of UTF-8
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o",
                                  0xC0 | (static_cast<unsigned char>(line[++i]) & 0x3F));
                    escaped += octal;
                } else if (c == '(' || c == ')' || c == '\\') {
                    escaped += std::string("\\") + line[i];
                } else {
                    escaped += line[i];
                }
            }
            ps += "72 " + std::to_string(y) + " moveto (" + escaped + ") show\n";
        }
        ps += "showpage\n%%EOF\n";
        fs::path source = input(name + ".ps", ps);
        fs::path pdf = env.root() / "input" / (name + ".pdf");
        std::string out = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o " + shq(pdf.string()) +
                              " " + shq(source.string()));
        EXPECT_TRUE(fs::exists(pdf)) << out;
        fs::permissions(pdf, fs::perms(0644));
        return pdf;
    }

    // Text with every run of white space made one blank: the layout is the PDF's own.
    static std::string words(const std::string& text) {
        std::istringstream in(text);
        std::string w, out;
        while (in >> w) out += (out.empty() ? "" : " ") + w;
        return out;
    }

    // The fonts (lines of pdffonts) whose glyphs a reader cannot turn back into
    // characters: Type 3 drawings, and fonts with neither a Unicode map nor a standard
    // encoding. "" when there are none.
    static std::string fontsWithoutCharacters(const std::string& pdffonts) {
        std::istringstream in(pdffonts);
        std::string header, rule, bad;
        std::getline(in, header);
        std::getline(in, rule);
        std::size_t type = header.find("type"), encoding = header.find("encoding"), emb = header.find("emb");
        if (type == std::string::npos || encoding == std::string::npos || emb == std::string::npos)
            return "not a list of fonts: " + pdffonts;
        for (std::string line; std::getline(in, line);) {
            if (line.size() < emb) continue;
            std::string t = words(line.substr(type, encoding - type));
            std::string enc = words(line.substr(encoding, emb - encoding));
            std::istringstream flags(line.substr(emb));
            std::string embedded, subset, unicode;
            flags >> embedded >> subset >> unicode;
            bool standard = enc == "WinAnsi" || enc == "MacRoman" || enc == "Standard";
            if (t == "Type 3" || (unicode != "yes" && !standard)) bad += line + "\n";
        }
        return bad;
    }

    std::string diagnosis(const std::vector<User>& users) const {
        std::string d = "\n--- server log (tail) ---\n";
        std::string log = cups ? cups->errorLog() : "";
        d += log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        for (auto& a : assistants) d += "\n--- assistant ---\n" + a->output();
        for (auto& u : users) {
            d += "\n--- " + u.name + "'s desktop:";
            for (auto& f : filesIn(u.desktop())) d += " [" + f + "]";
            d += "\n" + debugLog(u);
        }
        return d + "\n--- queue ---\n" + run("lpstat -o");
    }

    testsupport::TempEnv env;
    std::unique_ptr<testsupport::PrivateCups> cups;
    std::unique_ptr<Account> account;
    std::vector<std::unique_ptr<Assistant>> assistants;  // stopped first, before the server goes
};

TEST_F(PrintPath, TextPdfAndPostScriptBecomeThePrintingUsersPdfsThatKeepTheirText) {
    User u = user("nobody");
    ASSERT_FALSE(u.name.empty()) << "no user nobody";
    fs::path printerPort = u.home / "work/Morvane.ps";
    fs::path port = u.home / "work/nobody/Morvane.ps";  // the user's own folder in it
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kWorkingDir,
                               printerPort.parent_path().string());
    installPrinter(printerPort);

    fs::path pdfFile = textPdf("report", kUmlauts + "\nQuarterly figures");
    ASSERT_EQ(words(textOf(pdfFile)), words(kUmlauts + " Quarterly figures")) << "the source PDF";
    const std::string letter = kUmlauts + "\nDear reader,\nthis is a letter.\n";

    struct Case {
        const char* name;
        fs::path file;
        std::string lpTitle;    // -t for lp; empty: CUPS takes the file's name
        std::string titleLine;  // as it stands in the job file
        std::string pdf;        // the PDF on the desktop
        std::string text;       // all the words on its page
    } cases[] = {
        {"text file with a title given to lp", input("brief.txt", letter), "Brief an M\xc3\xbcller",
         "%%Title: (Brief an M\\303\\274ller)", "Brief an M\xc3\xbcller.pdf", letter},
        {"PDF file named after its file", pdfFile, "", "%%Title: (report.pdf)", "report.pdf",
         kUmlauts + " Quarterly figures"},
        {"application PostScript keeps its own title",
         input("app.ps", appPostScript("Invoice 2024", "Amount due")), "", "%%Title: (Invoice 2024)",
         "Invoice 2024.pdf", "Amount due"},
    };

    // No assistant yet: each job arrives as the user's own job file.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        print(u, c.file, c.lpTitle);
        ASSERT_TRUE(eventually([&] { return fs::exists(port); })) << diagnosis({u});
        struct stat st {};
        ASSERT_EQ(::stat(port.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, u.uid);
        EXPECT_EQ(st.st_gid, u.gid);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::string job = readFile(port);
        EXPECT_TRUE(job.starts_with("%!PS")) << job.substr(0, 200);
        EXPECT_TRUE(has(job, "\n" + c.titleLine + "\n")) << job.substr(0, 1500);
        EXPECT_TRUE(has(job, "\n%%For: (nobody)\n")) << job.substr(0, 1500);
        fs::remove(port);
    }

    // With the user's assistant running, the same prints become PDFs on the desktop whose
    // text reads back as it was printed, in fonts that carry their characters.
    Assistant& a = startAssistant(u);
    ASSERT_TRUE(a.started());
    for (auto& c : cases) print(u, c.file, c.lpTitle);
    ASSERT_TRUE(eventually([&] { return pdfsDone(u, std::size(cases)); })) << diagnosis({u});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path pdf = u.desktop() / c.pdf;
        ASSERT_TRUE(fs::exists(pdf)) << diagnosis({u});
        EXPECT_EQ(ownerOf(pdf), u.uid);
        EXPECT_EQ(words(textOf(pdf)), words(c.text));
        std::string fonts = run("pdffonts " + shq(pdf.string()));
        EXPECT_EQ(fontsWithoutCharacters(fonts), "") << fonts;
        EXPECT_TRUE(has(run("pdfinfo " + shq(pdf.string())), "Pages:           1"));
    }
    EXPECT_TRUE(filesIn(port.parent_path()).empty()) << "the working folder ends empty";
}

// An office suite prints through the same queue (it sends PDF); where none is installed
// there is nothing to show.
TEST_F(PrintPath, AnOfficeDocumentKeepsItsText) {
    std::string soffice = run("command -v soffice");
    if (soffice.empty()) GTEST_SKIP() << "no soffice here";
    soffice = soffice.substr(0, soffice.find('\n'));
    User u = user("nobody");
    ASSERT_FALSE(u.name.empty()) << "no user nobody";
    fs::path printerPort = u.home / "work/Morvane.ps";
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kWorkingDir,
                               printerPort.parent_path().string());
    installPrinter(printerPort);
    ASSERT_TRUE(startAssistant(u).started());

    fs::path doc = input("Offer.txt", kUmlauts + "\nAn offer in writing.\n");
    int rc = -1;
    std::string out =
        run(u.as("env HOME=" + shq(u.home.string()) + " CUPS_SERVER=" + shq(cups->socket()) + " " +
                 shq(soffice) + " --headless --norestore -env:UserInstallation=file://" +
                 (u.home / "lo").string() + " --pt Morvane " + shq(doc.string())),
            &rc);
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(eventually([&] { return pdfsDone(u, 1); })) << diagnosis({u});
    std::vector<std::string> pdfs = filesIn(u.desktop(), ".pdf");
    ASSERT_EQ(pdfs.size(), 1u);
    fs::path pdf = u.desktop() / pdfs[0];
    EXPECT_EQ(words(textOf(pdf)), words(kUmlauts + " An offer in writing."));
    std::string fonts = run("pdffonts " + shq(pdf.string()));
    EXPECT_EQ(fontsWithoutCharacters(fonts), "") << fonts;
}

TEST_F(PrintPath, ABurstPrintedWhileTheAssistantIsStoppedArrivesComplete) {
    const int kJobs = 50;
    User u = user("nobody");
    ASSERT_FALSE(u.name.empty()) << "no user nobody";
    fs::path printerPort = u.home / "work/Morvane.ps";
    fs::path port = u.home / "work/nobody/Morvane.ps";
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kWorkingDir,
                               printerPort.parent_path().string());
    installPrinter(printerPort);

    // Every job has the same title, so each one's PDF needs a name of its own.
    std::string files;
    for (int i = 1; i <= kJobs; ++i)
        files += " " + shq(input("burst" + std::to_string(i) + ".ps",
                                 appPostScript("Burst", "Burst job " + std::to_string(i) + " end"))
                               .string());
    int rc = -1;
    std::string out =
        run(u.as("sh -c " + shq("for f in" + files + "; do lp -d Morvane \"$f\" || exit 1; done")), &rc);
    ASSERT_EQ(rc, 0) << out;

    // The first is handed over at the port; CUPS holds the others and runs the next one
    // again and again while the port stays occupied.
    ASSERT_TRUE(eventually([&] { return fs::exists(port); })) << diagnosis({u});
    auto queued = [] {
        std::istringstream in(run("lpstat -o Morvane"));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.starts_with("Morvane-");
        return n;
    };
    EXPECT_EQ(queued(), kJobs - 1);
    ASSERT_TRUE(eventually([&] { return has(cups->errorLog(), "was not taken over within"); }))
        << diagnosis({u});

    Assistant& a = startAssistant(u);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(eventually([&] { return pdfsDone(u, kJobs); }, 200)) << diagnosis({u});

    std::map<int, int> seen;  // job number -> PDFs that hold it
    for (auto& f : filesIn(u.desktop(), ".pdf")) {
        std::string text = textOf(u.desktop() / f);
        for (int i = 1; i <= kJobs; ++i)
            if (has(text, "Burst job " + std::to_string(i) + " end")) ++seen[i];
        EXPECT_EQ(ownerOf(u.desktop() / f), u.uid) << f;
    }
    for (int i = 1; i <= kJobs; ++i) EXPECT_EQ(seen[i], 1) << "job " << i;
    EXPECT_TRUE(eventually([&] { return queued() == 0; }, 30)) << run("lpstat -o");
    EXPECT_TRUE(filesIn(port.parent_path()).empty()) << "the working folder ends empty";
    EXPECT_FALSE(has(cups->errorLog(), "unsuccessful attempts")) << "CUPS must not give up on a job";
}

// CPU time (user and system, in clock ticks) a process has used so far.
long cpuTicks(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The working folder of an installation for all users, root's as Setup leaves it.
fs::path machineWorkingFolder(testsupport::TempEnv& env, bool terminalServer, fs::perms mode = fs::perms(0755)) {
    fs::path shared = env.root() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, mode);
    if (terminalServer) Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kTerminalServer, "1");
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kWorkingDir, shared.string());
    return shared;
}

TEST_F(PrintPath, TwoUsersOnOnePrintServerEachGetOnlyTheirOwnJobs) {
    account = std::make_unique<Account>("morvane-e2e-2");
    ASSERT_TRUE(account->usable()) << account->log();
    std::vector<User> users = {user("nobody"), user("morvane-e2e-2")};
    ASSERT_FALSE(users[0].name.empty()) << "no user nobody";
    User root = user("root");

    // Terminal-server mode in the worst case: a working folder where anybody may put
    // anything. The second user lays traps under the job names; root runs an assistant.
    fs::path shared = machineWorkingFolder(env, true, fs::perms(01777));
    installPrinter(shared / "Morvane.ps");
    std::string trap = users[1].as("sh -c " + shq("mkfifo " + shq((shared / "Morvane.ps").string()) + " && ln -s /dev/zero " +
                                                  shq((shared / "Step1.ps").string()) + " && echo x > " +
                                                  shq((shared / "Step0.ps").string())));
    int rc = -1;
    std::string out = run(trap, &rc);
    ASSERT_EQ(rc, 0) << out;

    for (auto& u : users) ASSERT_TRUE(startAssistant(u).started());
    ASSERT_TRUE(startAssistant(root).started());

    // Each user prints a text file and a PDF through CUPS' filters (whose header names
    // "-dShowAcroForm" before "%%For:") and an application's PostScript, at once.
    fs::path pdfFile = env.root() / "input/form.pdf";
    out = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o " + shq(pdfFile.string()) + " " +
              shq(input("form.ps", appPostScript("Form", "A form for 2026")).string()));
    ASSERT_TRUE(fs::exists(pdfFile)) << out;
    fs::permissions(pdfFile, fs::perms(0644));
    fs::path text = input("notes.txt", "Plans for 2026\n");
    std::string script;
    std::map<std::string, std::vector<std::string>> expected;
    for (auto& u : users) {
        std::string n = u.name;
        std::string app = shq(input(n + ".ps", appPostScript(n + " letter", n + " text")).string());
        script += u.as("sh -c " + shq("lp -d Morvane -t " + shq(n + " notes") + " " + shq(text.string()) +
                                      " && lp -d Morvane -t " + shq(n + " form") + " " + shq(pdfFile.string()) +
                                      " && lp -d Morvane " + app)) +
                  " & p" + std::to_string(&u - &users[0]) + "=$!; ";
        expected[n] = {n + " form.pdf", n + " letter.pdf", n + " notes.pdf"};
    }
    out = run("sh -c " + shq(script + "wait $p0 && wait $p1"), &rc);
    ASSERT_EQ(rc, 0) << out;

    ASSERT_TRUE(eventually([&] { return pdfsDone(users[0], 3) && pdfsDone(users[1], 3); }))
        << diagnosis(users);
    for (auto& u : users) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(filesIn(u.desktop(), ".pdf"), expected[u.name]);
        for (auto& f : expected[u.name]) EXPECT_EQ(ownerOf(u.desktop() / f), u.uid) << f;
        EXPECT_TRUE(has(textOf(u.desktop() / (u.name + " letter.pdf")), u.name + " text"));
        EXPECT_TRUE(filesIn(shared / u.name).empty()) << "the user's folder ends empty";
        EXPECT_EQ(ownerOf(shared / u.name), u.uid);
    }
    EXPECT_TRUE(filesIn(root.desktop()).empty()) << "root's assistant takes nobody's jobs";
    EXPECT_EQ(fs::symlink_status(shared / "Morvane.ps").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(shared / "Step1.ps"));

    // Nobody burns CPU on the traps or while idle (the bound only tells a spin from a wait).
    std::vector<long> before;
    for (auto& a : assistants) before.push_back(cpuTicks(a->pid()));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (std::size_t i = 0; i < assistants.size(); ++i)
        EXPECT_LT(cpuTicks(assistants[i]->pid()) - before[i], 30) << "assistant " << i << diagnosis(users);
}

TEST_F(PrintPath, AnotherUserCanNeitherHoldUpNorImpersonateNorEndAUsersPrinting) {
    account = std::make_unique<Account>("morvane-e2e-2");
    ASSERT_TRUE(account->usable()) << account->log();
    User anna = user("nobody"), bob = user("morvane-e2e-2");
    ASSERT_FALSE(anna.name.empty()) << "no user nobody";
    fs::path shared = machineWorkingFolder(env, false);
    installPrinter(shared / "Morvane.ps");
    std::string error;
    ASSERT_TRUE(platform::applyJobPolicy("Morvane", error)) << error;

    // bob has no assistant: his job waits in his own folder ...
    print(bob, input("bob.ps", appPostScript("Bobs waiting job", "bob")));
    ASSERT_TRUE(eventually([&] { return fs::exists(shared / bob.name / "Morvane.ps"); })) << diagnosis({bob});
    // ... and anna's job does not wait behind it.
    Assistant& a = startAssistant(anna);
    ASSERT_TRUE(a.started());
    print(anna, input("anna.ps", appPostScript("Annas letter", "anna")));
    ASSERT_TRUE(eventually([&] { return pdfsDone(anna, 1); }, 60)) << diagnosis({anna, bob});
    EXPECT_TRUE(fs::exists(shared / bob.name / "Morvane.ps")) << "bob's job still waits for bob";

    // bob cannot print in anna's name, so neither a job nor the quit title reaches her.
    for (const std::string& title : {std::string("From bob"), std::string("Title = BeEnde dIch, MorvaneA.EXE!")}) {
        int rc = -1;
        std::string out = run(bob.as("lp -d Morvane -U " + anna.name + " -t " + shq(title) + " " +
                                     shq(input("x.ps", appPostScript("x", "x")).string()) + " </dev/null"),
                              &rc);
        EXPECT_NE(rc, 0) << out;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(filesIn(anna.desktop(), ".pdf"), std::vector<std::string>{"Annas letter.pdf"});
    EXPECT_TRUE(a.running()) << "anna's assistant still runs";
}

TEST_F(PrintPath, UninstallingEndsEveryUsersAssistant) {
    account = std::make_unique<Account>("morvane-e2e-2");
    ASSERT_TRUE(account->usable()) << account->log();
    std::vector<User> users = {user("nobody"), user("morvane-e2e-2")};
    ASSERT_FALSE(users[0].name.empty()) << "no user nobody";
    fs::path shared = machineWorkingFolder(env, false);
    installPrinter(shared / "Morvane.ps");
    for (auto& u : users) {
        ASSERT_TRUE(startAssistant(u).started());
        // A first job makes the user's folder, and shows the assistant works.
        print(u, input(u.name + ".ps", appPostScript(u.name, u.name)));
    }
    ASSERT_TRUE(eventually([&] { return pdfsDone(users[0], 1) && pdfsDone(users[1], 1); })) << diagnosis(users);

    // What the removal (as root) does first: the quit request into every user's folder.
    std::vector<std::string> folders = UserAssistants::PortFolders(shared.string());
    EXPECT_EQ(folders.size(), 2u);
    folders.push_back(shared.string());
    EXPECT_EQ(UserAssistants::SendQuitRequests(folders, 3000), 2);
    for (auto& a : assistants) EXPECT_TRUE(eventually([&] { return !a->running(); }, 10)) << a->output();
    for (auto& u : users) EXPECT_FALSE(fs::exists(shared / u.name / "Morvane.ps"));
    EXPECT_FALSE(fs::exists(shared / "Morvane.ps")) << "an untaken request is taken back";
}

}  // namespace
