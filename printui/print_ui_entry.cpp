/*
 * Turns a rundll32-style command line into a printer install or delete on the spooler layer.
 * tokenize splits the text by the Windows argument rules but keeps each argument's raw span.
 * parseCommandLine walks those tokens, fills a Request with each switch at most once, and checks
 * that the action has exactly the switches it needs. run then adds or deletes the printer, and
 * PrintUIEntry joins the two and maps the outcome to exit codes.
 */
#include "printui/print_ui_entry.h"

#include <initializer_list>

#include "platform/process.h"
#include "platform/spooler.h"

namespace printui {
namespace {

constexpr const char* kEntryPoint = "printui.dll,PrintUIEntry";

// One argument; begin and end let the parser cut the raw text between several arguments again.
struct Token {
    std::string text;                // as the Windows rules read it: quotes removed
    bool quoted = false;             // any double quote in its raw form
    std::size_t begin = 0, end = 0;  // its raw span in the command line
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits like platform::splitArguments, but keeps where each argument stood, so that an
// unquoted path with blanks can be put together again.
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    std::size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && isBlank(s[i])) ++i;
        if (i >= n) break;
        Token t;
        t.begin = i;
        bool inQuotes = false;
        while (i < n && (inQuotes || !isBlank(s[i]))) {
            if (s[i] == '\\') {
                // A run of k backslashes is skipped whole. For odd k a following quote is literal
                // and is skipped too; for even k the quote is left to toggle quoting on the next
                // pass.
                std::size_t k = 0;
                while (i < n && s[i] == '\\') ++k, ++i;
                if (i < n && s[i] == '"' && k % 2 == 1) ++i;  // an escaped, literal quote
                continue;
            }
            if (s[i] == '"') {
                t.quoted = true;
                // Inside quotes, two quotes in a row stand for one literal quote, and the argument
                // stays quoted.
                if (inQuotes && i + 1 < n && s[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
            }
            ++i;
        }
        t.end = i;
        // The text is the raw span run through splitArguments; this loop only finds where the
        // argument ends.
        auto parts = platform::splitArguments(s.substr(t.begin, t.end - t.begin));
        t.text = parts.empty() ? "" : parts.front();
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// These switches take a value, glued or as the next argument; the letter after the slash picks the
// Request field in slotFor.
const char* const kValueSwitches[] = {"/b", "/f", "/r", "/m", "/n"};
const char* const kHarmlessSwitches[] = {"/z", "/q", "/u", "/Y"};

bool isValueSwitch(const std::string& s) {
    for (auto* v : kValueSwitches)
        if (s == v) return true;
    return false;
}

bool isHarmless(const std::string& s) {
    for (auto* v : kHarmlessSwitches)
        if (s == v) return true;
    return false;
}

// Exactly one of the switches this program reads (letter case counts, /z is not /Z).
bool isKnownSwitch(const std::string& s) {
    return s == "/if" || s == "/dl" || isValueSwitch(s) || isHarmless(s);
}

// /b and /n share printerName. Any other letter gives null, but every caller passes only letters
// from kValueSwitches.
std::string* slotFor(Request& r, char letter) {
    switch (letter) {
        case 'b':
        case 'n':
            return &r.printerName;
        case 'f':
            return &r.driverFile;
        case 'r':
            return &r.port;
        case 'm':
            return &r.driver;
    }
    return nullptr;
}

ParseResult refuse(std::string why) {
    ParseResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

ParseResult parseCommandLine(const std::string& text) {
    std::vector<Token> tokens = tokenize(text);
    std::size_t i = 0;
    // Only a first argument holding a comma counts as an entry point. "PRINTUI.DLL,printuientry"
    // is skipped, "other.dll,Entry" is refused, and a first argument without a comma is parsed as
    // a switch.
    if (!tokens.empty() && tokens[0].text.find(',') != std::string::npos) {
        if (lowerAscii(tokens[0].text) != lowerAscii(kEntryPoint))
            return refuse("only " + std::string(kEntryPoint) + " is carried out here, not " + tokens[0].text);
        i = 1;
    }

    Request req;
    bool seen[128] = {};
    for (; i < tokens.size(); ++i) {
        const std::string& t = tokens[i].text;
        // Repeating the same action is allowed; /if with /dl in either order is refused.
        if (t == "/if" || t == "/dl") {
            Action a = t == "/if" ? Action::Install : Action::Delete;
            if (req.action != Action::None && req.action != a)
                return refuse("/if and /dl exclude each other");
            req.action = a;
            continue;
        }
        if (isHarmless(t)) {
            req.ignored.push_back(t);
            continue;
        }
        // The first two characters pick the switch and any rest is a glued value. "/nPrinter"
        // gives /n with "Printer", while "/ifx" yields "/i" and is refused as unknown.
        std::string head = t.substr(0, 2);
        if (!isValueSwitch(head)) return refuse("unknown argument " + t);
        char letter = head[1];
        if (seen[static_cast<unsigned char>(letter)]) return refuse(head + " is given twice");
        seen[static_cast<unsigned char>(letter)] = true;

        std::string value;
        if (t.size() > 2) {
            value = t.substr(2);  // glued: /n"Morvane"
        } else {
            if (i + 1 >= tokens.size()) return refuse(head + " needs a value");
            const Token& v = tokens[++i];
            value = v.text;
            // The driver list's path comes without quotes; a blank in it splits it.
            if (letter == 'f' && !v.quoted) {
                std::size_t end = v.end;
                // Joins the following unquoted arguments until a quoted one or a known switch. For
                // "/f /tmp/my drivers/x.inf /r p" the value becomes "/tmp/my drivers/x.inf", with
                // its blank kept from the raw text.
                while (i + 1 < tokens.size() && !tokens[i + 1].quoted && !isKnownSwitch(tokens[i + 1].text))
                    end = tokens[++i].end;
                value = text.substr(v.begin, end - v.begin);
            }
        }
        // seen is already set for this letter, so the check looks for the other one: /b after /n,
        // or /n after /b, is refused.
        if ((letter == 'b' || letter == 'n') && (seen[static_cast<unsigned char>(letter == 'b' ? 'n' : 'b')]))
            return refuse("/b and /n both name the printer");
        *slotFor(req, letter) = value;
    }

    // Gives the first letter whose switch is absent or whose value is empty, as "/x", or an empty
    // string when all are present. So /n"" counts as missing.
    auto missing = [&](std::initializer_list<char> letters) -> std::string {
        for (char c : letters)
            if (!seen[static_cast<unsigned char>(c)] || slotFor(req, c)->empty()) return std::string("/") + c;
        return "";
    };
    switch (req.action) {
        case Action::None:
            return refuse("nothing to do: /if installs a printer, /dl deletes one");
        case Action::Install:
            if (auto m = missing({'b', 'f', 'r', 'm'}); !m.empty()) return refuse("/if needs " + m);
            if (seen['n']) return refuse("/if names its printer with /b");
            break;
        case Action::Delete:
            if (auto m = missing({'n'}); !m.empty()) return refuse("/dl needs /n");
            if (seen['f'] || seen['r'] || seen['m'] || seen['b']) return refuse("/dl takes only /n");
            break;
    }
    ParseResult r;
    r.ok = true;
    r.request = std::move(req);
    return r;
}

int run(const Request& request, std::ostream& err) {
    const std::string& name = request.printerName;
    if (request.action == Action::Install) {
        platform::PrinterInfo info;
        info.printerName = name;
        info.portName = request.port;
        info.driverName = request.driver;
        // Print processor, data type and priorities are fixed; only name, port, driver and driver
        // file come from the command line.
        info.printProcessor = "WinPrint";
        info.dataType = "RAW";
        info.priority = 1;
        info.defaultPriority = 1;
        platform::PrinterHandle h = platform::addPrinterFromDriverFile("", info, request.driverFile);
        if (!h.valid()) {
            err << "morvane-printui: the printer \"" << name
                << "\" was not installed: " << platform::spoolerLastMessage() << "\n";
            return kRefused;
        }
        platform::ClosePrinter(h);
        return kDone;
    }
    if (request.action == Action::Delete) {
        platform::PrinterHandle h;
        // DeletePrinter runs only when OpenPrinter succeeded; either failure gets the same report.
        if (!platform::OpenPrinter(name, h) || !platform::DeletePrinter(h)) {
            err << "morvane-printui: the printer \"" << name
                << "\" was not deleted: " << platform::spoolerLastMessage() << "\n";
            return kRefused;
        }
        platform::ClosePrinter(h);
        return kDone;
    }
    return kBadCommandLine;
}

int PrintUIEntry(const std::string& commandLine, std::ostream& err) {
    ParseResult parsed = parseCommandLine(commandLine);
    // A parse error prints the reason and both accepted forms and returns kBadCommandLine without
    // touching the spooler.
    if (!parsed.ok) {
        err << "morvane-printui: " << parsed.error << "\n"
            << "usage: morvane-printui [printui.dll,PrintUIEntry] /if /f <driver list> /r <port> /m <driver> "
               "/b "
               "<printer> [/z]\n"
            << "       morvane-printui [printui.dll,PrintUIEntry] /dl /n <printer>\n";
        return kBadCommandLine;
    }
    return run(parsed.request, err);
}

}  // namespace printui
