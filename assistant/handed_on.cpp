/*
 * Keeps the record of handed-on jobs as one tab-separated line per Record and answers the
 * questions a restart asks about each one. Save writes the lines built by FormatLine into a
 * temporary file beside the record and renames it over the old one. Load reads them back through
 * ParseLine and drops any line that does not parse. PdfMadeSince looks for a finished PDF under
 * the converter's plain or numbered name, and ConverterStillRuns checks whether the recorded pid
 * still names the job in its command line. Now gives since values on the same nanosecond
 * wall-clock scale on which completePdf compares file times.
 */
#include "assistant/handed_on.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/env.h"

namespace fs = std::filesystem;

namespace handedon {

namespace {

// File systems with coarse time stamps (FAT: two seconds) may date a PDF written just
// after the hand-on a little before it.
constexpr std::int64_t kClockSlackNs = 2'000'000'000;

// The backslash is doubled before the other escapes are added, so a path holding a real tab
// ("a<TAB>b") becomes "a\tb", while a path with a literal backslash and t ("a\tb") becomes
// "a\\tb". Either way the line keeps exactly two field tabs.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Only what escape() writes: a line end or tab as it stands is not ours.
bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\t' || s[i] == '\r' || s[i] == '\n') return false;
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the line is rejected.
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                return false;
        }
    }
    return true;
}

bool parseNumber(const std::string& s, std::int64_t& v) {
    // Only plain digits are accepted, so an empty field, a sign or a blank makes the line
    // unreadable, and a negative since or pid never parses.
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::stoll(s);
    return true;
}

// A regular file, read without following a link and without blocking on a FIFO.
bool completePdf(const std::string& path, std::int64_t since) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The file must be a regular file of at least 16 bytes, with a modification time no earlier
    // than since less the slack. For example, since = 10 s accepts a file dated 8.5 s.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 16 &&
              std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec >= since - kClockSlackNs;
    if (ok) {
        char head[5];
        ok = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
             std::string(head, sizeof head) == "%PDF-";
    }
    if (ok) {
        // The trailer's "%%EOF" may be followed by a line end or a few blanks.
        char tail[1024];
        // Reads the last 1024 bytes, or from offset 0 when the file is shorter, so a 600-byte file
        // is searched whole.
        off_t from = std::max<off_t>(0, st.st_size - off_t(sizeof tail));
        ssize_t n = ::pread(fd, tail, sizeof tail, from);
        ok = n > 0 && std::string(tail, static_cast<std::size_t>(n)).find("%%EOF") != std::string::npos;
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string RecordPath() {
    return platform::logDir() + "/Morvanea.jobs";
}

std::string FormatLine(const Record& r) {
    return std::to_string(r.since) + "\t" + std::to_string(r.pid) + "\t" + escape(r.path);
}

// The path is everything after the second tab, and escape() has turned any tab in it into \t. The
// pid must fit an int, and the path must unescape and be absolute.
bool ParseLine(const std::string& line, Record& r) {
    std::size_t a = line.find('\t');
    if (a == std::string::npos) return false;
    std::size_t b = line.find('\t', a + 1);
    if (b == std::string::npos) return false;
    std::int64_t since = 0, pid = 0;
    std::string path;
    if (!parseNumber(line.substr(0, a), since) || !parseNumber(line.substr(a + 1, b - a - 1), pid) ||
        pid > 0x7FFFFFFF || !unescape(line.substr(b + 1), path) || path.empty() || path[0] != '/')
        return false;
    r = Record{path, since, static_cast<int>(pid)};
    return true;
}

std::vector<Record> Load() {
    std::vector<Record> records;
    // A missing or unreadable file leaves the stream failed, so the loop never runs and the result
    // is empty.
    std::ifstream in(RecordPath(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        Record r;
        if (ParseLine(line, r)) records.push_back(r);
    }
    return records;
}

bool Save(const std::vector<Record>& records) {
    std::string path = RecordPath();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // No records means no file. Removing it counts as success even when it is already gone.
    if (records.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string text;
    for (const Record& r : records) text += FormatLine(r) + "\n";
    // The temporary sits beside the record, so the rename stays within one file system and
    // replaces the record in a single step.
    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write or any error other than EINTR stops the loop. Done then falls short,
        // and the save fails.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = ::close(fd) == 0 && done == text.size();
    // Only a completely written and closed temporary replaces the record. Otherwise the temporary
    // is removed and the old record stays.
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::int64_t Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Wall-clock time, the same clock as the st_mtim values that completePdf compares against.
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool PdfMadeSince(const std::string& psPath, std::int64_t since) {
    // The converter names the PDF after the job (a name that ends in ".ps" here), and,
    // when that name is taken and must not be overwritten, numbers it from the first
    // ".pdf" in the name on: the first free one of (1), (2), ... is the one it took.
    if (psPath.size() < 3 || psPath.compare(psPath.size() - 3, 3, ".ps") != 0) return false;
    // Replaces the trailing "ps" with "pdf", so "/out/Brief.ps" gives "/out/Brief.pdf".
    std::string pdf = psPath.substr(0, psPath.size() - 2) + "pdf";
    if (completePdf(pdf, since)) return true;
    // When there is no slash, rfind returns npos and npos + 1 wraps to 0, so the search starts at
    // the beginning.
    std::size_t slash = pdf.rfind('/') + 1;
    // For "/out/a.pdf.ps", the PDF name is "/out/a.pdf.pdf", head is "/out/a", and the numbered
    // names are "/out/a(1).pdf" and on.
    std::string head = pdf.substr(0, pdf.find(".pdf", slash));
    struct stat st {};
    for (int n = 1; n < 1000; ++n) {
        std::string numbered = head + "(" + std::to_string(n) + ").pdf";
        // The converter takes the first free number, so the first name that is not there ends the
        // search. At most 999 names are tried.
        if (::lstat(numbered.c_str(), &st) != 0) break;
        if (completePdf(numbered, since)) return true;
    }
    return false;
}

bool ConverterStillRuns(int pid, const std::string& psPath) {
    if (pid <= 0) return false;
    // The arguments are separated by NUL bytes. A process that is gone has no such file, so the
    // loop reads nothing.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        if (arg == psPath || arg == "\"" + psPath + "\"") return true;
    return false;
}

int DefaultLimit() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs in this process's affinity mask. If that call fails, it falls back to the
    // hardware count, which may itself be 0.
    int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(2, cpus);
}

}  // namespace handedon
