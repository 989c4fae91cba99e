/*
 * Binds the process-wide Runtime to a window backend and provides the free functions programs
 * call, which forward to that Runtime or its backend. The argv constructor installs signal
 * handlers and chooses a Qt or headless backend from the environment. The constructor that takes a
 * desktop attaches a given or new headless desktop without touching signals. One Application must
 * be alive while the other functions run, because they reach the backend through Runtime::get();
 * its destructor detaches the Runtime.
 */
#include "ui/application.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"
#include "ui/form.h"
#include "ui/headless.h"
#include "ui/msgbox.h"
#include "ui/runtime.h"

// The Qt backend lives in its own library (morvane_ui_qt); when a program links it, this
// weak reference resolves to it, and the core itself never depends on Qt.
extern "C" ui::detail::Backend* morvane_ui_make_qt_backend(int* argc, char** argv, const char* exeName)
    __attribute__((weak));

namespace ui {

using detail::Runtime;

namespace {

// These are handed to the Qt backend by pointer, so they are kept as statics rather than locals;
// g_argv ends with a null entry like argv does.
int g_argc = 0;
std::vector<char*> g_argv;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

Application::Application(int argc, char** argv, std::string exeName) : exeName_(std::move(exeName)) {
    g_argc = argc;
    g_argv.assign(argv, argv + argc);
    g_argv.push_back(nullptr);
    // Command$ as the sender built it; the hand-over variables end here, so that no
    // program this one starts without StartProcess sees them.
    std::string commandLine = platform::commandLine(argc, argv);
    int startStyle = platform::startWindowStyle();
    unsetenv("MORVANE_CMDLINE");
    unsetenv("MORVANE_WINDOW_STYLE");
    // First, so that a backend can watch the descriptor the signal handler writes to.
    Runtime::installSignalHandlers();
    signals_ = true;

    // MORVANE_UI is lower-cased first. When it is empty, qt is chosen only if a display variable
    // is set and the Qt factory is linked. Any failure falls back to
    // HeadlessDesktop::fromEnvironment and logs the reason.
    std::string want = detail::lower(std::getenv("MORVANE_UI") ? std::getenv("MORVANE_UI") : "");
    bool display = envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
    if (want.empty()) want = display && morvane_ui_make_qt_backend ? "qt" : "headless";
    std::shared_ptr<detail::Backend> backend;
    std::string why;
    if (want == "qt") {
        if (!morvane_ui_make_qt_backend)
            why = "the Qt backend is not linked in";
        else if (!display && !envSet("QT_QPA_PLATFORM"))
            why = "there is no display";
        else
            backend.reset(morvane_ui_make_qt_backend(&g_argc, g_argv.data(), exeName_.c_str()));
        // Covers the factory returning null when neither earlier check gave a reason.
        if (!backend && why.empty()) why = "Qt could not start";
    } else if (want != "headless") {
        why = "MORVANE_UI=" + want + " is not a backend";
    }
    if (!backend) backend = HeadlessDesktop::fromEnvironment();
    Runtime::get().attach(backend, exeName_, commandLine);
    Runtime::get().startWindowStyle = startStyle;
    backend_ = backend;
    if (!why.empty()) Runtime::get().log("windows are headless: " + why);
}

Application::Application(std::string exeName, std::string commandLine,
                         std::shared_ptr<HeadlessDesktop> desktop)
    : exeName_(std::move(exeName)) {
    // Does not install signal handlers, and a null desktop gets a fresh HeadlessDesktop.
    backend_ = desktop ? std::shared_ptr<detail::Backend>(desktop) : std::make_shared<HeadlessDesktop>();
    Runtime::get().attach(backend_, exeName_, std::move(commandLine));
}

Application::~Application() {
    Runtime::get().detach();
    if (signals_) Runtime::restoreSignalHandlers();
}

std::string Application::backendName() const {
    return backend_ ? backend_->name() : "none";
}

// Returns 0 when the loop ends, the code passed to End, or 70 after logging any other
// std::exception. A headless backend checks its script before startup runs.
int Application::run(const std::function<void()>& startup) {
    auto& rt = Runtime::get();
    try {
        if (auto* desk = dynamic_cast<HeadlessDesktop*>(backend_.get())) desk->checkScript();
        if (startup) startup();
        rt.loop([] { return false; });
        return 0;
    } catch (const EndProgram& e) {
        return e.exitCode;
    } catch (const std::exception& e) {
        rt.log(std::string("unhandled error: ") + e.what());
        return 70;
    }
}

void End(int exitCode) {
    Runtime::get().end(exitCode);
}

// Returns the exit code when `fn` calls End; other exceptions pass through to the caller.
std::optional<int> runGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EndProgram& e) {
        return e.exitCode;
    }
    return std::nullopt;
}

void DoEvents() {
    Runtime::get().doEvents();
}

void Sleep(std::uint32_t milliseconds) {
    Runtime::get().backend().sleep(milliseconds);
}

bool waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs, std::uint32_t pollMs) {
    return Runtime::get().waitUntil(done, timeoutMs, pollMs);
}

namespace {
std::string& languageCode() {
    static std::string code;
    return code;
}
}  // namespace

void setLanguage(const std::string& isoCode) {
    // Setting the same code again is a no-op, and the backend is told only while a Runtime is
    // attached.
    if (languageCode() == isoCode) return;
    languageCode() = isoCode;
    if (detail::Runtime::get().attached()) detail::Runtime::get().backend().languageChanged();
}

const std::string& language() {
    return languageCode();
}

DescriptorWatch::DescriptorWatch(int fd, std::function<void()> onReady) : fd_(fd), onReady_(std::move(onReady)) {
    // A negative descriptor is never registered, and the destructor uses the same test so that it
    // only removes what was added.
    if (fd_ >= 0) detail::Runtime::get().addDescriptor(this);
}

DescriptorWatch::~DescriptorWatch() {
    if (fd_ >= 0) detail::Runtime::get().removeDescriptor(this);
}

void WaitReal(std::uint32_t milliseconds) {
    // The predicate is never true, so this always waits the full time; the poll interval equals
    // the timeout.
    Runtime::get().waitUntil([] { return false; }, milliseconds, milliseconds);
}

std::chrono::system_clock::time_point Now() {
    return Runtime::get().backend().wallTime();
}

// Measures from local midnight on the backend's clock, found by zeroing the hour, minute and
// second and converting back with mktime; at 13:05:30 this gives 47130 seconds.
double SecondsSinceMidnight() {
    auto now = Now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    auto midnight = std::chrono::system_clock::from_time_t(std::mktime(&local));
    return std::chrono::duration<double>(now - midnight).count();
}

const std::string& Command() {
    return Runtime::get().commandLine();
}

void SendKeys(const std::string& keys) {
    auto& rt = Runtime::get();
    // The focus moves are the runtime's own (the backend shows them); everything is
    // also handed to the backend, which records or types it.
    if (keys == "{TAB}" || keys == "+{TAB}") {
        // Tab moves forward and Shift+Tab moves backward through the tab order, wrapping around
        // and skipping controls that cannot take focus. With three controls and the last one
        // active, Tab goes to index 0. If the active control is not in the order, `at` stays -1.
        // An empty order leaves the loop without ever taking a modulo.
        if (Form* f = rt.activeForm()) {
            const auto& order = f->tabOrder();
            int n = static_cast<int>(order.size());
            int at = -1;
            for (int i = 0; i < n; ++i)
                if (order[i] == f->ActiveControl()) at = i;
            int step = keys == "{TAB}" ? 1 : -1;
            for (int k = 1; k <= n; ++k) {
                Control* c = order[((at + step * k) % n + n) % n];
                if (c->TabStop() && c->canFocus()) {
                    c->SetFocus();
                    break;
                }
            }
        }
    }
    rt.backend().sendKeys(keys);
}

namespace App {
std::string Path() {
    return platform::exeDir();
}
const std::string& EXEName() {
    return Runtime::get().exeName();
}
const std::string& Title() {
    return appTitle();
}
void setTitle(const std::string& title) {
    setAppTitle(title);
}
}  // namespace App

namespace Screen {
double Width() {
    auto& b = Runtime::get().backend();
    // Backend pixels times twips per pixel: 1920 px at 15 gives 28800 twips.
    return static_cast<double>(b.screenWidthPx()) * b.twipsPerPixel();
}
double Height() {
    auto& b = Runtime::get().backend();
    return static_cast<double>(b.screenHeightPx()) * b.twipsPerPixel();
}
int TwipsPerPixelX() {
    return Runtime::get().backend().twipsPerPixel();
}
int TwipsPerPixelY() {
    return Runtime::get().backend().twipsPerPixel();
}
}  // namespace Screen

namespace Clipboard {
std::string GetText() {
    return Runtime::get().backend().clipboardText();
}
void SetText(const std::string& text) {
    Runtime::get().backend().setClipboardText(text);
}
void Clear() {
    // Clearing stores an empty text; there is no separate empty state.
    Runtime::get().backend().setClipboardText("");
}
}  // namespace Clipboard

void setLogHook(std::function<void(const std::string&)> hook) {
    Runtime::get().logHook = std::move(hook);
}

}  // namespace ui
