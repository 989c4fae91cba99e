/*
 * Replaces occurrences of a search text, optionally ignoring letter case through a lower-casing
 * that keeps every byte at its place, so match offsets found in the lowered copy hold for the
 * original text. All hits are collected first. With a replacement of the same length, a copy is
 * patched in place; otherwise the result is assembled in a static work buffer that is reused
 * across calls and only grows.
 */
#include "common/replace1.h"

#include <climits>
#include <vector>

namespace Replace1 {
namespace {

std::string& workBuffer() {
    // Made on first use and shared by every ReplaceText call until the program ends.
    static std::string buffer;
    return buffer;
}

// Lower case that keeps every byte where it is: A-Z, and the Latin-1 capitals
// U+00C0 to U+00DE (but not U+00D7) whose small letters are as long in UTF-8.
std::string lowerKeepingPositions(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            s[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return s;
}

// The byte where the 1-based character position starts (UTF-8).
std::size_t byteOfCharacter(const std::string& s, long position) {
    // Positions 0 and below count as 1.
    if (position <= 1) return 0;
    long chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Counts only bytes that do not continue a character: in "ÄB", position 2 starts at byte
        // 2.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++chars == position) return i;
    }
    // A position past the end gives the size, so nothing is found and the text comes back
    // unchanged.
    return s.size();
}

}  // namespace

std::size_t workBufferSize() {
    return workBuffer().size();
}

std::string ReplaceText(const std::string& text, const std::string& find, const std::string& replacement,
                        long start, long count, int compare) {
    if (find.empty()) return text;
    const std::string hay = compare ? lowerKeepingPositions(text) : text;
    const std::string needle = compare ? lowerKeepingPositions(find) : find;
    // A negative count means no limit; a count of 0 finds nothing and gives the text back.
    const long limit = count < 0 ? LONG_MAX : count;

    std::vector<std::size_t> hits;
    for (std::size_t pos = byteOfCharacter(text, start); static_cast<long>(hits.size()) < limit;) {
        std::size_t p = hay.find(needle, pos);
        if (p == std::string::npos) break;
        hits.push_back(p);
        // The search resumes after the match, so "aaa" with find "aa" has one hit, at byte 0.
        pos = p + needle.size();
    }
    if (hits.empty()) return text;

    if (replacement.size() == find.size()) {
        std::string out = text;
        for (std::size_t h : hits) out.replace(h, find.size(), replacement);
        return out;
    }

    std::string& buf = workBuffer();
    // A shorter replacement never makes the result longer than the text; a longer one reserves
    // room for one extra replacement, and put grows the buffer further when needed.
    if (replacement.size() < find.size()) {
        if (buf.size() < text.size()) buf.resize(text.size(), ' ');
    } else if (buf.size() < text.size() + replacement.size()) {
        buf.resize(text.size() + replacement.size(), ' ');
    }
    std::size_t used = 0;
    // Writes n bytes at used; bytes past used may be left from earlier calls, which is why only
    // the used part is returned.
    auto put = [&](const char* data, std::size_t n) {
        if (used + n > buf.size()) buf.append(used + n, ' ');
        buf.replace(used, n, data, n);
        used += n;
    };
    std::size_t from = 0;
    for (std::size_t h : hits) {
        // Copies the gap before each hit, then the replacement, then skips the found text in the
        // original.
        put(text.data() + from, h - from);
        put(replacement.data(), replacement.size());
        from = h + find.size();
    }
    put(text.data() + from, text.size() - from);
    // Returns a copy of the used part; the buffer keeps its grown size.
    return buf.substr(0, used);
}

}  // namespace Replace1
