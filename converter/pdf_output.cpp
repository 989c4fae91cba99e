/*
 * Helpers around a Ghostscript run's files: names as Ghostscript takes them, a hidden PDF created
 * beside the final one and later given its final name, and checks on the input and the result.
 * PromisedPages reads the page count a DSC header or trailer announces, and PdfPageCount and
 * PdfHasTrailer judge how complete the PDF is. LooksLikePostScriptOrPdf and DiskIsFull help to
 * tell failures apart. Partial reads go through readPart and lines, and text for PDF strings
 * passes through the lenient codePoints.
 */
#include "converter/pdf_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "converter/command_line.h"
#include "platform/files.h"
#include "platform/process.h"

namespace Morvane1 {

namespace fs = std::filesystem;

namespace {

void splitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t at = path.rfind('/');
    folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
    name = at == std::string::npos ? path : path.substr(at + 1);
}

// Reads at most `limit` bytes from `from` (negative: that many from the end).
std::string readPart(const std::string& path, long long from, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    if (from < 0) {
        in.seekg(0, std::ios::end);
        long long size = in.tellg();
        in.seekg(std::max(0LL, size + from));
    } else {
        in.seekg(from);
    }
    std::string data(limit, '\0');
    in.read(data.data(), std::streamsize(limit));
    data.resize(size_t(in.gcount()));
    return data;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // CR, LF and CR LF each end one line. Empty lines inside stay, and a last line without an
        // ending is kept only when it is not empty.
        if (c == '\r' || c == '\n') {
            out.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// The value after "%%Pages:": the count, -1 for "(atend)", -2 for anything else.
int pagesValue(const std::string& line) {
    std::string v = line.substr(std::strlen("%%Pages:"));
    v.erase(0, v.find_first_not_of(" \t"));
    if (v.rfind("(atend)", 0) == 0) return -1;
    size_t digits = 0;
    while (digits < v.size() && std::isdigit(static_cast<unsigned char>(v[digits]))) ++digits;
    // Seven or more digits count as unreadable, which keeps stoi in range: "%%Pages: 12" gives 12,
    // "%%Pages: (atend)" gives -1 and "%%Pages: x" gives -2.
    if (digits == 0 || digits > 6) return -2;
    return std::stoi(v.substr(0, digits));
}

// Decodes UTF-8 leniently into code points (see PdfTextString).
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0;
        size_t j = 1;
        for (; ok && j < size_t(len); ++j) {
            if (i + j >= s.size()) break;
            unsigned char cc = s[i + j];
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A sequence cut off by the end of the text ends the decoding: "ab" followed by a lone
        // 0xC3 gives just a and b.
        if (ok && i + j >= s.size() && j < size_t(len)) return out;  // cut inside a character
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms, values above 0x10FFFF and surrogates are rejected like broken sequences,
        // so the lead byte stands for itself: a lone 0xE9 and the pair C3 A9 both give U+00E9.
        if (ok && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(c);  // Latin-1
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // A byte that cannot lead a sequence, or a sequence that runs past the end, makes the text
        // not UTF-8; the empty text counts as UTF-8.
        if (len == 0 || i + size_t(len) > text.size()) return false;
        std::vector<char32_t> one = codePoints(text.substr(i, size_t(len)));
        // codePoints() reads a bad sequence as Latin-1 bytes, one code point each.
        if (one.size() != 1) return false;
        i += size_t(len);
    }
    return true;
}

std::string GsInputName(const std::string& name) {
    if (name.empty() || name[0] == '/') return name;
    // A relative name gets "./" in front, so "a.ps" becomes "./a.ps"; empty and absolute names
    // stay as they are.
    return "./" + name;
}

std::string GsInputList(const std::string& list) {
    std::vector<std::string> names = platform::splitArguments(list);
    // When no name changes, the list is passed on with its own quoting; otherwise each name is
    // rebuilt, always quoted and followed by a space.
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return GsInputName(n) == n; }))
        return list;
    std::string out;
    for (const auto& n : names) out += platform::quoteArgumentAlways(GsInputName(n)) + " ";
    return out;
}

std::string GsOutputName(const std::string& path) {
    std::string out;
    // Ghostscript reads '%' in an output name as a format such as %d for the page number, so each
    // one is doubled: "50%.pdf" becomes "50%%.pdf".
    for (char c : path) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

HiddenPdf CreateHiddenPdf(const std::string& finalPath) {
    std::string folder, name;
    splitPath(finalPath, folder, name);
    if (folder.empty()) folder = "./";
    std::random_device seed;
    std::mt19937_64 gen((std::uint64_t(seed()) << 32) ^ std::uint64_t(::getpid()));
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    HiddenPdf h;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + ".~morvane-";
        for (int i = 0; i < 10; ++i) candidate += digits[gen() % 36];
        candidate += ".pdf";
        // O_EXCL fails on any existing name and O_NOFOLLOW refuses a link, so only a file this
        // call created is handed out; it is closed while still empty.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            h.path = candidate;
            h.error = 0;
            return h;
        }
        h.error = errno;
        // Only a taken name is retried, up to 100 times; any other errno ends the call at once
        // with an empty path and that error.
        if (errno != EEXIST) return h;
    }
    return h;
}

Placed PlacePdf(const std::string& hidden, const std::string& finalPath, const Placement& placement) {
    std::string folder, name;
    splitPath(finalPath, folder, name);
    Placed p;
    bool replace = placement.replace;
    std::string candidate = finalPath;
    for (int attempt = 0; attempt < 100000; ++attempt) {
        if (replace) {
            std::error_code ec;
            if (!placement.keep.empty() && fs::equivalent(candidate, placement.keep, ec)) {
                // The input itself: the PDF takes the next free name instead.
                replace = false;
                name = NextNumberedName(name);
                candidate = folder + name;
                continue;
            }
            if (::rename(hidden.c_str(), candidate.c_str()) == 0) {
                p.path = candidate;
                return p;
            }
            p.error = errno;
            return p;
        }
        // Otherwise the name is taken only while it is free. Each EEXIST moves on to the next
        // NextNumberedName candidate, up to 100000 tries, before giving up with EEXIST.
        int err = platform::renameNoReplace(hidden, candidate);
        if (err == 0) {
            p.path = candidate;
            return p;
        }
        if (err != EEXIST) {
            p.error = err;
            return p;
        }
        name = NextNumberedName(name);
        candidate = folder + name;
    }
    p.error = EEXIST;
    return p;
}

PagePromise PromisedPages(const std::string& inputFile) {
    PagePromise promise;
    std::string head = readPart(inputFile, 0, 64 * 1024);
    // Only a file that starts with the DSC mark promises anything; any other file returns with dsc
    // not set.
    if (head.rfind("%!PS-Adobe-", 0) != 0) return promise;
    promise.dsc = true;
    std::vector<std::string> last = lines(readPart(inputFile, -1024, 1024));
    while (!last.empty() && last.back().find_first_not_of(" \t\x04") == std::string::npos) last.pop_back();
    promise.endsWithEof = !last.empty() && last.back().rfind("%%EOF", 0) == 0;
    int value = -2;
    for (const auto& line : lines(head)) {
        // Only the header comments count: the search stops at %%EndComments, an empty line or the
        // first line that does not start with '%'.
        if (line.rfind("%%EndComments", 0) == 0 || line.empty() || line[0] != '%') break;
        if (line.rfind("%%Pages:", 0) == 0) {
            value = pagesValue(line);
            break;
        }
    }
    if (value == -1) {
        // The count comes at the end, after "%%Trailer".
        std::vector<std::string> tail = lines(readPart(inputFile, -64 * 1024, 64 * 1024));
        bool trailer = false;
        // -3 means no count seen after the last %%Trailer. Each new %%Trailer resets it, so only
        // the last trailer's %%Pages decides, and a tail without one marks the file as cut off.
        value = -3;
        for (const auto& line : tail) {
            if (line.rfind("%%Trailer", 0) == 0) {
                trailer = true;
                value = -3;
            } else if (trailer && line.rfind("%%Pages:", 0) == 0 && pagesValue(line) >= 0) {
                value = pagesValue(line);
            }
        }
        if (value == -3) {
            promise.cutOff = true;
            return promise;
        }
    }
    // A count of 0 or an unreadable value leaves the promise unknown rather than promising zero
    // pages.
    if (value > 0) {
        promise.known = true;
        promise.pages = value;
    }
    return promise;
}

int PdfPageCount(const std::string& pdf) {
    std::error_code ec;
    auto size = fs::file_size(pdf, ec);
    if (ec) return -1;
    // The page tree comes last in what Ghostscript writes.
    const size_t window = 8u << 20;
    // At most the last 8 MiB are searched, so a 20 MiB file is read from 12 MiB on.
    std::string data = size <= window ? readPart(pdf, 0, window) : readPart(pdf, -(long long)window, window);
    int best = -1;
    for (size_t at = 0; (at = data.find("/Type", at)) != std::string::npos; at += 5) {
        size_t v = data.find_first_not_of(" \t\r\n", at + 5);
        if (v == std::string::npos || data.compare(v, 6, "/Pages") != 0) continue;
        char after = v + 6 < data.size() ? data[v + 6] : ' ';
        if (std::isalnum(static_cast<unsigned char>(after))) continue;
        // The node's object runs from the last " obj" before it to the next "endobj", and its
        // /Count must lie inside.
        size_t begin = data.rfind(" obj", at), end = data.find("endobj", at);
        if (begin == std::string::npos) begin = 0;
        if (end == std::string::npos) end = data.size();
        size_t count = data.find("/Count", begin);
        if (count == std::string::npos || count > end) continue;
        size_t digits = data.find_first_not_of(" \t\r\n", count + 6);
        if (digits == std::string::npos || !std::isdigit(static_cast<unsigned char>(data[digits]))) continue;
        // The root page tree counts every page, so the largest /Count is the document's page
        // count. The result is -1 when none is found or the file cannot be sized.
        best = std::max(best, std::atoi(data.c_str() + digits));
    }
    return best;
}

bool PdfHasTrailer(const std::string& pdf) {
    std::string tail = readPart(pdf, -1024, 1024);
    size_t last = tail.find_last_not_of(" \t\r\n");
    if (last == std::string::npos || last < 4) return false;
    // The last non-blank bytes must be "%%EOF", and "startxref" must appear within the last 1024
    // bytes.
    return tail.compare(last - 4, 5, "%%EOF") == 0 && tail.find("startxref") != std::string::npos;
}

bool LooksLikePostScriptOrPdf(const std::string& file) {
    std::string head = readPart(file, 0, 4096);
    if (head.find("%PDF-") < 1024) return true;
    size_t at = 0;
    // A fixed three-byte prefix and any \x04 bytes are skipped before the marks are compared.
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    while (at < head.size() && head[at] == '\x04') ++at;
    if (head.compare(at, 4, "\xC5\xD0\xD3\xC6") == 0) return true;
    if (head.compare(at, 9, "\x1B%-12345X") == 0) {
        // A PJL preamble ends where the PostScript begins.
        size_t ps = head.find("%!", at + 9);
        return ps != std::string::npos;
    }
    return head.compare(at, 2, "%!") == 0;
}

bool DiskIsFull(const std::string& path) {
    struct statvfs v;
    if (::statvfs(path.c_str(), &v) != 0) return false;
    unsigned long long blocks = ::geteuid() == 0 ? v.f_bfree : v.f_bavail;
    unsigned long long bytes = blocks * v.f_frsize;
    // Full under 64 KiB free (15 blocks of 4096 bytes is 61440 bytes), or when a file system that
    // counts inodes has none left. A failed statvfs counts as not full.
    return bytes < 64 * 1024 || (v.f_files != 0 && v.f_favail == 0);
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
}

std::string PdfTextString(const std::string& text) {
    std::string out = "<FEFF";
    char buf[8];
    auto unit = [&](unsigned u) {
        std::snprintf(buf, sizeof buf, "%04X", u);
        out += buf;
    };
    for (char32_t cp : codePoints(text)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
            // which gives D83D and DE00.
            unit(0xD800 + unsigned(cp >> 10));
            unit(0xDC00 + unsigned(cp & 0x3FF));
        } else {
            unit(unsigned(cp));
        }
    }
    return out + ">";
}

}  // namespace Morvane1
