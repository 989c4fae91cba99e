/*
 * Implements a backend with no real windows: it drives a program from a text script and records in
 * a journal what a real desktop would have shown. queue parses script lines into Action records.
 * On each poll, attempt tries the head action against the runtime's forms, controls, menus and
 * tray icons; it either performs the action, taking it off the queue first, or leaves it waiting
 * with a reason, and the run fails once the wait outlasts the action's limit. idle advances the
 * millisecond clock_, either by jumping (the instant clock) or by real sleeps that a watched
 * descriptor can cut short, and wallTime follows that clock. Message boxes, file dialogs and
 * pop-up menus are answered on the spot: from the script when the matching action is at its head,
 * otherwise with the unattended default, and each is journalled through note. The direct methods
 * let test code act without a script; each runs through guarded, which records in ended_ when the
 * program ends.
 */
#include "ui/headless.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/application.h"
#include "ui/msgbox.h"
#include "ui/runtime.h"

namespace ui {

using detail::Runtime;

// One parsed script line together with its progress; which of the fields are used depends on kind.
struct HeadlessDesktop::Action {
    enum Kind {
        Click,
        DblClick,
        MouseDown,
        Key,
        Type,
        MenuPick,
        Answer,
        ChooseFile,
        WaitFile,
        WaitGone,
        SleepMs,
        Close,
        Resize,
        Tray,
        KeyDown,
        Drop
    };
    Kind kind;
    // Counts every line of the queued text, blank and comment lines included, so failure messages
    // point at the right line.
    int line = 0;
    std::string text;  // the line as written
    std::string form, control, arg;
    int number = -1;                 // list index, answer, mouse button, sleep ms, key code
    std::vector<std::string> files;  // drop
    double width = 0, height = 0;
    // Starts as Options::actionTimeoutMs; wait-file and wait-gone replace it with the script's
    // seconds.
    std::uint32_t limitMs = 0;
    // progress
    bool started = false;
    // clock_ at the moment the action first reached the head; timeouts and sleeps count from here.
    std::int64_t startClock = 0;
    std::chrono::steady_clock::time_point startReal;
    // Set once a MenuPick has clicked the tray icon to get a pop-up, so the icon is clicked only
    // once per action.
    bool trayPressed = false;
    // Set by poll. idle returns without waiting until the head action has had at least one try.
    bool attempted = false;
    // Why the last try waited; a timeout uses this text as the failure message.
    std::string waitReason;
};

namespace {

// Escapes only the quote, the backslash, CR, LF and tab; every other byte passes through. Example:
// a, a quote, b and a newline become "a\"b\n", with the enclosing quotes added.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Any value not listed, kClosedWithoutButton included, prints as ?.
const char* answerName(int a) {
    switch (a) {
        case vbOK:
            return "ok";
        case vbCancel:
            return "cancel";
        case vbAbort:
            return "abort";
        case vbRetry:
            return "retry";
        case vbIgnore:
            return "ignore";
        case vbYes:
            return "yes";
        case vbNo:
            return "no";
    }
    return "?";
}

// An Answer action that closes the box with its close box instead of a button.
constexpr int kClosedWithoutButton = -2;

// Matching ignores case. Unknown names give 0, which queue reports as an error.
int answerFromName(const std::string& n) {
    static const std::map<std::string, int> names = {
        {"ok", vbOK},         {"cancel", vbCancel}, {"abort", vbAbort}, {"retry", vbRetry},
        {"ignore", vbIgnore}, {"yes", vbYes},       {"no", vbNo}};
    auto it = names.find(detail::lower(n));
    return it == names.end() ? 0 : it->second;
}

// The low three bits select the button set, and values 6 and 7 fall back to ok. Example: buttons 4
// gives yesno.
std::string buttonsName(int buttons) {
    static const char* names[] = {"ok",          "okcancel", "abortretryignore",
                                  "yesnocancel", "yesno",    "retrycancel"};
    int k = buttons & 7;
    return k < 6 ? names[k] : "ok";
}

// Only the bits under 0x70 choose the icon; a value that matches none of the four icon constants
// gives none.
std::string iconName(int buttons) {
    switch (buttons & 0x70) {
        case vbCritical:
            return "critical";
        case vbQuestion:
            return "question";
        case vbExclamation:
            return "exclamation";
        case vbInformation:
            return "information";
    }
    return "none";
}

// An empty name means the left button, so a bare mousedown or tray action presses left. Any
// unknown name gives 0.
int buttonFromName(const std::string& n) {
    std::string l = detail::lower(n);
    if (l.empty() || l == "left") return vbLeftButton;
    if (l == "right") return vbRightButton;
    if (l == "middle") return vbMiddleButton;
    return 0;
}

// True for any path that stat reaches, whether a file or a directory.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Strips one pair of surrounding quotes, only when both ends carry one; nothing inside is
// unescaped.
std::string unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The whole string must parse. Empty input, trailing text or a range error gives false; leading
// blanks are skipped by strtod.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

// "PATH [SECONDS]": the path may be quoted; a last word that is a number is the limit.
void splitPathAndSeconds(const std::string& rest, std::string& path, std::string& seconds) {
    path = rest;
    seconds.clear();
    // A quoted path ends at the next quote. Whatever follows it, less leading blanks, becomes the
    // seconds even when it is not a number; queue then rejects it.
    if (!rest.empty() && rest.front() == '"') {
        auto close = rest.find('"', 1);
        if (close != std::string::npos) {
            path = rest.substr(1, close - 1);
            std::string tail = rest.substr(close + 1);
            while (!tail.empty() && tail.front() == ' ') tail.erase(tail.begin());
            seconds = tail;
            return;
        }
    }
    // Unquoted, the last word becomes the limit only if it parses as a number. Example: out/log 5
    // gives path out/log and seconds 5, while my file.txt stays one path.
    auto sp = rest.find_last_of(' ');
    double d;
    if (sp != std::string::npos && parseNumber(rest.substr(sp + 1), d)) {
        path = rest.substr(0, sp);
        seconds = rest.substr(sp + 1);
    }
}

// A key by name ("delete", "tab", "f5", "a", "7") or by its number; 0 when unknown.
int keyFromName(const std::string& n) {
    static const std::map<std::string, int> names = {
        {"back", vbKeyBack},         {"backspace", vbKeyBack}, {"tab", vbKeyTab},
        {"return", vbKeyReturn},     {"enter", vbKeyReturn},   {"escape", vbKeyEscape},
        {"esc", vbKeyEscape},        {"space", vbKeySpace},    {"pageup", vbKeyPageUp},
        {"pagedown", vbKeyPageDown}, {"end", vbKeyEnd},        {"home", vbKeyHome},
        {"left", vbKeyLeft},         {"up", vbKeyUp},          {"right", vbKeyRight},
        {"down", vbKeyDown},         {"insert", vbKeyInsert},  {"delete", vbKeyDelete},
        {"del", vbKeyDelete}};
    // Named keys are tried first, then a single letter or digit as its uppercase character code,
    // then f1 to f12, then a whole number from 1 to 255. Example: a gives 65, f5 gives vbKeyF1 +
    // 4, and f13 gives 0.
    std::string l = detail::lower(n);
    if (auto it = names.find(l); it != names.end()) return it->second;
    if (l.size() == 1 && ((l[0] >= 'a' && l[0] <= 'z') || (l[0] >= '0' && l[0] <= '9')))
        return std::toupper(static_cast<unsigned char>(l[0]));
    if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' && std::isdigit(static_cast<unsigned char>(l[1]))) {
        int f = std::atoi(l.c_str() + 1);
        if (f >= 1 && f <= 12) return vbKeyF1 + f - 1;
    }
    double d;
    if (parseNumber(n, d) && d >= 1 && d <= 255 && d == static_cast<int>(d)) return static_cast<int>(d);
    return 0;
}

// Paths separated by blanks; a path with blanks in double quotes.
std::vector<std::string> splitPaths(const std::string& rest) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // A quote with no closing quote is read as part of an unquoted word. Example: a "b c" d gives
    // a, b c and d.
    while (i < rest.size()) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        if (i >= rest.size()) break;
        std::size_t end;
        if (rest[i] == '"' && (end = rest.find('"', i + 1)) != std::string::npos) {
            out.push_back(rest.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            end = rest.find_first_of(" \t", i);
            if (end == std::string::npos) end = rest.size();
            out.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------------ construction

HeadlessDesktop::HeadlessDesktop() : HeadlessDesktop(Options{}) {}

HeadlessDesktop::HeadlessDesktop(Options options)
    : options_(std::move(options)), wallStart_(std::chrono::system_clock::now()) {
    // Append mode keeps the lines of earlier runs. A failed fopen leaves the file null, and note
    // then records to memory only.
    if (!options_.journalFile.empty()) journalFile_ = std::fopen(options_.journalFile.c_str(), "a");
}

HeadlessDesktop::~HeadlessDesktop() {
    if (journalFile_) std::fclose(journalFile_);
}

// Builds the desktop from environment variables: a clock value of instant or virtual, in any case,
// selects the instant clock and anything else real time; another variable names the journal file,
// and a third names a script file that is read whole and queued. A script that cannot be read, or
// a line that does not parse, is only stored in scriptError_ here; checkScript reports it later
// and ends the program.
std::shared_ptr<HeadlessDesktop> HeadlessDesktop::fromEnvironment() {
    Options o;
    o.instantClock = false;
    if (const char* c = std::getenv("MORVANE_UI_CLOCK")) {
        std::string v = detail::lower(c);
        o.instantClock = v == "instant" || v == "virtual";
    }
    if (const char* j = std::getenv("MORVANE_UI_JOURNAL")) o.journalFile = j;
    auto desk = std::make_shared<HeadlessDesktop>(o);
    if (const char* s = std::getenv("MORVANE_UI_SCRIPT"); s && *s) {
        std::ifstream in(s, std::ios::binary);
        if (!in) {
            desk->scriptError_ = std::string("script ") + s + ": cannot be read";
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            desk->queue(text.str());
        }
        // The script drives this program only; the programs it starts run unattended
        // (the journal, though, they share).
        unsetenv("MORVANE_UI_SCRIPT");
    }
    return desk;
}

std::shared_ptr<detail::Backend> detail::makeUnattendedDesktop() {
    // Default options and no queued script, so message boxes and dialogs take their unattended
    // answers until actions are queued.
    return std::make_shared<HeadlessDesktop>();
}

// ----------------------------------------------------------------------------- script

bool HeadlessDesktop::queue(const std::string& lines) {
    // Each line is one action: a trailing CR is stripped, leading blanks are dropped, and blank
    // lines and lines starting with # are skipped. The first word, lowercased, is the verb; rest
    // is the raw remainder and w its blank-separated words. A bad line is skipped and ok turns
    // false, but later lines are still queued.
    std::istringstream in(lines);
    std::string raw;
    int lineNo = 0;
    bool ok = true;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(line.begin());
        if (line.empty() || line.front() == '#') continue;
        auto a = std::make_shared<Action>();
        a->line = lineNo;
        a->text = line;
        a->limitMs = options_.actionTimeoutMs;
        auto sp = line.find(' ');
        std::string verb = detail::lower(line.substr(0, sp));
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::istringstream words(rest);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        std::string error;
        // Splits at the first dot; a missing dot or an empty side sets error. Example: Main.cmdOk
        // gives form Main and control cmdOk, while a.b.c gives form a and control b.c.
        auto target = [&](const std::string& t) {
            auto dot = t.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == t.size()) {
                error = "expected FORM.CONTROL, got \"" + t + "\"";
                return;
            }
            a->form = t.substr(0, dot);
            a->control = t.substr(dot + 1);
        };
        if (verb == "click" || verb == "dblclick" || verb == "mousedown" || verb == "key") {
            a->kind = verb == "click"       ? Action::Click
                      : verb == "dblclick"  ? Action::DblClick
                      : verb == "mousedown" ? Action::MouseDown
                                            : Action::Key;
            if (w.empty() || w.size() > 2)
                error = verb + " takes FORM.CONTROL and at most one more word";
            else
                target(w[0]);
            // For mousedown the second word is a button name. For click and dblclick it is a list
            // entry number, kept both in number and, as written, in arg, and a non-empty arg later
            // marks an item click. key takes no second word.
            if (error.empty() && w.size() == 2) {
                double d;
                if (a->kind == Action::MouseDown) {
                    a->number = buttonFromName(w[1]);
                    if (a->number == 0) error = "unknown mouse button \"" + w[1] + "\"";
                } else if (a->kind == Action::Key || !parseNumber(w[1], d)) {
                    error = "unexpected \"" + w[1] + "\"";
                } else {
                    // Fractions are truncated, so 2.9 selects entry 2.
                    a->number = static_cast<int>(d);
                    a->arg = w[1];
                }
            }
            // Without a button word, mousedown presses the left button.
            if (a->kind == Action::MouseDown && w.size() == 1) a->number = vbLeftButton;
        } else if (verb == "keydown") {
            a->kind = Action::KeyDown;
            if (w.size() != 2) {
                error = "keydown takes FORM.CONTROL and a key";
            } else {
                target(w[0]);
                a->number = keyFromName(w[1]);
                if (a->number == 0) error = "unknown key \"" + w[1] + "\"";
            }
        } else if (verb == "drop") {
            a->kind = Action::Drop;
            // The target is the first blank-delimited word of the raw remainder, so the paths
            // after it may be quoted to contain blanks.
            auto sp2 = rest.find(' ');
            target(rest.substr(0, sp2));
            a->files = splitPaths(sp2 == std::string::npos ? "" : rest.substr(sp2 + 1));
            if (error.empty() && a->files.empty()) error = "drop takes FORM.CONTROL and one or more paths";
        } else if (verb == "type") {
            a->kind = Action::Type;
            auto sp2 = rest.find(' ');
            target(rest.substr(0, sp2));
            // Everything after the target, inner blanks included, is the text; an empty text is
            // allowed.
            a->arg = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
        } else if (verb == "menu") {
            a->kind = Action::MenuPick;
            if (w.size() != 1)
                error = "menu takes one entry name";
            else
                a->arg = w[0];
        } else if (verb == "answer") {
            a->kind = Action::Answer;
            a->number = w.size() == 1 ? answerFromName(w[0]) : 0;
            if (a->number == 0) error = "answer takes one of ok, cancel, yes, no, abort, retry, ignore";
        } else if (verb == "close-msgbox") {
            a->kind = Action::Answer;
            // A separate marker value, so openMsgBox can tell a close-box close from any button.
            a->number = kClosedWithoutButton;
            if (!w.empty()) error = "close-msgbox takes nothing";
        } else if (verb == "choose-file") {
            a->kind = Action::ChooseFile;
            // The whole remainder is the path, with one pair of quotes stripped; an empty path
            // answers the dialog with cancel.
            a->arg = unquote(rest);
        } else if (verb == "wait-file" || verb == "wait-gone") {
            a->kind = verb == "wait-file" ? Action::WaitFile : Action::WaitGone;
            std::string path, secs;
            splitPathAndSeconds(rest, path, secs);
            a->arg = path;
            double d;
            if (path.empty())
                error = verb + " takes a path";
            else if (!secs.empty() && (!parseNumber(secs, d) || d < 0))
                error = "bad number of seconds";
            else if (!secs.empty())
                a->limitMs = static_cast<std::uint32_t>(d * 1000);
        } else if (verb == "sleep") {
            a->kind = Action::SleepMs;
            double d;
            // Milliseconds of the desktop clock, with fractions truncated.
            if (w.size() != 1 || !parseNumber(w[0], d) || d < 0)
                error = "sleep takes milliseconds";
            else
                a->number = static_cast<int>(d);
        } else if (verb == "close") {
            a->kind = Action::Close;
            if (w.size() != 1)
                error = "close takes a form name";
            else
                a->form = w[0];
        } else if (verb == "resize") {
            a->kind = Action::Resize;
            double wd, ht;
            if (w.size() != 3 || !parseNumber(w[1], wd) || !parseNumber(w[2], ht) || wd < 0 || ht < 0)
                error = "resize takes FORM WIDTH HEIGHT (twips)";
            else {
                a->form = w[0];
                a->width = wd;
                a->height = ht;
            }
        } else if (verb == "tray") {
            a->kind = Action::Tray;
            // The first word must be one of the four events; an optional second word names the
            // button, and none means left.
            std::string what = w.empty() ? "" : detail::lower(w[0]);
            if (what != "mousedown" && what != "mouseup" && what != "dblclick" && what != "click")
                error = "tray takes mousedown, mouseup, click or dblclick";
            else {
                a->arg = what;
                a->number = buttonFromName(w.size() > 1 ? w[1] : "");
                if (a->number == 0 || w.size() > 2)
                    error = "tray takes at most a button (left, right, middle)";
            }
        } else {
            error = "unknown action \"" + verb + "\"";
        }
        if (!error.empty()) {
            // Only the first bad line is kept, so checkScript reports the earliest error.
            if (scriptError_.empty())
                scriptError_ = "script line " + std::to_string(lineNo) + ": " + line + ": " + error;
            ok = false;
            continue;
        }
        script_.push_back(std::move(a));
    }
    return ok;
}

void HeadlessDesktop::answer(int vbAnswer) {
    // Goes through the same parser as script text, so answers given from code and answers in the
    // script share one queue, in order.
    queue(std::string("answer ") + answerName(vbAnswer));
}

void HeadlessDesktop::closeMsgBox() {
    queue("close-msgbox");
}

void HeadlessDesktop::chooseFile(const std::string& path) {
    queue("choose-file " + path);
}

// Reports a stored parse error once: it is cleared, added to failures_, printed to stderr and
// journalled, every queued action is dropped, and the program ends with code 3.
void HeadlessDesktop::checkScript() {
    if (scriptError_.empty()) return;
    std::string msg = scriptError_;
    scriptError_.clear();
    failures_.push_back(msg);
    std::fprintf(stderr, "%s: %s\n", Runtime::get().exeName().c_str(), msg.c_str());
    note("fail " + msg);
    script_.clear();
    Runtime::get().end(3);
}

// Only the first call counts; later polls keep the original start, so limits are measured from
// when the action first reached the head.
void HeadlessDesktop::start(Action& a) {
    if (a.started) return;
    a.started = true;
    a.startClock = clock_;
    a.startReal = std::chrono::steady_clock::now();
}

bool HeadlessDesktop::timedOut(const Action& a) const {
    // A sleep never times out. Either clock can end the wait: real elapsed time, or the desktop
    // clock, which the instant clock may move ahead. Example: with a 5000 ms limit, if idle jumps
    // clock_ by 5000 while 3 ms pass for real, the action has timed out.
    if (!a.started || a.kind == Action::SleepMs) return false;
    auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - a.startReal)
            .count();
    return real >= a.limitMs || clock_ - a.startClock >= static_cast<std::int64_t>(a.limitMs);
}

void HeadlessDesktop::fail(const Action& a, const std::string& reason) {
    // Reported the same way as checkScript, but with the action's own line number and text.
    std::string msg = "script line " + std::to_string(a.line) + ": " + a.text + ": " + reason;
    failures_.push_back(msg);
    std::fprintf(stderr, "%s: %s\n", Runtime::get().exeName().c_str(), msg.c_str());
    note("fail " + msg);
    script_.clear();
    Runtime::get().end(3);
}

TrayIcon* HeadlessDesktop::shownTray() const {
    // Walks the runtime's trays in the runtime's order and returns the first one this desktop has
    // added.
    for (TrayIcon* t : Runtime::get().trays)
        if (trays_.count(t)) return t;
    return nullptr;
}

// Returns Done once the action has been performed, or Wait with waitReason set. A condition that
// can never come true calls fail instead.
HeadlessDesktop::Outcome HeadlessDesktop::attempt(const std::shared_ptr<Action>& a) {
    auto& rt = Runtime::get();
    auto done = [&] {
        // The action leaves the queue before its handlers run, so they see the next one.
        if (!script_.empty() && script_.front() == a) script_.pop_front();
        note("action line " + std::to_string(a->line) + ": " + a->text);
    };
    auto wait = [&](std::string why) {
        a->waitReason = std::move(why);
        return Outcome::Wait;
    };
    switch (a->kind) {
        case Action::Click:
        case Action::DblClick:
        case Action::MouseDown:
        case Action::Key:
        case Action::KeyDown:
        case Action::Drop:
        case Action::Type: {
            Form* f = rt.findForm(a->form);
            // A form that is not shown yet is waited for, because the program may show it later.
            if (!f || !f->Visible()) return wait("form " + a->form + " is not shown");
            Control* c = f->control(a->control);
            // A control missing by name fails the run at once instead of waiting.
            if (!c) fail(*a, "form " + a->form + " has no control " + a->control);
            // Hidden, disabled, or behind a modal form: the program may change any of these, so
            // the action waits.
            if (!c->reachable())
                return wait(a->form + "." + a->control +
                            " cannot be reached (hidden, disabled or behind a modal form)");
            if (a->kind == Action::KeyDown) {
                if (!c->canFocus()) fail(*a, a->form + "." + a->control + " takes no keyboard focus");
                done();
                c->SetFocus();
                c->userKeyDown(a->number, 0);
                return Outcome::Done;
            }
            if (a->kind == Action::Drop) {
                if (c->OLEDropMode() != vbOLEDropManual)
                    fail(*a, a->form + "." + a->control + " takes no drops");
                done();
                // The files are dropped at the control's centre, in control coordinates.
                c->userDropFiles(a->files, 0, c->Width() / 2, c->Height() / 2);
                return Outcome::Done;
            }
            if (a->kind == Action::Type) {
                // A TextBox takes the text as typing, with focus. A DirListBox or DriveListBox
                // takes it as a path or drive set directly, and a false result from that fails the
                // run.
                auto* tb = dynamic_cast<TextBox*>(c);
                auto* dir = dynamic_cast<DirListBox*>(c);
                auto* drive = dynamic_cast<DriveListBox*>(c);
                if (!tb && !dir && !drive) fail(*a, "cannot type into a " + std::string(kindName(c->kind())));
                if (tb && tb->Locked()) return wait(a->form + "." + a->control + " is locked");
                done();
                if (tb) {
                    tb->SetFocus();
                    tb->userType(a->arg);
                } else if (dir) {
                    if (!dir->setPath(a->arg)) fail(*a, "no such folder");
                } else if (!drive->setDrive(a->arg)) {
                    fail(*a, "no such drive");
                }
                return Outcome::Done;
            }
            // An entry number only works on the three list kinds. A number past the end waits,
            // because the list may fill later. Example: click Main.lst 3 proceeds on a four-entry
            // list and waits on a three-entry one.
            if (a->number >= 0 && !a->arg.empty()) {
                int count = c->kind() == ControlKind::ListBox      ? static_cast<ListBox*>(c)->ListCount()
                            : c->kind() == ControlKind::DirListBox ? static_cast<DirListBox*>(c)->ListCount()
                            : c->kind() == ControlKind::DriveListBox
                                ? static_cast<DriveListBox*>(c)->ListCount()
                                : -1;
                if (count < 0) fail(*a, "an entry number needs a list");
                if (a->number >= count) return wait("entry " + a->arg + " is not in the list");
            }
            done();
            // Mouse events land at the control's centre.
            double x = c->Width() / 2, y = c->Height() / 2;
            switch (a->kind) {
                case Action::MouseDown:
                    c->userMouseDown(a->number, 0, x, y);
                    break;
                case Action::Key:
                    // key selects as the keyboard would: focus, then Click, with no mouse events.
                    c->SetFocus();
                    c->userClick();
                    break;
                default: {
                    // An item click presses and releases the left button at the centre and then
                    // selects the entry; a plain click uses userMouseClick. A double click on a
                    // DirListBox entry opens that folder instead of raising DblClick.
                    bool item = !a->arg.empty();
                    if (item) {
                        c->userMouseDown(vbLeftButton, 0, x, y);
                        c->userMouseUp(vbLeftButton, 0, x, y);
                        if (auto* lb = dynamic_cast<ListBox*>(c))
                            lb->userSelect(a->number);
                        else if (auto* dl = dynamic_cast<DirListBox*>(c))
                            dl->userSelect(a->number);
                        else if (auto* dr = dynamic_cast<DriveListBox*>(c))
                            dr->userSelect(a->number);
                    } else {
                        c->userMouseClick();
                    }
                    if (a->kind == Action::DblClick) {
                        if (auto* dl = dynamic_cast<DirListBox*>(c); dl && item)
                            dl->userOpen(a->number);
                        else
                            c->userDblClick();
                    }
                }
            }
            return Outcome::Done;
        }
        case Action::MenuPick: {
            Menu* entry = nullptr;
            // Searches loaded forms in the runtime's order, and the first match wins, so an entry
            // name shared by two forms resolves to the earlier one.
            for (Form* f : rt.forms)
                if (f->Loaded())
                    if ((entry = f->menu(a->arg))) break;
            if (!entry) return wait("no loaded form has the menu entry " + a->arg);
            Menu* top = entry;
            while (top->parentMenu()) top = top->parentMenu();
            Form& f = entry->parentForm();
            if (top->Visible()) {
                // A menu of the form's menu bar: reachable while the form can be used.
                bool ok = f.Visible() && f.Enabled() && !f.blocked();
                // Every level from the entry up to the menu bar must be both visible and enabled.
                for (Menu* m = entry; m && ok; m = m->parentMenu()) ok = m->Visible() && m->Enabled();
                if (!ok) return wait("menu entry " + a->arg + " cannot be reached");
                done();
                entry->userPick();
                return Outcome::Done;
            }
            // A pop-up menu: a person opens it the way the program offers, on the tray icon.
            if (!a->trayPressed) {
                if (TrayIcon* t = shownTray(); t && rt.modalStack.empty()) {
                    a->trayPressed = true;
                    t->userMouseDown(vbLeftButton);
                    t->userMouseUp(vbLeftButton);
                    return Outcome::Wait;
                }
            }
            return wait("no pop-up menu with " + a->arg + " was shown");
        }
        // Answer and ChooseFile are taken by openMsgBox and openFileDialog when a box opens; on
        // their own they can only wait.
        case Action::Answer:
            return wait("no message box to answer");
        case Action::ChooseFile:
            return wait("no file dialog to answer");
        case Action::WaitFile:
            // Checks the real file system on each try, so only an outside process or the program
            // itself can end the wait.
            if (!exists(a->arg)) return wait(a->arg + " did not appear");
            done();
            return Outcome::Done;
        case Action::WaitGone:
            if (exists(a->arg)) return wait(a->arg + " did not go");
            done();
            return Outcome::Done;
        case Action::SleepMs:
            // Waits until the desktop clock reaches startClock + number; idle moves the clock
            // toward that point.
            if (clock_ - a->startClock < a->number) return Outcome::Wait;
            done();
            return Outcome::Done;
        case Action::Close: {
            Form* f = rt.findForm(a->form);
            if (!f || !f->Visible()) return wait("form " + a->form + " is not shown");
            if (f->blocked()) return wait("form " + a->form + " is behind a modal form");
            done();
            // The action counts as done even when QueryUnload or Unload refuses the close.
            f->userClose(vbFormControlMenu);
            return Outcome::Done;
        }
        case Action::Resize: {
            Form* f = rt.findForm(a->form);
            if (!f || !f->Visible()) return wait("form " + a->form + " is not shown");
            // Only the two sizable border styles let a person drag the frame, so any other style
            // fails the run.
            if (f->BorderStyle() != vbSizable && f->BorderStyle() != vbSizableToolWindow)
                fail(*a, "form " + a->form + " cannot be resized");
            if (f->blocked()) return wait("form " + a->form + " is behind a modal form");
            done();
            f->userResize(a->width, a->height);
            return Outcome::Done;
        }
        case Action::Tray: {
            TrayIcon* t = shownTray();
            if (!t) return wait("no tray icon is shown");
            if (!rt.modalStack.empty()) return wait("a modal form is shown");
            done();
            // click is a down followed by an up of the same button.
            if (a->arg == "mousedown")
                t->userMouseDown(a->number);
            else if (a->arg == "mouseup")
                t->userMouseUp(a->number);
            else if (a->arg == "dblclick")
                t->userDblClick(a->number);
            else {
                t->userMouseDown(a->number);
                t->userMouseUp(a->number);
            }
            return Outcome::Done;
        }
    }
    return Outcome::Wait;
}

// ----------------------------------------------------------------------------- Backend

std::chrono::system_clock::time_point HeadlessDesktop::wallTime() {
    // The wall clock follows the desktop clock, so an instant-clock jump also moves wall time
    // forward.
    return wallStart_ + std::chrono::milliseconds(clock_);
}

void HeadlessDesktop::poll() {
    // One try per runtime poll. A Done action has already left the queue, so the next action gets
    // its first try on the next poll.
    if (script_.empty()) return;
    auto a = script_.front();
    start(*a);
    a->attempted = true;
    if (attempt(a) == Outcome::Done) return;
    if (timedOut(*a)) fail(*a, a->waitReason.empty() ? "timed out" : a->waitReason);
}

// untilMs is the desktop time at which the runtime next needs control; a negative value means
// nothing is scheduled.
void HeadlessDesktop::idle(std::int64_t untilMs) {
    std::shared_ptr<Action> head = script_.empty() ? nullptr : script_.front();
    // An action that arrived at the head since the last poll gets its try first.
    if (head && !head->attempted) return;
    // Only file waits depend on the outside world and therefore need real time to pass.
    bool realWait = head && (head->kind == Action::WaitFile || head->kind == Action::WaitGone);
    if (head) {
        start(*head);
        // With nothing scheduled and a head action that is neither a file wait nor a sleep,
        // nothing can ever change, so the run fails now instead of waiting out the limit.
        if (!realWait && head->kind != Action::SleepMs && untilMs < 0)
            fail(*head,
                 head->waitReason.empty() ? "nothing left that could make it possible" : head->waitReason);
    }
    std::int64_t target = untilMs;
    // A sleep wakes at its own deadline or at the next timer, whichever comes first. Example:
    // sleep 500 started at clock 1000 with a timer due at 1200 gives target 1200.
    if (head && head->kind == Action::SleepMs) {
        std::int64_t wake = head->startClock + head->number;
        target = target < 0 ? wake : std::min(target, wake);
    }
    // The instant clock jumps straight to the target; with no target it does not move. Example:
    // for an action started at 0 with a 5000 ms limit and a timer due at 9000, the clock stops at
    // 5000, and the next poll times the action out.
    if (options_.instantClock && !realWait) {
        if (target >= 0) {
            // An action waiting for the form must not wait past its limit just because the
            // clock jumps.
            if (head && head->kind != Action::SleepMs)
                target = std::min<std::int64_t>(target, head->startClock + head->limitMs);
            clock_ = std::max(clock_, target);
        }
        return;
    }
    // Unattended, nothing but a timer, a watched descriptor or the session's end can
    // change anything: the wait lasts until then. A script's actions are looked at again
    // now and then, a waited-for file often.
    if (!head) {
        // With no script, sleep until the next timer is due, or wait on the descriptors with no
        // limit when nothing is scheduled.
        realSleep(target < 0 ? -1 : std::max<std::int64_t>(0, target - clock_));
        return;
    }
    // With a script, sleep at most 100 ms so the head action is tried again; a file wait is
    // checked at least every 20 ms.
    std::int64_t wait = target < 0 ? 100 : std::max<std::int64_t>(0, target - clock_);
    if (realWait) wait = std::min<std::int64_t>(wait, 20);
    realSleep(std::min<std::int64_t>(wait, 100));
}

void HeadlessDesktop::realSleep(std::int64_t ms) {
    auto t0 = std::chrono::steady_clock::now();
    // The session's end and every watched descriptor end the wait.
    std::vector<pollfd> fds;
    // poll is used when descriptors are watched or the wait is unbounded, in which case -1 means
    // no timeout; otherwise usleep is used. Either way, the desktop clock then advances by the
    // real time spent.
    for (int fd : Runtime::get().waitDescriptors()) fds.push_back({fd, POLLIN, 0});
    if (!fds.empty() || ms < 0) {
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(ms, INT32_MAX)));
    } else if (ms > 0) {
        ::usleep(static_cast<useconds_t>(ms * 1000));
    }
    clock_ +=
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

void HeadlessDesktop::sleep(std::uint32_t ms) {
    // Moves only the desktop clock, without any real delay, whatever the clock mode.
    clock_ += ms;
}

void HeadlessDesktop::waitReal(std::uint32_t ms) {
    realSleep(ms);
}

void HeadlessDesktop::note(const std::string& line) {
    // Each line is kept in memory and, when a journal file is open, written and flushed at once,
    // so the line is in the file even if the process ends straight after.
    journal_.push_back(line);
    if (journalFile_) {
        std::fprintf(journalFile_, "%s\n", line.c_str());
        std::fflush(journalFile_);
    }
}

void HeadlessDesktop::formShown(Form& f) {
    note("show " + f.Name() + " " + quoted(f.Caption()) + (f.Modal() ? " modal" : ""));
}
void HeadlessDesktop::formHidden(Form& f) {
    note("hide " + f.Name());
}
void HeadlessDesktop::formUnloaded(Form& f) {
    note("unload " + f.Name());
}
void HeadlessDesktop::formChanged(Form& f, detail::FormProp what) {
    // Only Style changes of a loaded form are journalled, and they are logged as the TopMost
    // state.
    if (what == detail::FormProp::Style && f.Loaded())
        note("topmost " + f.Name() + (f.TopMost() ? " on" : " off"));
}
void HeadlessDesktop::formForeground(Form& f) {
    note("foreground " + f.Name());
}

void HeadlessDesktop::openMsgBox(const detail::MsgBoxRequest& request, detail::Pending& pending) {
    // Answered at once. An Answer action at the head supplies the button, or the close-box answer
    // from msgBoxCloseAnswer; otherwise the request's defaultAnswer stands, optionally echoed to
    // stderr. pending is complete before this returns, so the caller's wait ends at once.
    MessageBoxShown rec{request.title, request.prompt, request.buttons, request.defaultAnswer, false};
    bool closed = false;
    if (!script_.empty() && script_.front()->kind == Action::Answer) {
        auto a = script_.front();
        auto answers = msgBoxAnswers(request.buttons);
        // A button the box does not have fails the run; for example, answer yes on an okcancel
        // box.
        if (a->number != kClosedWithoutButton &&
            std::find(answers.begin(), answers.end(), a->number) == answers.end())
            fail(*a, std::string("the message box has no button ") + answerName(a->number));
        script_.pop_front();
        closed = a->number == kClosedWithoutButton;
        rec.answer = closed ? msgBoxCloseAnswer(request.buttons) : a->number;
        rec.scripted = true;
    } else if (options_.echoUnattended) {
        std::string text = request.prompt;
        // CR LF pairs become LF before the prompt is printed.
        for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
        std::fprintf(stderr, "%s: %s\n", request.title.c_str(), text.c_str());
    }
    msgBoxes_.push_back(rec);
    note("msgbox " + quoted(request.title) + " " + quoted(request.prompt) +
         " buttons=" + buttonsName(request.buttons) + " icon=" + iconName(request.buttons) +
         " default=" + answerName(request.defaultAnswer) + " -> " + answerName(rec.answer) +
         (closed         ? " (script, closed)"
          : rec.scripted ? " (script)"
                         : " (unattended)"));
    pending.answer = rec.answer;
    pending.done = true;
}

void HeadlessDesktop::openFileDialog(bool save, const FileDialog& dialog, detail::Pending& pending) {
    // A ChooseFile action at the head supplies the path; otherwise the result stays empty, which
    // means cancel. overwriteAsked records that a save dialog with OverwritePrompt would have
    // asked about an existing file, and the path is returned anyway.
    DialogShown rec{save, dialog, "", false, false};
    if (!script_.empty() && script_.front()->kind == Action::ChooseFile) {
        rec.result = script_.front()->arg;
        rec.scripted = true;
        script_.pop_front();
        rec.overwriteAsked = save && dialog.OverwritePrompt && !rec.result.empty() && exists(rec.result);
    }
    dialogs_.push_back(rec);
    note(std::string("dialog ") + (save ? "save" : "open") + " title=" + quoted(dialog.DialogTitle) +
         " filter=" + quoted(dialog.Filter) + " dir=" + quoted(dialog.InitDir) +
         " file=" + quoted(dialog.FileName) + " -> " +
         (rec.result.empty() ? std::string("cancel") : quoted(rec.result)) +
         (rec.scripted ? " (script)" : " (unattended)"));
    pending.path = rec.result;
    pending.done = true;
}

void HeadlessDesktop::openPopup(Form& form, Menu& menu, detail::Pending& pending) {
    PopupShown rec{form.Name(), menu.Name(), ""};
    // The head MenuPick is taken only if its entry lies inside this menu, is not the menu itself,
    // is enabled, is not a separator, and is visible at every level up to the pop-up. Otherwise
    // the action stays at the head and the pop-up closes with nothing chosen.
    if (!script_.empty() && script_.front()->kind == Action::MenuPick) {
        Menu* entry = menu.find(script_.front()->arg);
        bool ok = entry && entry != &menu && entry->Enabled() && !entry->isSeparator();
        for (Menu* m = entry; ok && m && m != &menu; m = m->parentMenu()) ok = m->Visible();
        if (ok) {
            auto a = script_.front();
            script_.pop_front();
            note("action line " + std::to_string(a->line) + ": " + a->text);
            rec.chosen = entry->Name();
            // Form::PopupMenu runs the chosen entry's Click after its wait ends.
            pending.chosen = entry;
        }
    }
    popups_.push_back(rec);
    note("popup " + form.Name() + "." + menu.Name() + " -> " + (rec.chosen.empty() ? "none" : rec.chosen));
    pending.done = true;
}

void HeadlessDesktop::setClipboardText(const std::string& text) {
    clipboard_ = text;
    note("clipboard " + quoted(text));
}

void HeadlessDesktop::sendKeys(const std::string& keys) {
    keys_.push_back(keys);
    note("keys " + quoted(keys));
}

bool HeadlessDesktop::trayAdd(TrayIcon& icon) {
    // Adding an icon that is already shown fails. Modify needs the icon to be shown, and remove
    // fails when it is not. Every call is journalled with its result.
    bool ok = trays_.count(&icon) == 0;
    if (ok) trays_[&icon] = {icon.Picture(), icon.ToolTip()};
    note(std::string("tray add ") + (ok ? "ok" : "failed") + " tip=" + quoted(icon.ToolTip()) +
         " picture=" + icon.Picture().describe());
    return ok;
}

bool HeadlessDesktop::trayModify(TrayIcon& icon) {
    bool ok = trays_.count(&icon) != 0;
    if (ok) trays_[&icon] = {icon.Picture(), icon.ToolTip()};
    note(std::string("tray modify ") + (ok ? "ok" : "failed") + " tip=" + quoted(icon.ToolTip()) +
         " picture=" + icon.Picture().describe());
    return ok;
}

bool HeadlessDesktop::trayRemove(TrayIcon& icon) {
    bool ok = trays_.erase(&icon) != 0;
    note(std::string("tray remove ") + (ok ? "ok" : "failed"));
    return ok;
}

std::optional<HeadlessDesktop::TrayState> HeadlessDesktop::trayState(const TrayIcon& icon) const {
    auto it = trays_.find(&icon);
    if (it == trays_.end()) return std::nullopt;
    return it->second;
}

// ------------------------------------------------------------------------ direct actions

bool HeadlessDesktop::guarded(const std::function<void()>& fn) {
    // Once the program has ended, every direct action is refused. runGuarded yields an exit code
    // when fn ended the program; that code is stored and journalled. The result is true whenever
    // fn ran, even if it ended the program.
    if (ended_) return false;
    if (auto code = runGuarded(fn)) {
        ended_ = code;
        note("end " + std::to_string(*code));
    }
    return true;
}

bool HeadlessDesktop::click(Control& c) {
    // Refused without raising anything when the control cannot be reached, just as a person could
    // not click it.
    if (ended_ || !c.reachable()) return false;
    return guarded([&] { c.userMouseClick(); });
}

bool HeadlessDesktop::click(const std::string& formDotControl) {
    // An unknown form or control, or a name without a dot, returns false.
    Control* c = control(formDotControl);
    return c && click(*c);
}

bool HeadlessDesktop::dblClick(Control& c) {
    if (ended_ || !c.reachable()) return false;
    // Raises the events of a plain click first, then DblClick, as the script's dblclick does for a
    // control without an entry number.
    return guarded([&] {
        c.userMouseClick();
        c.userDblClick();
    });
}

bool HeadlessDesktop::mouseDown(Control& c, int button, int shift) {
    if (ended_ || !c.reachable()) return false;
    return guarded([&] { c.userMouseDown(button, shift, c.Width() / 2, c.Height() / 2); });
}

bool HeadlessDesktop::keyboardSelect(Control& c) {
    if (ended_ || !c.reachable()) return false;
    // Selects as the keyboard would: focus, then Click, with no mouse events.
    return guarded([&] {
        c.SetFocus();
        c.userClick();
    });
}

bool HeadlessDesktop::keyDown(Control& c, int keyCode, int shift) {
    if (ended_ || !c.reachable() || !c.canFocus()) return false;
    return guarded([&] {
        c.SetFocus();
        c.userKeyDown(keyCode, shift);
    });
}

bool HeadlessDesktop::dropFiles(Control& c, const std::vector<std::string>& files, int shift) {
    if (ended_ || !c.reachable() || c.OLEDropMode() != vbOLEDropManual) return false;
    return guarded([&] { c.userDropFiles(files, shift, c.Width() / 2, c.Height() / 2); });
}

bool HeadlessDesktop::type(Control& c, const std::string& text) {
    if (ended_ || !c.reachable()) return false;
    if (auto* tb = dynamic_cast<TextBox*>(&c)) {
        if (tb->Locked()) return false;
        return guarded([&] {
            tb->SetFocus();
            tb->userType(text);
        });
    }
    if (auto* dir = dynamic_cast<DirListBox*>(&c)) {
        // For the list controls the result is that of setPath or setDrive, and it stays false when
        // the program had already ended.
        bool ok = false;
        guarded([&] { ok = dir->setPath(text); });
        return ok;
    }
    if (auto* drive = dynamic_cast<DriveListBox*>(&c)) {
        bool ok = false;
        guarded([&] { ok = drive->setDrive(text); });
        return ok;
    }
    return false;
}

bool HeadlessDesktop::selectItem(Control& c, int index) {
    if (ended_ || !c.reachable()) return false;
    if (auto* lb = dynamic_cast<ListBox*>(&c)) {
        // ListBox indexes outside 0 to ListCount - 1 are refused.
        if (index < 0 || index >= lb->ListCount()) return false;
        return guarded([&] { lb->userSelect(index); });
    }
    if (auto* dl = dynamic_cast<DirListBox*>(&c)) return guarded([&] { dl->userSelect(index); });
    if (auto* dr = dynamic_cast<DriveListBox*>(&c)) return guarded([&] { dr->userSelect(index); });
    return false;
}

bool HeadlessDesktop::close(Form& f, int reason) {
    // Returns whether the close request was delivered, not whether the form unloaded.
    if (ended_ || !f.Loaded() || f.blocked()) return false;
    return guarded([&] { f.userClose(reason); });
}

bool HeadlessDesktop::resize(Form& f, double width, double height) {
    if (ended_ || !f.Visible() || f.blocked()) return false;
    return guarded([&] { f.userResize(width, height); });
}

bool HeadlessDesktop::trayMouseDown(int button) {
    TrayIcon* t = shownTray();
    return t && guarded([&] { t->userMouseDown(button); });
}
bool HeadlessDesktop::trayMouseUp(int button) {
    TrayIcon* t = shownTray();
    return t && guarded([&] { t->userMouseUp(button); });
}
bool HeadlessDesktop::trayDblClick(int button) {
    TrayIcon* t = shownTray();
    return t && guarded([&] { t->userDblClick(button); });
}

void HeadlessDesktop::advance(std::int64_t ms) {
    // Steps the clock to each timer due within the span and runs events there, so timers fire in
    // order at their due times; then the clock settles at the target and events run once more.
    // Example: from 0, advance(1000) with a timer every 300 runs events at 0, 300, 600, 900 and
    // 1000.
    std::int64_t target = clock_ + ms;
    guarded([&] {
        auto& rt = Runtime::get();
        for (;;) {
            rt.doEvents();
            std::int64_t next = rt.nextTimerDue();
            if (next < 0 || next > target) break;
            clock_ = std::max(clock_, next);
        }
        clock_ = std::max(clock_, target);
        rt.doEvents();
    });
}

void HeadlessDesktop::doEvents() {
    guarded([] { Runtime::get().doEvents(); });
}

void HeadlessDesktop::endSession() {
    guarded([] { Runtime::get().endSession(); });
}

void HeadlessDesktop::rebuildNotificationArea() {
    // Forgets every added icon, so shownTray finds none until the program adds its icons again.
    trays_.clear();
    note("tray rebuilt");
}

void HeadlessDesktop::setScreen(int widthPx, int heightPx, int twipsPerPixel) {
    // The new values are only stored in options_; nothing that is already shown is moved.
    options_.screenWidthPx = widthPx;
    options_.screenHeightPx = heightPx;
    options_.twipsPerPixel = twipsPerPixel;
}

std::vector<Form*> HeadlessDesktop::visibleForms() const {
    std::vector<Form*> out;
    // Visible forms, in the runtime's order.
    for (Form* f : Runtime::get().forms)
        if (f->Visible()) out.push_back(f);
    return out;
}

Form* HeadlessDesktop::form(const std::string& name) const {
    return Runtime::get().findForm(name);
}

Control* HeadlessDesktop::control(const std::string& formDotControl) const {
    // Splits at the first dot; a string without a dot gives nullptr.
    auto dot = formDotControl.find('.');
    if (dot == std::string::npos) return nullptr;
    Form* f = form(formDotControl.substr(0, dot));
    return f ? f->control(formDotControl.substr(dot + 1)) : nullptr;
}

// A header line with the caption and the state, then one indented line for each control in
// creation order, with caption, value, text, list and path details for the kinds that have them,
// and the disabled and hidden flags.
std::string HeadlessDesktop::describe(const Form& f) {
    std::ostringstream out;
    out << f.Name() << " " << quoted(f.Caption())
        << (f.Visible()  ? " visible"
            : f.Loaded() ? " hidden"
                         : " unloaded")
        << "\n";
    for (Control* c : f.allControls()) {
        out << "  " << c->Name() << " " << kindName(c->kind());
        if (auto* l = dynamic_cast<Label*>(c)) out << " " << quoted(l->Caption());
        if (auto* b = dynamic_cast<CommandButton*>(c)) out << " " << quoted(b->Caption());
        if (auto* k = dynamic_cast<CheckBox*>(c))
            out << " " << quoted(k->Caption()) << " value=" << k->Value();
        if (auto* o = dynamic_cast<OptionButton*>(c))
            out << " " << quoted(o->Caption()) << " value=" << o->Value();
        if (auto* fr = dynamic_cast<Frame*>(c)) out << " " << quoted(fr->Caption());
        if (auto* t = dynamic_cast<TextBox*>(c)) out << " " << quoted(t->Text());
        if (auto* lb = dynamic_cast<ListBox*>(c))
            out << " count=" << lb->ListCount() << " index=" << lb->ListIndex();
        if (auto* d = dynamic_cast<DirListBox*>(c)) out << " " << quoted(d->Path());
        if (!c->Enabled()) out << " disabled";
        if (!c->Visible()) out << " hidden";
        out << "\n";
    }
    return out.str();
}

}  // namespace ui
