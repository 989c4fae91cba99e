/*
 * Reads the converter's command-line text. findSwitch finds stand-alone switches outside quotes,
 * StartModeFor tests the forms in a fixed order, and the *Names functions cut names out of the
 * quiet, merge and single-file forms. OutputNameFor and NumberedOutputName derive a free PDF name
 * beside the input; NextNumberedName is probed against the folder until no entry of that name
 * exists. Labels come from Texte1's table, which must be filled for the current language first.
 */
#include "converter/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/texte1.h"
#include "converter/morvane1.h"

namespace Morvane1 {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Folder (with its separator) and file name; both separators count.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t at = path.find_last_of("/\\");
    folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
    name = at == std::string::npos ? path : path.substr(at + 1);
}

bool entryExists(const std::string& path) {
    std::error_code ec;
    // symlink_status is used, so a dangling link still counts as a taken name.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

size_t findSwitch(const std::string& c, const std::string& sw) {
    bool quoted = false;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == '"') quoted = !quoted;
        if (quoted || c.compare(i, sw.size(), sw) != 0) continue;
        // A switch may follow a closing quote directly: in "\"in.ps\"/a" the "/a" is found, while
        // in "x/a" it is not.
        bool before = i == 0 || isBlank(c[i - 1]) || c[i - 1] == '"';
        bool after = i + sw.size() == c.size() || isBlank(c[i + sw.size()]);
        if (before && after) return i;
    }
    return std::string::npos;
}

bool isMergeForm(const std::string& c, bool ignoreCase) {
    std::string head = c.substr(0, 2);
    if (ignoreCase) head = lower(head);
    return head == "/m" && (c.size() == 2 || isBlank(c[2]));
}

bool isQuietForm(const std::string& c) {
    return lower(c.substr(0, 6)) == "/q /o ";
}

// The order decides. For "/m x /a" the "/a" test wins, and the label shows "/m x ", the text
// before the switch.
StartMode StartModeFor(const std::string& c) {
    using Texte1::msg;
    StartMode m;
    if (c.empty()) {
        m.label = msg(54);
    } else if (isQuietForm(c)) {
        // substr(5) keeps the blank after "/o", so the label reads message 55 then " out.pdf
        // in.ps".
        m.label = msg(55) + c.substr(5);
        m.quiet = true;
    } else if (size_t a = findSwitch(c, "/a"); a != std::string::npos) {
        m.label = msg(56) + c.substr(0, a);
        m.forceAutoRun = true;
    } else if (c == "config") {
        m.label = msg(29);
        m.config = true;
    } else if (isMergeForm(c, false)) {
        // Four characters skip "/m" and the opening quote. For /m "out.pdf" "a" the label names
        // out.pdf.
        std::string r = c.size() > 4 ? c.substr(4) : std::string();
        m.label = msg(56) + r.substr(0, r.find('"'));
        m.forceAutoRun = true;
    } else {
        m.label = msg(56) + c;
    }
    return m;
}

bool StartsWithoutCountdown(const std::string& c) {
    return findSwitch(c, "/m") != std::string::npos || findSwitch(c, "/a") != std::string::npos;
}

QuietNames QuietFormNames(const std::string& c) {
    QuietNames q;
    // The search runs on a lower-cased copy of the same length, so its index fits c. "/q /o
    // Out.PDF in.ps" gives pdf 9, output c.substr(6, 7) "Out.PDF", rest 14 and input "in.ps".
    size_t pdf = lower(c).find(".pdf", 6);
    if (c.size() <= 6 || pdf == std::string::npos) return q;
    q.ok = true;
    q.output = c.substr(6, pdf + 4 - 6);
    size_t rest = 6 + q.output.size() + 1;
    q.input = rest < c.size() ? c.substr(rest) : std::string();
    return q;
}

MergeNames MergeFormNames(const std::string& c) {
    MergeNames m;
    std::string r = c.size() > 4 ? c.substr(4) : std::string();
    size_t quote = r.find('"');
    m.output = r.substr(0, quote);
    if (quote == std::string::npos) return m;
    // quote + 2 skips the closing quote and one blank. ok also needs at least one character in the
    // list other than a blank or a quote.
    m.inputList = quote + 2 < r.size() ? r.substr(quote + 2) : std::string();
    m.ok = !m.output.empty() && std::any_of(m.inputList.begin(), m.inputList.end(),
                                            [](char ch) { return !isBlank(ch) && ch != '"'; });
    return m;
}

std::string SingleInputName(const std::string& commandLine) {
    std::string c = commandLine;
    if (size_t a = findSwitch(c, "/a"); a != std::string::npos) c = c.substr(0, a);
    if (!c.empty() && c.front() == '"') {
        size_t close = c.find('"', 1);
        // An unclosed quote returns the whole text before "/a". An unquoted name ends at the first
        // space only, not at a tab.
        return close == std::string::npos ? c : c.substr(0, close + 1);
    }
    size_t blank = c.find(' ');
    return blank == std::string::npos ? c : c.substr(0, blank);
}

std::string StripQuotes(const std::string& name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return name;
}

std::string OutputNameFor(const std::string& s) {
    std::string folder, name;
    splitPath(s, folder, name);
    std::string low = lower(name);
    // Any ".ps" qualifies, but the cut is at the last ".p": "brief.ps" gives "brief.pdf" and
    // "x.ps.prn" gives "x.ps.pdf".
    if (low.find(".ps") != std::string::npos) return folder + name.substr(0, low.rfind(".p") + 1) + "pdf";
    return s + ".pdf";
}

std::string NextNumberedName(const std::string& name) {
    // "(<digits>).pdf" at the end?
    size_t digits = 0;
    bool numbered = false;
    const std::string tail = ").pdf";
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        size_t end = name.size() - tail.size(), i = end;
        while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
        digits = end - i;
        numbered = digits > 0 && i > 0 && name[i - 1] == '(';
    }
    if (!numbered) {
        // The name is cut at its first ".pdf": "brief.pdf" gives "brief(1).pdf" and "a.pdf.pdf"
        // gives "a(1).pdf". Without ".pdf" the suffix is appended to the whole name.
        size_t pdf = name.find(".pdf");
        return (pdf == std::string::npos ? name : name.substr(0, pdf)) + "(1).pdf";
    }
    // NumberedOutputName has already turned the user's parentheses into brackets, so the first '('
    // opens the counter.
    std::string head = name.substr(0, name.find('('));
    unsigned long long next;
    // Up to three digits count on: "brief(999).pdf" gives "brief(1000).pdf". From four digits the
    // number is Rnd() scaled by 99999999 plus 2.
    if (digits <= 3) {
        size_t end = name.size() - tail.size();
        next = std::stoull(name.substr(end - digits, digits)) + 1;
    } else {
        next = static_cast<unsigned long long>(99999999 * Rnd()) + 1 + 1;
    }
    return head + "(" + std::to_string(next) + ").pdf";
}

std::string NumberedOutputName(const std::string& outputFile) {
    std::string folder, name;
    splitPath(outputFile, folder, name);
    // Replacing first keeps a name's own "(3)" from being read as a counter: "a(3).pdf" becomes
    // "a[3].pdf", then "a[3](1).pdf" if that is taken.
    std::replace(name.begin(), name.end(), '(', '[');
    std::replace(name.begin(), name.end(), ')', ']');
    while (entryExists(folder + name)) name = NextNumberedName(name);
    return folder + name;
}

}  // namespace Morvane1
