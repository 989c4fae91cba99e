#include "backend/file_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace backend {

namespace {

constexpr const char* kBusyReason = "morvane-port-busy-warning";

void say(const char* prefix, const std::string& text) {
    std::string line = std::string(prefix) + ": " + text + "\n";
    fputs(line.c_str(), stderr);
    fflush(stderr);
}

std::string errnoText(int err) {
    return std::strerror(err);
}

// What a signal handler needs to remove the half-made file: it may only touch these.
int gFolderFd = -1;
char gTempName[256];
volatile sig_atomic_t gTempActive = 0;

extern "C" void removeTempAndDie(int sig) {
    if (gTempActive) unlinkat(gFolderFd, gTempName, 0);
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once the handler returns: the process ends by the same signal
}

constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};

void installCleanupHandlers() {
    struct sigaction sa {};
    sa.sa_handler = removeTempAndDie;
    sigemptyset(&sa.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&sa.sa_mask, s);
    for (int s : kCleanupSignals) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Keeps the cleanup signals out while the temporary file changes hands, so the
// handler never sees a half-updated name or removes a file that is no longer ours.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

std::string randomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Uniqueness rests on O_EXCL anyway; this only has to make collisions rare.
        static unsigned counter = 0;
        unsigned long long seed = static_cast<unsigned long long>(getpid()) * 1000003ULL ^
                                  static_cast<unsigned long long>(time(nullptr)) ^ ++counter * 7919ULL;
        for (auto& b : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string s;
    for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
    return s;
}

class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        remove();
        closeFd();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A new file of our own, never an existing file or a symlink planted under the name.
    bool create(int folderFd, const std::string& portName) {
        folderFd_ = folderFd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The leading dot keeps it out of sight of the assistant and of file managers.
            std::string name = "." + portName + "." + randomSuffix();
            if (name.size() >= sizeof gTempName) name = ".morvane-job." + randomSuffix();
            SignalsHeld held;
            int fd =
                openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                // Held until the file is handed over or removed: a file of ours that
                // nobody holds is one a killed backend left behind.
                flock(fd, LOCK_EX | LOCK_NB);
                fd_ = fd;
                name_ = name;
                gFolderFd = folderFd_;
                std::memcpy(gTempName, name.c_str(), name.size() + 1);
                gTempActive = 1;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // A job that is only in the page cache is lost by a crash after the hand-over. The
    // descriptor stays open, and with it the lock that marks the file as alive.
    bool finishWriting() { return fsync(fd_) == 0; }

    // The file now lives under the port's name: nothing of ours is left to clean up.
    void handedOver() {
        gTempActive = 0;
        name_.clear();
        closeFd();
    }

    void remove() {
        if (name_.empty()) return;
        SignalsHeld held;
        unlinkat(folderFd_, name_.c_str(), 0);
        gTempActive = 0;
        name_.clear();
        closeFd();
    }

private:
    void closeFd() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    int folderFd_ = -1;
    int fd_ = -1;
    std::string name_;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

enum class CopyResult { kOk, kReadFailed, kWriteFailed };

CopyResult copyAll(int in, int out, unsigned long long& bytes) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return CopyResult::kReadFailed;
        }
        if (n == 0) return CopyResult::kOk;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return CopyResult::kWriteFailed;
            }
            done += w;
        }
        bytes += static_cast<unsigned long long>(n);
    }
}

enum class HandOver { kDone, kOccupied, kFailed, kUnsupported };

// Renames the temporary file onto the port file unless a file of that name exists.
// Where the file system cannot rename that way, a hard link does the same: it too
// fails on an existing name.
HandOver tryHandOver(int folderFd, TempFile& temp, const std::string& portName, bool& useLink) {
    SignalsHeld held;
    if (!useLink) {
        if (renameat2(folderFd, temp.name().c_str(), folderFd, portName.c_str(), RENAME_NOREPLACE) == 0) {
            temp.handedOver();
            return HandOver::kDone;
        }
        if (errno == EEXIST) return HandOver::kOccupied;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return HandOver::kFailed;
        useLink = true;
    }
    if (linkat(folderFd, temp.name().c_str(), folderFd, portName.c_str(), 0) == 0) {
        temp.remove();
        return HandOver::kDone;
    }
    if (errno == EEXIST) return HandOver::kOccupied;
    if (errno == EPERM || errno == EOPNOTSUPP) return HandOver::kUnsupported;
    return HandOver::kFailed;
}

void sleepMilliseconds(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The earlier job's hand-over to the assistant (its rename away from the port's name),
// seen at once through inotify on the open folder; where inotify cannot be had, the
// wait is a plain pause.
class PortWatch {
public:
    PortWatch(int folderFd, const std::string& portName) : name_(portName) {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ < 0) return;
        // The folder as it is open here, not by its path, which may have changed meanwhile.
        std::string self = "/proc/self/fd/" + std::to_string(folderFd);
        if (inotify_add_watch(fd_, self.c_str(), IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~PortWatch() {
        if (fd_ >= 0) close(fd_);
    }
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Returns when the port's file went, at the deadline, or after a pause of pauseMs
    // (without inotify; with it, at the latest after a second, in case an event was lost).
    void wait(std::chrono::steady_clock::time_point deadline, int pauseMs) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return;
        if (fd_ < 0) {
            sleepMilliseconds(static_cast<int>(std::min<long long>(left, pauseMs)));
            return;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min<long long>(left, 1000));
        for (;;) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                          .count();
            if (ms <= 0) return;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(ms)) <= 0) {
                if (errno == EINTR) continue;
                return;
            }
            alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
            bool gone = false;
            for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
                for (char* q = buf; q < buf + n;) {
                    auto* ev = reinterpret_cast<inotify_event*>(q);
                    if (ev->len && name_ == ev->name) gone = true;
                    q += sizeof(inotify_event) + ev->len;
                }
            }
            if (gone) return;
        }
    }

private:
    std::string name_;
    int fd_ = -1;
};

using Clock = std::chrono::steady_clock;

// CUPS counts a plain retry against JobRetryLimit and aborts the job at the limit;
// a retry-current is run again at once and never counted. So a job that cannot be
// delivered now waits out its time here, then asks for retry-current: nothing spins,
// nothing is aborted.
int retryAfter(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left > 0) sleepMilliseconds(static_cast<int>(left));
    return kRetryCurrent;
}

// A temporary job file that nobody holds any more and that has not been written to for
// this long was left by a backend that was killed (CUPS runs that job again). The age
// covers the moment between a file's creation and its lock.
constexpr time_t kDeadTempSeconds = 10;

// The user's port folder inside the printer's folder, made when missing. Used only when
// it is a real folder (never a link) that belongs to the user: anything else under the
// user's name may be somebody's trap. -1 with the reason in `problem` otherwise.
int openUserFolder(int baseFd, const std::string& name, uid_t uid, gid_t gid, bool asRoot,
                   const std::string& path, std::string& problem) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(baseFd, name.c_str(), flags);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        if (mkdirat(baseFd, name.c_str(), 0700) == 0)
            made = true;
        else if (errno != EEXIST) {
            problem = "Cannot create the port folder " + path + ": " + errnoText(errno);
            return -1;
        }
        fd = openat(baseFd, name.c_str(), flags);
    }
    if (fd < 0) {
        problem = (errno == ELOOP || errno == ENOTDIR) ? "The port folder " + path + " is not a folder"
                                                       : "Cannot open the port folder " + path + ": " +
                                                             errnoText(errno);
        return -1;
    }
    if (made && asRoot && (fchown(fd, uid, gid) != 0 || fchmod(fd, 0700) != 0)) {
        problem = "Cannot give the port folder " + path + " to its user: " + errnoText(errno);
        close(fd);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != uid) {
        problem = "The port folder " + path + " belongs to user id " + std::to_string(st.st_uid) +
                  ", not to the printing user; remove it so that it can be made anew";
        close(fd);
        return -1;
    }
    return fd;
}

// Removes the hidden job files of killed backends (see kDeadTempSeconds); a live
// backend holds a lock on its file until the file is handed over.
void clearDeadTempFiles(int folderFd, const std::string& portName) {
    int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    const std::string ours = "." + portName + ".";
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n.compare(0, ours.size(), ours) == 0 || n.compare(0, 13, ".morvane-job.") == 0) names.push_back(n);
    }
    closedir(dir);
    const time_t now = time(nullptr);
    for (const std::string& n : names) {
        Fd f(openat(folderFd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (f.get() < 0 || fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kDeadTempSeconds || flock(f.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (unlinkat(folderFd, n.c_str(), 0) == 0) say("DEBUG", "removed " + n + ", left by a stopped job");
    }
}

}  // namespace

WaitPolicy waitPolicyFromEnvironment() {
    WaitPolicy policy;
    if (const char* v = std::getenv("MORVANE_BACKEND_WAIT_SECONDS"); v && *v) {
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(v, &end, 10);
        // At least a second: every give-up makes CUPS run the job's filters again.
        if (errno == 0 && *end == '\0' && n >= 1 && n <= 86400)
            policy.limitSeconds = static_cast<int>(n);
        else
            say("DEBUG", "ignoring MORVANE_BACKEND_WAIT_SECONDS=\"" + std::string(v) + "\"");
    }
    return policy;
}

int deliverJob(const Job& job, const PortFile& port, const WaitPolicy& wait) {
    installCleanupHandlers();

    int inFd = 0;
    if (!job.inputFile.empty()) {
        inFd = open(job.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (inFd < 0) {
            say("ERROR", "Cannot open the print file " + job.inputFile + ": " + errnoText(errno));
            return kFailed;
        }
    }
    Fd input(inFd == 0 ? -1 : inFd);

    // As root the job goes to the user who printed it; nobody else may read it.
    const bool asRoot = geteuid() == 0;
    uid_t ownerUid = geteuid();
    gid_t ownerGid = getegid();
    {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        getpwnam_r(job.user.c_str(), &pw, buf.data(), buf.size(), &found);
        if (asRoot) {
            if (!found) {
                say("ERROR",
                    "The printing user \"" + job.user +
                        "\" is unknown on this computer, so nobody could read the job; job cancelled");
                return kCancel;
            }
            ownerUid = found->pw_uid;
            ownerGid = found->pw_gid;
        } else if (found && found->pw_uid != geteuid()) {
            say("WARNING", "The backend does not run as root, so the job stays with user id " +
                               std::to_string(geteuid()) + " instead of \"" + job.user +
                               "\" (install it with mode 0700)");
        }
    }
    // Each user's jobs go to a folder of that user's own, so that no user's job waits
    // behind another's and nobody else can reach them.
    const std::string userFolder = job.user;
    if (userFolder.empty() || userFolder == "." || userFolder == ".." ||
        userFolder.find('/') != std::string::npos) {
        say("ERROR", "The printing user \"" + job.user + "\" cannot name a port folder; job cancelled");
        return kCancel;
    }
    const std::string userFolderPath = (port.folder == "/" ? "" : port.folder) + "/" + userFolder;

    // A port folder that is missing or not writable may come right (a home folder
    // mounted late, a full disk freed); the job waits for it like for a busy port.
    const auto limit = std::chrono::seconds(wait.limitSeconds);
    auto deadline = Clock::now() + limit;
    Fd folder(-1);
    TempFile temp;
    for (bool reported = false;;) {
        std::string problem;
        Fd base(open(port.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (base.get() < 0) {
            problem = "Cannot open the port folder " + port.folder + ": " + errnoText(errno);
        } else {
            folder.reset(openUserFolder(base.get(), userFolder, ownerUid, ownerGid, asRoot, userFolderPath,
                                        problem));
            if (folder.get() >= 0) {
                clearDeadTempFiles(folder.get(), port.name);
                if (temp.create(folder.get(), port.name)) break;
                problem = "Cannot create a file in the port folder " + userFolderPath + ": " + errnoText(errno);
                folder.reset();
            }
        }
        if (!reported) {
            say("ERROR", problem);
            reported = true;
        }
        if (Clock::now() >= deadline) return kRetryCurrent;
        sleepMilliseconds(wait.pollMilliseconds);
    }
    if (asRoot && fchown(temp.fd(), ownerUid, ownerGid) != 0) {
        say("ERROR", "Cannot give the job file to user \"" + job.user + "\": " + errnoText(errno));
        return kFailed;
    }
    // openat's mode passes through the umask; the owner must always be able to read.
    if (fchmod(temp.fd(), 0600) != 0) {
        say("ERROR", "Cannot set the mode of the job file: " + errnoText(errno));
        return kFailed;
    }

    unsigned long long bytes = 0;
    switch (copyAll(inFd, temp.fd(), bytes)) {
        case CopyResult::kOk:
            break;
        case CopyResult::kReadFailed:
            say("ERROR", "Cannot read the print job: " + errnoText(errno));
            return kFailed;
        case CopyResult::kWriteFailed:
            say("ERROR",
                "Cannot write the job into the port folder " + userFolderPath + ": " + errnoText(errno));
            temp.remove();
            return retryAfter(Clock::now() + limit);
    }
    if (!temp.finishWriting()) {
        say("ERROR", "Cannot write the job into the port folder " + userFolderPath + ": " + errnoText(errno));
        temp.remove();
        return retryAfter(Clock::now() + limit);
    }
    say("DEBUG", "job " + job.id + " for \"" + job.user + "\": " + std::to_string(bytes) + " bytes in " +
                     userFolderPath + "/" + temp.name());

    const std::string portPath = userFolderPath + "/" + port.name;
    // The wait for the port starts now: writing a long job must not use it up.
    deadline = Clock::now() + limit;
    bool useLink = false;
    bool waited = false;
    PortWatch portTaken(folder.get(), port.name);
    for (;;) {
        HandOver r = tryHandOver(folder.get(), temp, port.name, useLink);
        if (r == HandOver::kDone) break;
        int err = errno;
        if (r == HandOver::kOccupied) {
            if (!waited) {
                waited = true;
                say("STATE", std::string("+") + kBusyReason);
                say("INFO", "Waiting until the earlier job in " + portPath + " is taken over");
            }
            if (Clock::now() >= deadline) {
                temp.remove();
                say("STATE", std::string("-") + kBusyReason);
                say("ERROR", "The earlier job in " + portPath + " was not taken over within " +
                                 std::to_string(wait.limitSeconds) +
                                 " seconds (is the Morvane assistant running?); the job will be retried");
                return kRetryCurrent;
            }
            portTaken.wait(deadline, wait.pollMilliseconds);
            continue;
        }
        if (waited) say("STATE", std::string("-") + kBusyReason);
        if (r == HandOver::kUnsupported) {
            say("ERROR", "The file system of " + userFolderPath +
                             " can neither rename nor link without overwriting; the printer is stopped so "
                             "that no job is overwritten: " +
                             errnoText(err));
            return kStop;
        }
        say("ERROR", "Cannot hand the job over as " + portPath + ": " + errnoText(err));
        temp.remove();
        return retryAfter(Clock::now() + limit);
    }
    if (waited) say("STATE", std::string("-") + kBusyReason);
    // The rename is durable only once the folder is on disk too.
    fsync(folder.get());
    say("INFO", "Job handed over as " + portPath);
    return kOk;
}

}  // namespace backend
