#pragma once
// The headless backend: no widgets, a virtual clock, and a desktop that a script or a test
// drives. It is what runs on a machine without a display (unattended: a message box goes
// to stderr as "title: text" and takes its default button, a dialog is cancelled, a
// program with nothing left to wait for ends) and what program tests run in-process:
//
//     testsupport::TempEnv env;
//     auto desk = std::make_shared<ui::HeadlessDesktop>();
//     ui::Application app("mvjoin", "", desk);
//     desk->queue("click Form1.Command1\n"
//                 "choose-file /tmp/a.pdf\n");
//     int code = app.run([&] { form.Show(); });
//     EXPECT_EQ(form.List1.List(0), "/tmp/a.pdf");
//
// The script language is the one of MORVANE_UI_SCRIPT files (docs/architecture/ui.md).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/form.h"
#include "ui/tray.h"

namespace ui {

class HeadlessDesktop : public detail::Backend {
public:
    struct Options {
        // true: idle time passes at once (tests). false: idle time passes in real time, so
        // a headless program with timers (the assistant on a print server) does not spin.
        bool instantClock = true;
        int screenWidthPx = 1024;
        int screenHeightPx = 768;
        int twipsPerPixel = 15;
        // Each action waits at most this long (real time or clock time, whichever ends
        // first) until it can be carried out.
        std::uint32_t actionTimeoutMs = 30000;
        // Unattended message boxes are written to stderr as "title: text".
        bool echoUnattended = true;
        // Every journal line is also appended to this file ("" for none).
        std::string journalFile;
    };

    HeadlessDesktop();
    explicit HeadlessDesktop(Options options);
    ~HeadlessDesktop() override;

    // The desktop of a program started without a display: MORVANE_UI_SCRIPT (a script
    // file), MORVANE_UI_CLOCK (instant or real; real by default), MORVANE_UI_JOURNAL.
    static std::shared_ptr<HeadlessDesktop> fromEnvironment();

    // ---- script: actions carried out by the program's own loop, in order
    // Appends actions, one per line; false (and the program ends with 3 when it runs) for
    // a line that cannot be understood.
    bool queue(const std::string& lines);
    void answer(int vbAnswer);                 // queues "answer ..."
    void closeMsgBox();                        // queues "close-msgbox"
    void chooseFile(const std::string& path);  // queues "choose-file PATH" ("" cancels)
    std::size_t actionsLeft() const { return script_.size(); }
    // Called by Application::run: reports a script that could not be read or parsed.
    void checkScript();

    // ---- direct actions: a person acts now. false when the control or form cannot be
    // reached (hidden, disabled, covered by a modal form) or the program has ended.
    bool click(Control& c);
    bool click(const std::string& formDotControl);
    bool dblClick(Control& c);
    bool mouseDown(Control& c, int button = vbLeftButton, int shift = 0);
    // The keyboard's click (space, an access key, an arrow in an option group): Click
    // without MouseDown.
    bool keyboardSelect(Control& c);
    bool type(Control& c, const std::string& text);
    // A key pressed on the control (it takes the focus first): KeyDown.
    bool keyDown(Control& c, int keyCode, int shift = 0);
    // Files dropped from the file manager onto a control whose OLEDropMode is manual.
    bool dropFiles(Control& c, const std::vector<std::string>& files, int shift = 0);
    bool selectItem(Control& c, int index);
    bool close(Form& f, int reason = vbFormControlMenu);
    bool resize(Form& f, double width, double height);
    bool trayMouseDown(int button = vbLeftButton);
    bool trayMouseUp(int button = vbLeftButton);
    bool trayDblClick(int button = vbLeftButton);
    // Lets ms pass on the virtual clock: timers fire in time order, script actions run.
    void advance(std::int64_t ms);
    void doEvents();
    // The session ends (as SIGTERM): every form is unloaded with vbAppWindows.
    void endSession();
    // The notification area is rebuilt: every icon is gone until the program adds it.
    void rebuildNotificationArea();

    // ---- what was shown
    std::optional<int> ended() const { return ended_; }
    const std::vector<std::string>& journal() const { return journal_; }
    struct MessageBoxShown {
        std::string title;
        std::string prompt;
        int buttons;
        int answer;
        bool scripted;
    };
    const std::vector<MessageBoxShown>& messageBoxes() const { return msgBoxes_; }
    struct DialogShown {
        bool save;
        FileDialog dialog;
        std::string result;  // "" cancelled
        bool scripted;
        bool overwriteAsked;  // save, OverwritePrompt, and the chosen file existed
    };
    const std::vector<DialogShown>& dialogs() const { return dialogs_; }
    struct PopupShown {
        std::string form;
        std::string menu;
        std::string chosen;  // "" dismissed
    };
    const std::vector<PopupShown>& popups() const { return popups_; }
    const std::vector<std::string>& sentKeys() const { return keys_; }
    const std::vector<std::string>& failures() const { return failures_; }
    std::vector<Form*> visibleForms() const;
    Form* form(const std::string& name) const;
    Control* control(const std::string& formDotControl) const;
    std::int64_t clockMs() const { return clock_; }
    std::string clipboard() const { return clipboard_; }
    struct TrayState {
        ui::Picture picture;
        std::string toolTip;
    };
    // What the notification area shows for the icon (nullopt: not shown).
    std::optional<TrayState> trayState(const TrayIcon& icon) const;
    // One line per control: name, kind, caption or text, value, enabled, visible.
    static std::string describe(const Form& f);

    void setScreen(int widthPx, int heightPx, int twipsPerPixel);

    // ---- Backend
    std::string name() const override { return "headless"; }
    bool interactive() const override { return false; }
    bool pendingInput() const override { return !script_.empty(); }
    bool timersKeepAlive() const override { return !options_.instantClock || !script_.empty(); }
    std::int64_t nowMs() override { return clock_; }
    std::chrono::system_clock::time_point wallTime() override;
    void poll() override;
    void idle(std::int64_t untilMs) override;
    void sleep(std::uint32_t ms) override;
    void waitReal(std::uint32_t ms) override;
    void formShown(Form& f) override;
    void formHidden(Form& f) override;
    void formUnloaded(Form& f) override;
    void formChanged(Form& f, detail::FormProp what) override;
    void controlChanged(Control&, Prop) override {}
    void formForeground(Form& f) override;
    void forgetAll() override {}
    void openMsgBox(const detail::MsgBoxRequest& request, detail::Pending& pending) override;
    void openFileDialog(bool save, const FileDialog& dialog, detail::Pending& pending) override;
    void openPopup(Form& form, Menu& menu, detail::Pending& pending) override;
    int screenWidthPx() override { return options_.screenWidthPx; }
    int screenHeightPx() override { return options_.screenHeightPx; }
    int twipsPerPixel() override { return options_.twipsPerPixel; }
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override;
    void sendKeys(const std::string& keys) override;
    bool trayAdd(TrayIcon& icon) override;
    bool trayModify(TrayIcon& icon) override;
    bool trayRemove(TrayIcon& icon) override;
    bool trayShown(const TrayIcon& icon) const override { return trays_.count(&icon) != 0; }
    void trayForget(TrayIcon& icon) override { trays_.erase(&icon); }

    struct Action;

private:
    enum class Outcome { Done, Wait };
    Outcome attempt(const std::shared_ptr<Action>& a);
    [[noreturn]] void fail(const Action& a, const std::string& reason);
    void start(Action& a);
    bool timedOut(const Action& a) const;
    void realSleep(std::int64_t ms);
    void note(const std::string& line);
    bool guarded(const std::function<void()>& fn);
    TrayIcon* shownTray() const;

    Options options_;
    std::int64_t clock_ = 0;
    std::chrono::system_clock::time_point wallStart_;
    std::deque<std::shared_ptr<Action>> script_;
    std::string scriptError_;
    std::optional<int> ended_;
    std::vector<std::string> journal_;
    std::vector<MessageBoxShown> msgBoxes_;
    std::vector<DialogShown> dialogs_;
    std::vector<PopupShown> popups_;
    std::vector<std::string> keys_;
    std::vector<std::string> failures_;
    std::string clipboard_;
    std::map<const TrayIcon*, TrayState> trays_;
    std::FILE* journalFile_ = nullptr;
};

}  // namespace ui
