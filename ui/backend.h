#pragma once
// The interface between the forms runtime's core and a backend (Qt widgets, or the
// headless desktop). Not for programs.
//
// The core owns all state and runs all program code: forms, controls, the event queue,
// the timers and the loops. A backend shows that state and turns a person's actions into
// calls posted to the core's queue (Runtime::post); it never calls program code from
// inside its own toolkit's callbacks, so End() and exceptions unwind only through the
// core's frames.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls.h"
#include "ui/dialogs.h"

namespace ui {
class Form;
class TrayIcon;
}  // namespace ui

namespace ui::detail {

enum class FormProp { Caption, Geometry, Icon, Enabled, WindowState, Style, Colors, Pointer, Focus };

// A message box, dialog or pop-up menu that waits for the user. The backend sets done
// (and the answer) when the user has decided; the core runs events until then. When the
// wait is given up (the program ends meanwhile) the core calls abandon.
struct Pending {
    bool done = false;
    int answer = 0;          // message box: vbOK ...
    std::string path;        // dialog: the chosen path, "" for cancel
    Menu* chosen = nullptr;  // pop-up: the entry picked
    std::function<void()> abandon;
};

struct MsgBoxRequest {
    std::string prompt;
    std::string title;
    int buttons = 0;
    // The answer of the default button (what Enter or an unattended desktop gives).
    int defaultAnswer = 1;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;

    // A person can act on visible forms and tray icons (so they keep the program alive).
    virtual bool interactive() const = 0;
    // Input that will come without a person: desktop script actions left (headless).
    virtual bool pendingInput() const { return false; }
    // Enabled timers keep the program's loop going. An instant-clock test desktop says no
    // once its script is done, so a program with timers cannot run its clock away.
    virtual bool timersKeepAlive() const { return true; }

    // The clock: milliseconds since the backend started, and the wall time it stands for.
    virtual std::int64_t nowMs() = 0;
    virtual std::chrono::system_clock::time_point wallTime() = 0;

    // Handles what arrived (posts to the core's queue); does not wait.
    virtual void poll() = 0;
    // Nothing to do: waits until the clock reaches untilMs (-1: no timer due) or input
    // arrives. May report that the wait can never end (headless script failure).
    virtual void idle(std::int64_t untilMs) = 0;
    // Windows' Sleep: the program does nothing for ms.
    virtual void sleep(std::uint32_t ms) = 0;
    // The set of watched descriptors changed (Runtime::waitDescriptors()).
    virtual void descriptorsChanged() {}
    // The program's language changed (ui::language()).
    virtual void languageChanged() {}
    // Real time passes, at most ms; returns early when input arrives.
    virtual void waitReal(std::uint32_t ms) = 0;

    // Forms and controls.
    virtual void formShown(Form& f) = 0;
    virtual void formHidden(Form& f) = 0;
    virtual void formUnloaded(Form& f) = 0;
    virtual void formChanged(Form& f, FormProp what) = 0;
    virtual void controlChanged(Control& c, Prop what) = 0;
    virtual void formForeground(Form& f) { (void)f; }
    // Drops every widget (the application is going away).
    virtual void forgetAll() = 0;

    // Things that wait for the user.
    virtual void openMsgBox(const MsgBoxRequest& request, Pending& pending) = 0;
    virtual void openFileDialog(bool save, const FileDialog& dialog, Pending& pending) = 0;
    virtual void openPopup(Form& form, Menu& menu, Pending& pending) = 0;

    // The screen in pixels and its twips per pixel.
    virtual int screenWidthPx() = 0;
    virtual int screenHeightPx() = 0;
    virtual int twipsPerPixel() = 0;

    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void sendKeys(const std::string& keys) = 0;

    virtual bool trayAdd(TrayIcon& icon) = 0;
    virtual bool trayModify(TrayIcon& icon) = 0;
    virtual bool trayRemove(TrayIcon& icon) = 0;
    virtual bool trayShown(const TrayIcon& icon) const = 0;
    virtual void trayForget(TrayIcon& icon) { (void)icon; }
};

}  // namespace ui::detail
