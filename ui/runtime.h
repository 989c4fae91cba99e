#pragma once
// The core of the forms runtime: the one event queue, the timers, the loops, the forms
// that exist, and the backend that shows them. Internal to ui/ and its backends.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {
class TrayIcon;
class DescriptorWatch;
}

namespace ui::detail {

class Runtime {
public:
    static Runtime& get();

    // The attached backend; without an Application, an unattended headless desktop.
    Backend& backend();
    bool attached() const { return static_cast<bool>(backend_); }
    void attach(std::shared_ptr<Backend> backend, std::string exeName, std::string commandLine);
    void detach();

    const std::string& exeName() const { return exeName_; }
    const std::string& commandLine() const { return commandLine_; }

    // Everything that exists, in creation order.
    std::vector<Form*> forms;
    std::vector<Timer*> timers;
    std::vector<TrayIcon*> trays;
    std::vector<DescriptorWatch*> descriptors;
    std::vector<Form*> modalStack;
    int openModalUi = 0;  // message boxes, dialogs and pop-ups that wait for the user
    // The window style the program was started with (Visual Basic's Shell styles); the
    // first form shown takes it, as Windows gives it to the first window.
    int startWindowStyle = 1;
    bool firstShowDone = false;

    // Queues a call for the next DoEvents (a person's action arriving). target lets the
    // queue drop calls for a form or control that goes away first.
    void post(const void* target, std::function<void()> fn);
    void forget(const void* target);
    bool queueEmpty() const { return queue_.empty(); }

    // DoEvents: input, queued calls (those present now), watched descriptors that are
    // readable, due timers, the session's end.
    void doEvents();
    void addDescriptor(DescriptorWatch* w);
    void removeDescriptor(DescriptorWatch* w);
    // The watched descriptors and the session-end descriptor: what a backend's wait
    // must wake on.
    std::vector<int> waitDescriptors() const;
    // Runs events until done() (true) or nothing is left to wait for (false).
    bool loop(const std::function<bool()>& done);
    bool somethingToWaitFor();
    bool waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs, std::uint32_t pollMs);

    std::int64_t now() { return backend().nowMs(); }
    std::uint64_t nextSeq() { return ++seq_; }
    // The earliest due time of a timer that can fire, -1 for none.
    std::int64_t nextTimerDue() const;
    bool anyTimerArmed() const;
    void fireDueTimers();

    // Ends the program: throws EndProgram.
    [[noreturn]] void end(int exitCode);
    // The session ends (SIGTERM, SIGHUP, logout): every form is unloaded with
    // vbAppWindows, then the program ends with 0.
    [[noreturn]] void endSession();
    // Set from a signal handler; the loops look at it.
    static void requestSessionEnd();
    static bool sessionEndRequested();
    // A descriptor that becomes readable when the session end is requested, so that
    // backends can wake from their waits (-1 when there is none).
    static int wakeFd();
    static void installSignalHandlers();
    static void restoreSignalHandlers();

    void log(const std::string& line);
    std::function<void(const std::string&)> logHook;

    // The active form (last shown or activated, visible).
    Form* activeForm() const;
    void setActiveForm(Form* f) { active_ = f; }

    // The form of that name: a visible one first, then a loaded one, then any.
    Form* findForm(const std::string& name) const;

private:
    struct Event {
        const void* target;
        std::function<void()> fn;
    };
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<Backend> fallback_;
    std::string exeName_ = "morvane";
    std::string commandLine_;
    std::deque<Event> queue_;
    std::uint64_t seq_ = 0;
    Form* active_ = nullptr;
};

// Notifies the backend, when one is attached and the element has a widget.
void notify(Control& c, Prop what);
void notify(Form& f, FormProp what);

// Text helpers shared by the core and the backends.
std::string lower(std::string s);
bool equalsNoCase(const std::string& a, const std::string& b);
// The caption without access-key marks: "&Save" -> "Save", "&&" -> "&".
std::string stripAccessKeys(const std::string& caption);

// Creates the unattended headless desktop (no script), used without an Application.
std::shared_ptr<Backend> makeUnattendedDesktop();

}  // namespace ui::detail
