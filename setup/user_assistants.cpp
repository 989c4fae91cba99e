/*
 * Finds the users' port folders, asks the assistants in them to quit through a request file, ends
 * assistants still running from the install folder, clears leftover hidden job files, and writes
 * or removes the systemd units that run headless assistants. A quit request is written under a
 * hidden temporary name and then hard-linked to the job name. Its device and inode are kept, so a
 * later look can tell whether an assistant took it: the name then holds another file or nothing.
 * The same check lets Setup take back a request nobody took without touching a job that arrived
 * since. PortFolders feeds both SendQuitRequests and ClearDeadJobFiles, and InvokingUser builds
 * its environment through DesktopEnvironment.
 */
#include "setup/user_assistants.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "common/quit_request.h"
#include "setup/desktop_integration.h"
#include "ui/application.h"

namespace UserAssistants {

namespace fs = std::filesystem;

namespace {

// Copies of the passwd fields, so they outlive the buffer that getpwuid_r filled.
struct Account {
    unsigned uid = 0;
    unsigned gid = 0;
    std::string name, home, shell;
};

// Uses the reentrant getpwuid_r with a 16 KiB buffer. An error, a buffer too small for the entry,
// or an unknown uid all give nullopt. A null shell becomes "".
std::optional<Account> accountOf(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
    return Account{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir,
                   found->pw_shell ? found->pw_shell : ""};
}

// Only the root folder is special: join("/", "a") gives "/a" rather than "//a", and join("/w",
// "a") gives "/w/a". A trailing slash is kept as it is, so join("/w/", "a") gives "/w//a".
std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The state of one folder's request. dev and ino identify the file once it is linked in. placed
// means the link succeeded. taken means the name no longer holds that inode.
struct Placed {
    std::string job;  // the folder's "Morvane.ps"
    dev_t dev = 0;
    ino_t ino = 0;
    bool placed = false;
    bool taken = false;
};

// lstat compares the name itself, so a link or a new file put there counts as not ours. A missing
// name is not ours either, which SendQuitRequests reads as taken.
bool isOurs(const Placed& p) {
    struct stat st {};
    return ::lstat(p.job.c_str(), &st) == 0 && st.st_ino == p.ino && st.st_dev == p.dev;
}

// The request under a hidden name first, then linked into place: a job file that
// arrived meanwhile is not replaced either.
bool place(Placed& p, const std::string& folder) {
    // mkostemp replaces the six X's with a unique suffix. The leading dot and the hidden prefix
    // are what ClearDeadJobFiles matches, so a leftover temporary file is cleared later.
    std::string tmp = join(folder, ".Morvane.ps.quit.XXXXXX");
    // Failure here (a missing or unwritable folder) leaves placed false, and the settled loop
    // tries again on its next round.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::string line = std::string(QuitRequest::kJobLine) + "\r\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Readable by the user whose assistant must read it; root's own, so it is honoured.
    written = ::fchmod(fd, 0644) == 0 && written;
    // The fstat taken before closing gives the inode that the hard link will share, so dev and ino
    // then match the file at the job name.
    struct stat mine {};
    written = ::fstat(fd, &mine) == 0 && written;
    ::close(fd);
    // link fails when a job file appeared after the caller's lstat, so an arriving job is never
    // overwritten, as a rename would overwrite it. The temporary name is unlinked in every case;
    // on success the request lives on under the job name alone.
    bool linked = written && ::link(tmp.c_str(), p.job.c_str()) == 0;
    ::unlink(tmp.c_str());
    if (!linked) return false;
    p.dev = mine.st_dev;
    p.ino = mine.st_ino;
    p.placed = true;
    return true;
}

// Quotes a path for a unit file's command line; "%" is a specifier there.
std::string unitPath(const std::string& path, bool quote) {
    // Each "%" is doubled so systemd does not read it as a specifier. With quote, '"' and '\' also
    // get a backslash and the whole path is wrapped in quotes: /opt/a%b"c becomes "/opt/a%%b\"c"
    // with quotes around it.
    std::string out;
    for (char c : path) {
        if (c == '%') out += "%%";
        else if (quote && (c == '"' || c == '\\')) out += std::string("\\") + c;
        else out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

// A set, non-empty unit-folder override counts as systemd running. Otherwise the test is whether
// /run/systemd/system is a directory; an error reading it gives false through ec.
bool systemdRuns() {
    if (const char* forced = std::getenv("MORVANE_SYSTEMD_UNIT_DIR"); forced && *forced) return true;
    std::error_code ec;
    return fs::is_directory("/run/systemd/system", ec);
}

void systemctl(const std::string& args) {
    // Any set value, even an empty one, skips systemctl here, while systemdRuns and SystemdUnitDir
    // need a non-empty value.
    if (std::getenv("MORVANE_SYSTEMD_UNIT_DIR")) return;  // units for a test's folder only
    // Output goes to /dev/null and the window stays hidden. The exit is waited for up to 30 s, and
    // systemctl's result is not looked at. A start that fails is not waited for.
    platform::StartResult r =
        platform::StartProcess("systemctl " + args, platform::vbHide, {"/dev/null", "/dev/null", {}});
    if (!r.ok()) return;
    platform::ProcessHandle h = platform::OpenProcess(r.pid);
    platform::waitForExit(h, 30000);
    platform::CloseHandle(h);
}

}  // namespace

// Run as a user other than root, the result is at most that user's own folder: one named after the
// account, a real directory (lstat, so a link does not count) owned by that user. Run as root, it
// is each directory whose owning account's name equals its name: /w/anna owned by anna is kept,
// /w/anna owned by root is not. The result is sorted so the order is stable.
std::vector<std::string> PortFolders(const std::string& workingFolder) {
    std::vector<std::string> out;
    if (::geteuid() != 0) {
        if (auto me = accountOf(::geteuid())) {
            std::string own = join(workingFolder, me->name);
            struct stat st {};
            if (::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
                out.push_back(own);
        }
        return out;
    }
    DIR* dir = ::opendir(workingFolder.c_str());
    // An unreadable working folder gives an empty list.
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = join(workingFolder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // A folder whose owner has no account is skipped.
        auto owner = accountOf(st.st_uid);
        if (owner && owner->name == name) out.push_back(path);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

int SendQuitRequests(const std::vector<std::string>& folders, unsigned waitMs) {
    std::vector<Placed> requests;
    for (const std::string& f : folders) {
        // Empty names are skipped; join would otherwise aim the request at "/" plus the job name.
        if (f.empty()) continue;
        Placed p;
        p.job = join(f, "Morvane.ps");
        struct stat st {};
        // A print job waiting there is the assistant's to take, never ours to replace.
        if (::lstat(p.job.c_str(), &st) != 0) place(p, f);
        requests.push_back(p);
    }
    // Returns true only when every request is both placed and taken. An unplaced request is placed
    // as soon as its name is free. A placed request becomes taken once the name holds another
    // inode or nothing. taken never goes back to false, so a job that later lands in the same
    // folder is not mistaken for the request.
    auto settled = [&] {
        bool all = true;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            Placed& p = requests[i];
            if (!p.placed) {
                struct stat st {};
                // The folder is recovered as the parent of the job path.
                if (::lstat(p.job.c_str(), &st) != 0) place(p, fs::path(p.job).parent_path().string());
                if (!p.placed) all = false;
                continue;
            }
            if (!p.taken && !isOurs(p)) p.taken = true;
            if (!p.taken) all = false;
        }
        return all;
    };
    // settled is handed to waitUntil with waitMs and a 50 ms step, and the wait stops early once
    // it returns true.
    ui::waitUntil(settled, waitMs, 50);
    int taken = 0;
    for (Placed& p : requests) {
        if (p.taken) ++taken;
        // Nobody took it: an assistant started later must not end on it.
        else if (p.placed && isOurs(p)) ::unlink(p.job.c_str());
    }
    return taken;
}

// Scans /proc, comparing each process's exe link with the assistant's program path in installDir.
// Processes this user may not inspect fail readlink and are skipped.
int EndAssistantsRunningFrom(const std::string& installDir) {
    const std::string program = join(installDir, "morvanea");
    int ended = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Non-numeric entries such as "self" fail the end-of-number check. This process itself is
        // skipped.
        if (*end != '\0' || pid <= 0 || pid == ::getpid()) continue;
        char exe[4096];
        std::string link = std::string("/proc/") + e->d_name + "/exe";
        // readlink does not add a terminator, hence the size-1 bound. A target of 4095 bytes or
        // more is cut off and cannot match.
        ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
        if (n <= 0) continue;
        std::string target(exe, static_cast<std::size_t>(n));
        // A program file that was replaced or removed shows as "<path> (deleted)".
        const std::string deleted = " (deleted)";
        // "/opt/x/prog (deleted)" becomes "/opt/x/prog". The size check keeps a target that is
        // nothing but the suffix.
        if (target.size() > deleted.size() && target.ends_with(deleted))
            target.erase(target.size() - deleted.size());
        // Counts successful SIGTERM sends only; it does not wait for the processes to end.
        if (target == program && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0) ++ended;
    }
    ::closedir(proc);
    return ended;
}

std::optional<platform::RunAs> InvokingUser() {
    // SUDO_UID is tried before PKEXEC_UID. A value that is empty, not wholly digits ("12x"), or 0
    // (root) moves on to the next variable, as does a uid with no account.
    for (const char* var : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        char* end = nullptr;
        unsigned long uid = std::strtoul(v, &end, 10);
        if (*end != '\0' || uid == 0) continue;
        auto who = accountOf(static_cast<uid_t>(uid));
        if (!who) continue;
        platform::RunAs r;
        r.uid = who->uid;
        r.gid = who->gid;
        r.name = who->name;
        r.home = who->home;
        r.environment = DesktopEnvironment(who->uid, who->name, who->home, who->shell);
        return r;
    }
    return std::nullopt;
}

std::vector<std::string> DesktopEnvironment(unsigned uid, const std::string& name, const std::string& home,
                                            const std::string& shell) {
    // The environment is built from scratch rather than inherited, with a fixed PATH; an empty
    // shell becomes /bin/sh.
    std::vector<std::string> env = {"HOME=" + home, "USER=" + name, "LOGNAME=" + name,
                                    "SHELL=" + (shell.empty() ? std::string("/bin/sh") : shell),
                                    "PATH=/usr/local/bin:/usr/bin:/bin"};
    // Only the display and language variables come from this process, and only when they are set.
    for (const char* keep : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE",
                             "LC_MESSAGES", "MORVANE_UI", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    // For uid 1000 with /run/user/1000/bus present, this adds XDG_RUNTIME_DIR=/run/user/1000 and
    // DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus.
    std::string runtime = "/run/user/" + std::to_string(uid);
    std::error_code ec;
    if (fs::is_directory(runtime, ec)) {
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        if (fs::exists(runtime + "/bus", ec)) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return env;
}

int ClearDeadJobFiles(const std::string& workingFolder) {
    std::vector<std::string> folders = PortFolders(workingFolder);
    // The working folder itself is searched after the port folders.
    folders.push_back(workingFolder);  // where earlier versions wrote
    int removed = 0;
    const time_t now = std::time(nullptr);
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        std::vector<std::string> names;
        // 12 is the length of the hidden prefix. The names are collected first and the folder is
        // closed before any unlink.
        while (dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, ".Morvane.ps.", 12) == 0) names.push_back(e->d_name);
        ::closedir(dir);
        for (const std::string& n : names) {
            std::string path = join(folder, n);
            // O_NOFOLLOW makes a link fail to open, so it is skipped. O_NONBLOCK keeps a FIFO from
            // blocking the open, and S_ISREG then rejects anything but a regular file.
            int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            // A backend still waiting with its job holds a lock on the file.
            bool dead = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 10 &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (dead && ::unlink(path.c_str()) == 0) ++removed;
            ::close(fd);
        }
    }
    return removed;
}

std::string AssistantServiceUnit(const std::string& installDir) {
    // %i, the instance name, is the user the service runs as. The program path is escaped and
    // quoted by unitPath, and a failed run restarts after 10 s.
    return "# The Morvane assistant of one user, without a desktop (a print server).\n"
           "# Started by morvanea@<user>.path when that user's print job arrives:\n"
           "#   systemctl enable --now morvanea@<user>.path\n"
           "[Unit]\n"
           "Description=Morvane assistant for %i (print jobs into PDF files)\n"
           "After=cups.service\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "User=%i\n"
           "Environment=MORVANE_UI=headless\n"
           "ExecStart=" +
           unitPath(join(installDir, "morvanea"), true) +
           "\n"
           "Restart=on-failure\n"
           "RestartSec=10\n";
}

std::string AssistantPathUnit(const std::string& workingFolder) {
    // The folder is escaped but left unquoted, and the "%i" after it stays a specifier. For /var/w
    // and instance anna, the unit waits for the job file in /var/w/anna.
    return "# Starts the Morvane assistant of a user when a print job of that user waits.\n"
           "[Unit]\n"
           "Description=Morvane print jobs of %i\n"
           "\n"
           "[Path]\n"
           "PathExists=" +
           unitPath(workingFolder, false) +
           "/%i/Morvane.ps\n"
           "Unit=morvanea@%i.service\n"
           "\n"
           "[Install]\n"
           "WantedBy=paths.target\n";
}

std::string SystemdUnitDir() {
    const char* dir = std::getenv("MORVANE_SYSTEMD_UNIT_DIR");
    // An empty override counts as unset.
    return dir && *dir ? dir : "/etc/systemd/system";
}

bool InstallSystemdUnits(const std::string& installDir, const std::string& workingFolder) {
    if (!systemdRuns()) return false;
    std::string dir = SystemdUnitDir();
    // Both files are replaced with mode 0644. The path unit is not written when the service unit
    // fails.
    bool ok = DesktopIntegration::WriteFileReplacing(join(dir, kServiceUnitName),
                                                     AssistantServiceUnit(installDir), 0644) &&
              DesktopIntegration::WriteFileReplacing(join(dir, kPathUnitName), AssistantPathUnit(workingFolder),
                                                     0644);
    // The reload runs even when writing failed.
    systemctl("daemon-reload");
    return ok;
}

void RemoveSystemdUnits() {
    std::string dir = SystemdUnitDir();
    std::error_code ec;
    // With neither file present nothing is stopped, so a removal on a machine without these units
    // runs no systemctl.
    if (!fs::exists(join(dir, kServiceUnitName), ec) && !fs::exists(join(dir, kPathUnitName), ec)) return;
    // Quoted patterns that systemctl matches against loaded units, covering every user's instance.
    systemctl("stop \"morvanea@*.path\" \"morvanea@*.service\"");
    // The links that "enable" made for each user go with the units.
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_symlink(ec) && name.starts_with("morvanea@")) fs::remove(e.path(), ec);
    }
    fs::remove(join(dir, kServiceUnitName), ec);
    fs::remove(join(dir, kPathUnitName), ec);
    systemctl("daemon-reload");
}

}  // namespace UserAssistants
