#include "assistant/job_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace jobnames {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte offsets where the code points of the text begin.
std::vector<std::size_t> charStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(s[i]))) starts.push_back(i);
    return starts;
}

std::string cutAt(const std::string& s, char c) {
    std::size_t p = s.find(c);
    return p == std::string::npos ? s : s.substr(0, p);
}

// The text that begins `skip` characters after the keyword's first character
// (Mid$(line, InStr(line, keyword) + skip)); "" when the line is shorter.
std::string after(const std::string& line, const std::string& keyword, std::size_t skip) {
    std::size_t p = findNoCase(line, keyword);
    if (p == std::string::npos || p + skip >= line.size()) return "";
    return line.substr(p + skip);
}

}  // namespace

std::size_t findNoCase(const std::string& text, const std::string& keyword) {
    if (keyword.empty()) return 0;
    auto it = std::search(text.begin(), text.end(), keyword.begin(), keyword.end(),
                          [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

namespace {

// A job file as the watcher may read it: a regular file, never through a link and never
// a FIFO or device that would block or feed us forever. -1 otherwise.
int openJobFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class JobReader {
public:
    explicit JobReader(const std::string& path) : fd_(openJobFile(path)) {}
    ~JobReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    JobReader(const JobReader&) = delete;
    JobReader& operator=(const JobReader&) = delete;
    bool opened() const { return fd_ >= 0; }
    bool bad() const { return bad_; }
    // Appends the next piece of the file; false at its end or on an error.
    bool readMore(std::string& into) {
        char chunk[64 * 1024];
        for (;;) {
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                into.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            bad_ = n < 0;
            return false;
        }
    }

private:
    int fd_;
    bool bad_ = false;
};

}  // namespace

FoundLine FindLine(const std::string& path, const std::string& keyword) {
    FoundLine r;
    JobReader in(path);
    if (!in.opened()) return r;
    r.opened = true;
    const std::size_t keep = keyword.size() - 1;  // a keyword may straddle two chunks
    std::string buf;
    long crs = 0;
    std::size_t match = std::string::npos;
    while (match == std::string::npos) {
        if (!in.readMore(buf)) {
            if (in.bad()) r.opened = false;
            r.linesBefore = crs + static_cast<long>(std::count(buf.begin(), buf.end(), '\r'));
            return r;
        }
        match = findNoCase(buf, keyword);
        std::size_t scanned =
            match != std::string::npos ? match : (buf.size() > keep ? buf.size() - keep : 0);
        crs += static_cast<long>(std::count(buf.begin(), buf.begin() + static_cast<long>(scanned), '\r'));
        if (match == std::string::npos) buf.erase(0, scanned);
    }
    // The value runs to the next CR or LF, which may lie in chunks still to come.
    std::string value = buf.substr(match);
    while (value.find_first_of("\r\n") == std::string::npos && value.size() < kMaxValueBytes)
        if (!in.readMore(value)) break;
    if (in.bad()) {
        r.opened = false;
        return r;
    }
    value = value.substr(0, value.find_first_of("\r\n"));
    r.found = true;
    r.text = CutToBytes(value, kMaxValueBytes);
    r.linesBefore = crs;
    return r;
}

FoundLine FindDscComment(const std::string& path, const std::string& comment) {
    FoundLine r;
    JobReader in(path);
    if (!in.opened()) return r;
    r.opened = true;
    std::string buf;
    std::size_t pos = 0;  // where the line being looked at begins
    for (;;) {
        std::size_t end = buf.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            // The line goes on in the next chunk; a line longer than a value may be is
            // looked at by its beginning only.
            buf.erase(0, pos);
            pos = 0;
            if (buf.size() < kMaxValueBytes && in.readMore(buf)) continue;
            if (in.bad()) r.opened = false;
            end = buf.size();
            if (end == 0) return r;
        }
        std::string_view line(buf.data() + pos, end - pos);
        if (line.compare(0, comment.size(), comment) == 0) {
            r.found = true;
            r.text = CutToBytes(std::string(line), kMaxValueBytes);
            return r;
        }
        // Header comments end here; the rest of a job is pages.
        if (line.compare(0, 14, "%%EndComments") == 0 || end == buf.size()) return r;
        ++r.linesBefore;
        pos = end + 1;
    }
}

std::optional<std::string> DecodePsString(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n == 0 || text[0] != '(') return std::nullopt;
    std::string out;
    int depth = 0;
    std::size_t i = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i >= n) return std::nullopt;
            char d = text[i];
            switch (d) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case '\\':
                case '(':
                case ')':
                    out += d;
                    break;
                default:
                    if (d >= '0' && d <= '7') {
                        int v = d - '0';
                        for (int k = 0; k < 2 && i + 1 < n && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
                            v = v * 8 + (text[++i] - '0');
                        out += static_cast<char>(v & 0xFF);
                    } else {
                        out += d;  // an unknown escape: the backslash is dropped
                    }
            }
        } else if (c == '(') {
            if (depth++ > 0) out += c;
        } else if (c == ')') {
            if (--depth == 0) break;
            out += c;
        } else {
            out += c;
        }
    }
    if (depth != 0 || i + 1 != n) return std::nullopt;
    return out;
}

namespace {

// Bytes a UTF-8 sequence starting with this byte has; 0 for a byte that starts none.
int sequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// CUPS cuts a long title at 255 bytes, through a character at times. A UTF-8 title whose
// last character was cut so loses that half character (a file name cannot hold it); a
// title in another encoding is left as it is.
std::string withoutCutCharacter(const std::string& text) {
    std::size_t i = 0, lastStart = 0;
    while (i < text.size()) {
        int n = sequenceLength(static_cast<unsigned char>(text[i]));
        if (n == 0) return text;
        lastStart = i;
        if (i + static_cast<std::size_t>(n) > text.size()) {
            for (std::size_t k = i + 1; k < text.size(); ++k)
                if (!isContinuation(static_cast<unsigned char>(text[k]))) return text;
            return text.substr(0, lastStart);
        }
        for (int k = 1; k < n; ++k)
            if (!isContinuation(static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]))) return text;
        i += static_cast<std::size_t>(n);
    }
    return text;
}

}  // namespace

std::string CommentValue(std::string text) {
    text = cutAt(cutAt(text, '\r'), '\n');
    if (auto decoded = DecodePsString(text)) text = cutAt(cutAt(*decoded, '\r'), '\n');
    return withoutCutCharacter(text);
}

std::string ReplaceForbidden(const std::string& text, bool withComma) {
    static const char* kAscii = "!\"%&/=?`^\\*'{[]}<>|@:;";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0 || (c < 0x80 && std::strchr(kAscii, c)) || (withComma && c == ',')) {
            out += '-';
        } else if (c == 0xC2 && i + 1 < text.size()) {
            // acute accent, degree sign, superscript two and three
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            if (d == 0xB4 || d == 0xB0 || d == 0xB2 || d == 0xB3) {
                out += '-';
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string BlankControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += ' ';  // U+0080..U+009F, the control characters of Latin-1
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Visible(const std::string& stem) {
    // Nothing but dots and blanks ("", ".", "..", ". .") says nothing about the
    // document, and "." and ".." are no file names at all.
    if (stem.find_first_not_of(". ") == std::string::npos) return "NewPDF";
    // A name that begins with a dot would be hidden in every file manager: the user
    // would look for the PDF and not find it.
    if (stem[0] == '.') return "_" + stem;
    return stem;
}

std::string CutToBytes(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string DeriveJobName(const std::string& titleLine) {
    std::string text = BlankControls(ReplaceForbidden(CommentValue(after(titleLine, "title", 7)), false));
    if (text.empty()) return "NewPDF.ps";
    std::vector<std::size_t> starts = charStarts(text);
    if (starts.size() > 3 && text.back() != '-' && text[starts[starts.size() - 4]] == '.')
        text.erase(starts[starts.size() - 4]);
    return CutToBytes(Visible(text), kMaxStemBytes) + ".ps";
}

std::string CollectText(const std::string& titleLine) {
    std::string text = CommentValue(after(titleLine, "title", 7));
    if (std::size_t p = text.rfind(':'); p != std::string::npos) text.erase(0, p + 1);
    if (std::size_t p = text.rfind('/'); p != std::string::npos) text.erase(0, p + 1);
    return cutAt(cutAt(cutAt(text, '\r'), '\n'), '.');
}

std::string DeriveCollectName(const std::string& titleLine) {
    return CutToBytes(Visible(BlankControls(ReplaceForbidden(CollectText(titleLine), true))), kMaxStemBytes) +
           ".ps";
}

std::string ForValue(const std::string& forLine) {
    return CommentValue(after(forLine, "for", 5));
}

std::string UniqueName(const std::string& prefix, const std::string& name,
                       const std::function<bool(const std::string&)>& exists) {
    std::string candidate = name;
    while (exists(prefix + candidate)) {
        std::string stem = candidate.substr(0, candidate.find(".ps"));
        if (stem.size() + 1 > kMaxStemBytes) {
            std::size_t run = stem.size();
            while (run > 0 && stem[run - 1] == 'I') --run;
            if (run == 0) return "";
            std::size_t start = run - 1;
            while (start > 0 && isContinuation(static_cast<unsigned char>(stem[start]))) --start;
            stem.erase(start, run - start);
        }
        candidate = stem + "I.ps";
    }
    return candidate;
}

}  // namespace jobnames
