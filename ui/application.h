#pragma once
// The application object: what Visual Basic's App, Screen and global statements gave
// the programs. The forms runtime implements these for both backends.
//
// A program's main:
//
//     int main(int argc, char** argv) {
//         ui::Application app(argc, argv, "morvane");
//         return app.run([] { Morvane1::Main(); });   // e.g. shows Form1
//     }
//
// run() carries out the start-up, then runs the events until nothing is left to wait for
// (no visible form, no enabled timer, no tray icon) or the program calls ui::End(code).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class HeadlessDesktop;
namespace detail {
class Backend;
}

class Application {
public:
    // A program's own start: the backend follows MORVANE_UI (qt or headless; without it
    // Qt when DISPLAY or WAYLAND_DISPLAY is set and the Qt backend is linked in), the
    // headless backend reads MORVANE_UI_SCRIPT, and SIGTERM/SIGHUP end the session.
    Application(int argc, char** argv, std::string exeName);
    // In-process tests: the given headless desktop, the given raw command line.
    Application(std::string exeName, std::string commandLine, std::shared_ptr<HeadlessDesktop> desktop);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the start-up and then the events; returns the exit code: the code given to
    // End, 0 when the program ran out of things to wait for, 3 when a desktop script
    // failed, 70 when a handler threw an exception that nobody caught.
    int run(const std::function<void()>& startup);

    const std::string& exeName() const { return exeName_; }
    // "qt" or "headless".
    std::string backendName() const;

private:
    void attach(std::shared_ptr<detail::Backend> backend);
    std::string exeName_;
    std::shared_ptr<detail::Backend> backend_;
    bool signals_ = false;
};

// Ends the program with the exit code: unwinds to Application::run, which returns the
// code. Like Visual Basic's End, no Unload or QueryUnload runs. Never catch EndProgram
// (nor catch (...) without rethrowing) in program code.
struct EndProgram {
    int exitCode;
};
[[noreturn]] void End(int exitCode = 0);

// Runs fn; when it ends the program (End), returns the exit code instead of unwinding
// further. For tests and for callers that must survive a program's end.
std::optional<int> runGuarded(const std::function<void()>& fn);

// Lets pending window events, timers and scripted desktop actions run.
void DoEvents();

// Waits the given milliseconds. On the headless backend the virtual clock advances
// at once; the Qt backend keeps the window alive while it waits.
void Sleep(std::uint32_t milliseconds);

// Waits for something outside the program (a child process, a file appearing or going)
// in real time on every backend, running events meanwhile and without spinning. done is
// checked after every burst of events and at least every pollMs; returns true when done
// came true, false when timeoutMs ran out (kForever: no limit).
constexpr std::uint32_t kForever = 0xFFFFFFFFu;
bool waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs, std::uint32_t pollMs = 50);
// Real time passes, events run (waitUntil with nothing to wait for).
void WaitReal(std::uint32_t milliseconds);

// A descriptor the event loop waits on besides its timers and the desktop: while the
// watch exists, every wait (idle, waitUntil, WaitReal) ends as soon as fd becomes
// readable, and DoEvents calls onReady (when given) while fd is readable. For what
// already has a descriptor (an inotify watch, a child's pidfd), so that nothing polls on
// a timer. onReady must take what made fd readable, or the watch must go, else every
// wait ends at once. The descriptor stays the caller's.
class DescriptorWatch {
public:
    explicit DescriptorWatch(int fd, std::function<void()> onReady = {});
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    int fd() const { return fd_; }
    // Runs onReady (from DoEvents).
    void ready() const {
        if (onReady_) onReady_();
    }

private:
    int fd_;
    std::function<void()> onReady_;
};

// Seconds since midnight (Visual Basic's Timer function; the name Timer is the control
// class) and the date and time (Now), on the backend's clock: the virtual clock on the
// headless backend.
double SecondsSinceMidnight();
std::chrono::system_clock::time_point Now();

// The program's command line, raw, as Command$ gave it (see docs/architecture/ui.md for
// how it is passed between the suite's programs).
const std::string& Command();

// Keystrokes to the active window, in Visual Basic's SendKeys notation: "{TAB}" moves the
// focus on, "+{TAB}" back; "%{TAB}" (Alt+Tab) has no equivalent and is only recorded.
void SendKeys(const std::string& keys);

namespace App {
std::string Path();            // the folder of the program file
const std::string& EXEName();  // the program's name, as given to Application
const std::string& Title();    // the same as appTitle() of msgbox.h
void setTitle(const std::string& title);
}  // namespace App

namespace Screen {
double Width();  // in twips
double Height();
int TwipsPerPixelX();  // 15 at 96 dpi, 12 at 120 dpi
int TwipsPerPixelY();
}  // namespace Screen

namespace Clipboard {
std::string GetText();
void SetText(const std::string& text);
void Clear();
}  // namespace Clipboard

// The program's language as an ISO 639 code ("de", "en", "it", "nl"): the texts the
// toolkit itself shows (the buttons of a message box, the file dialogs) follow it where
// the system has the toolkit's translations. Kept for a backend attached later.
void setLanguage(const std::string& isoCode);
const std::string& language();

// Where the runtime reports what a program may want in its debug log (no notification
// area on this desktop, a desktop script that failed ...). Without a hook the lines go to
// stderr, prefixed with the program's name.
void setLogHook(std::function<void(const std::string&)> hook);

}  // namespace ui
