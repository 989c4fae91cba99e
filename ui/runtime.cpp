/*
 * The process-wide forms runtime. One Runtime singleton holds the lists of forms, timers, trays
 * and watched descriptors, a FIFO queue of posted calls, and the backend. doEvents makes one pass:
 * backend input, a pending session end, readable descriptors, the calls queued so far, then due
 * timers. loop and waitUntil repeat that pass and sleep in the backend between passes. SIGTERM and
 * SIGHUP only set a flag and write a byte to a self-pipe; the next doEvents then unloads every
 * form and throws EndProgram.
 */
#include "ui/runtime.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/tray.h"

namespace ui::detail {

namespace {

// Written by the signal handler, so it is a volatile sig_atomic_t.
volatile std::sig_atomic_t g_sessionEnd = 0;
// A self-pipe: [0] is the read end that wakeFd returns, and [1] is the write end the handler
// writes to. Both stay -1 until installSignalHandlers succeeds.
int g_pipe[2] = {-1, -1};
struct sigaction g_oldTerm, g_oldHup;
bool g_installed = false;

// Does only a flag store and a one-byte write. The write end is non-blocking, so a full pipe loses
// the byte rather than blocking, and the flag still holds.
void onSignal(int) {
    g_sessionEnd = 1;
    if (g_pipe[1] >= 0) {
        char c = 1;
        ssize_t n = ::write(g_pipe[1], &c, 1);
        (void)n;
    }
}

}  // namespace

Runtime& Runtime::get() {
    static Runtime rt;
    return rt;
}

Backend& Runtime::backend() {
    if (backend_) return *backend_;
    // The headless fallback is created on first use without an attached backend and kept until
    // attach discards it.
    if (!fallback_) fallback_ = makeUnattendedDesktop();
    return *fallback_;
}

void Runtime::attach(std::shared_ptr<Backend> backend, std::string exeName, std::string commandLine) {
    // attach clears the queue, modal state, active form, pending session end and start style. The
    // lists of forms, timers and trays are kept.
    if (fallback_) {
        fallback_->forgetAll();
        fallback_.reset();
    }
    backend_ = std::move(backend);
    exeName_ = std::move(exeName);
    commandLine_ = std::move(commandLine);
    queue_.clear();
    modalStack.clear();
    openModalUi = 0;
    active_ = nullptr;
    g_sessionEnd = 0;
    startWindowStyle = 1;
    firstShowDone = false;
}

void Runtime::detach() {
    // Forms are discarded and trays forgotten before the backend's forgetAll. Peers are cleared
    // last, so a Control's notify stops reaching the backend.
    for (Form* f : forms) f->discard();
    for (TrayIcon* t : trays) {
        if (backend_) backend_->trayForget(*t);
        t->setPeer(nullptr);
    }
    if (backend_) backend_->forgetAll();
    for (Form* f : forms) {
        f->setPeer(nullptr);
        for (Control* c : f->allControls()) c->setPeer(nullptr);
    }
    backend_.reset();
    queue_.clear();
    modalStack.clear();
    openModalUi = 0;
    active_ = nullptr;
    logHook = nullptr;
}

void Runtime::post(const void* target, std::function<void()> fn) {
    queue_.push_back({target, std::move(fn)});
}

void Runtime::forget(const void* target) {
    // Compares addresses only and drops every queued call for that target.
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(), [&](const Event& e) { return e.target == target; }),
        queue_.end());
}

void Runtime::addDescriptor(DescriptorWatch* w) {
    descriptors.push_back(w);
    backend().descriptorsChanged();
}

void Runtime::removeDescriptor(DescriptorWatch* w) {
    descriptors.erase(std::remove(descriptors.begin(), descriptors.end(), w), descriptors.end());
    // Removal informs only an attached backend, so it never creates the fallback, whereas
    // addDescriptor may.
    if (attached()) backend().descriptorsChanged();
}

std::vector<int> Runtime::waitDescriptors() const {
    std::vector<int> fds;
    if (wakeFd() >= 0) fds.push_back(wakeFd());
    for (DescriptorWatch* w : descriptors) fds.push_back(w->fd());
    return fds;
}

void Runtime::doEvents() {
    Backend& b = backend();
    b.poll();
    // endSession throws, so nothing after it in this pass runs.
    if (sessionEndRequested()) endSession();
    if (!descriptors.empty()) {
        std::vector<pollfd> ready;
        for (DescriptorWatch* w : descriptors) ready.push_back({w->fd(), POLLIN, 0});
        // ready is built in the order of descriptors, so ready[i] matches copy[i]. A timeout of 0
        // makes this a check, not a wait.
        if (::poll(ready.data(), ready.size(), 0) > 0) {
            std::vector<DescriptorWatch*> copy = descriptors;
            for (std::size_t i = 0; i < copy.size(); ++i) {
                // A handler before this one may have removed it.
                if (!ready[i].revents ||
                    std::find(descriptors.begin(), descriptors.end(), copy[i]) == descriptors.end())
                    continue;
                copy[i]->ready();
            }
        }
    }
    // Only what was queued before this call runs now, so a handler that queues more
    // cannot keep one DoEvents busy forever.
    for (std::size_t n = queue_.size(); n > 0 && !queue_.empty(); --n) {
        // Each call is taken off the queue before it runs, so it may post or forget freely. With
        // three queued, if the first posts two more, only the three run; the emptiness test covers
        // calls that a handler removed with forget.
        Event e = std::move(queue_.front());
        queue_.pop_front();
        if (e.fn) e.fn();
    }
    fireDueTimers();
}

bool Runtime::somethingToWaitFor() {
    // Queued calls and open modal UI count regardless of the backend, and armed timers count only
    // if the backend lets them keep the program alive. A non-interactive backend with no pending
    // input ends here even with visible forms.
    if (!queue_.empty() || openModalUi > 0) return true;
    Backend& b = backend();
    if (anyTimerArmed() && b.timersKeepAlive()) return true;
    if (b.pendingInput()) return true;
    if (!b.interactive()) return false;
    for (Form* f : forms)
        if (f->Visible()) return true;
    for (TrayIcon* t : trays)
        if (t->shown()) return true;
    return false;
}

bool Runtime::loop(const std::function<bool()>& done) {
    // A condition already met returns before any event is processed.
    if (done()) return true;
    for (;;) {
        doEvents();
        if (done()) return true;
        if (!queue_.empty()) continue;
        if (!somethingToWaitFor()) return false;
        backend().idle(nextTimerDue());
    }
}

bool Runtime::waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs, std::uint32_t pollMs) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    if (pollMs == 0) pollMs = 1;
    for (;;) {
        doEvents();
        if (done()) return true;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        // The deadline is checked after done(), so a condition met at the deadline still counts as
        // true.
        if (timeoutMs != kForever && elapsed >= static_cast<std::int64_t>(timeoutMs)) return false;
        if (!queue_.empty()) continue;
        // The wait is the smallest of pollMs, the time left and the time to the next timer. For
        // example, pollMs 50, 20 ms left and a timer due in 5 gives 5.
        std::int64_t wait = pollMs;
        if (timeoutMs != kForever) wait = std::min<std::int64_t>(wait, timeoutMs - elapsed);
        std::int64_t due = nextTimerDue();
        if (due >= 0) wait = std::min<std::int64_t>(wait, std::max<std::int64_t>(0, due - now()));
        backend().waitReal(static_cast<std::uint32_t>(std::max<std::int64_t>(wait, 0)));
    }
}

std::int64_t Runtime::nextTimerDue() const {
    std::int64_t best = -1;
    for (Timer* t : timers) {
        // A timer whose handler is running is skipped, so a loop nested inside that handler does
        // not wait for it.
        if (!t->armed() || t->running_) continue;
        if (best < 0 || t->due_ < best) best = t->due_;
    }
    return best;
}

bool Runtime::anyTimerArmed() const {
    for (Timer* t : timers)
        if (t->armed()) return true;
    return false;
}

void Runtime::fireDueTimers() {
    std::int64_t t0 = now();
    std::vector<Timer*> due;
    for (Timer* t : timers)
        if (t->armed() && !t->running_ && t->due_ <= t0) due.push_back(t);
    // Ties on due time are ordered by seq_.
    std::sort(due.begin(), due.end(),
              [](Timer* a, Timer* b) { return a->due_ != b->due_ ? a->due_ < b->due_ : a->seq_ < b->seq_; });
    for (Timer* t : due) {
        // A handler before this one may have stopped, changed or destroyed it.
        if (std::find(timers.begin(), timers.end(), t) == timers.end()) continue;
        // An earlier handler may have re-armed this timer or moved its due time past t0.
        if (!t->armed() || t->running_ || t->due_ > t0) continue;
        // Missed periods are not made up: Windows delivers one tick, then counts afresh.
        t->due_ += t->interval_;
        // For example, with interval 100, due 1000 and now 1350, 1100 is still past, so due
        // becomes 1450: one tick, not three.
        if (t->due_ <= now()) t->due_ = now() + t->interval_;
        if (!t->onTimer) continue;
        // running_ blocks re-entry from a nested DoEvents. Reset clears it on every exit,
        // including EndProgram, but only while the timer still exists.
        t->running_ = true;
        struct Reset {
            Timer* t;
            ~Reset() {
                auto& v = Runtime::get().timers;
                if (std::find(v.begin(), v.end(), t) != v.end()) t->running_ = false;
            }
        } reset{t};
        // The copy keeps the callable alive even if the handler replaces onTimer or destroys the
        // timer.
        auto handler = t->onTimer;
        handler();
    }
}

void Runtime::end(int exitCode) {
    throw EndProgram{exitCode};
}

void Runtime::endSession() {
    // The flag is cleared first so that a DoEvents nested inside an unload does not start a second
    // session end.
    g_sessionEnd = 0;
    log("the session ends: unloading all forms");
    std::vector<Form*> copy = forms;
    for (Form* f : copy) {
        if (std::find(forms.begin(), forms.end(), f) == forms.end()) continue;
        if (f->Loaded()) f->unload(vbAppWindows, true);
    }
    for (TrayIcon* t : std::vector<TrayIcon*>(trays))
        if (t->shown()) t->remove();
    end(0);
}

void Runtime::requestSessionEnd() {
    // Takes the same path as a signal: the flag plus a byte in the pipe.
    onSignal(0);
}
bool Runtime::sessionEndRequested() {
    return g_sessionEnd != 0;
}
int Runtime::wakeFd() {
    return g_pipe[0];
}

void Runtime::installSignalHandlers() {
    if (g_installed) return;
    // The pipe is created once. Its non-blocking ends keep the handler's write and the drain's
    // read from blocking. If pipe() fails, wakeFd stays -1 and only the flag works.
    if (g_pipe[0] < 0 && ::pipe(g_pipe) == 0) {
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &g_oldTerm);
    sigaction(SIGHUP, &sa, &g_oldHup);
    g_installed = true;
}

void Runtime::restoreSignalHandlers() {
    if (!g_installed) return;
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGHUP, &g_oldHup, nullptr);
    g_installed = false;
    // Drain what a signal left in the pipe.
    char buf[64];
    // Reads until the pipe is empty, so a byte left by an old signal does not wake a later wait.
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

void Runtime::log(const std::string& line) {
    if (logHook) {
        logHook(line);
        return;
    }
    // Without a hook, the line goes to stderr with the executable name as its prefix.
    std::fprintf(stderr, "%s: %s\n", exeName_.c_str(), line.c_str());
}

Form* Runtime::activeForm() const {
    // The top modal form comes first, then the remembered active form if it is visible, then the
    // most recently created visible form.
    if (!modalStack.empty()) return modalStack.back();
    if (active_ && active_->Visible()) return active_;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->Visible()) return *it;
    return nullptr;
}

Form* Runtime::findForm(const std::string& name) const {
    // Matching ignores case. If no form matches, the result is nullptr.
    Form* loaded = nullptr;
    Form* any = nullptr;
    for (Form* f : forms) {
        if (!equalsNoCase(f->Name(), name)) continue;
        if (f->Visible()) return f;
        if (f->Loaded() && !loaded) loaded = f;
        if (!any) any = f;
    }
    return loaded ? loaded : any;
}

void notify(Control& c, Prop what) {
    if (c.peer()) Runtime::get().backend().controlChanged(c, what);
}

void notify(Form& f, FormProp what) {
    // Unlike the Control overload, this calls backend() without a peer check, so it may create the
    // fallback.
    Runtime::get().backend().formChanged(f, what);
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

std::string stripAccessKeys(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A lone & is dropped, including a trailing one: "Save && &Exit&" becomes "Save & Exit".
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

}  // namespace ui::detail
