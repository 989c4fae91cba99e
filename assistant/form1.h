#pragma once
// The assistant's hidden main form: it is never shown, and carries the three timers, the
// notification-area icon with its pictures, and the pop-up menu `taskmenu`. Its load is
// the program's start-up.

#include <array>

#include "assistant/folder_watch.h"
#include "assistant/morvane_a1.h"
#include "ui/application.h"
#include "ui/forms.h"

namespace MorvaneA1 {

// The shell's mouse-event numbers, as the icon's messages carry them.
inline constexpr int kLeftButtonDown = 0x201;
inline constexpr int kLeftDoubleClick = 0x203;
inline constexpr int kRightButtonDown = 0x204;

class Form1 : public ui::Form, public TrayView {
public:
    Form1();
    ~Form1() override;

    // The icon's tip; "Morvane Assistent" in every language.
    ui::TextBox txtTooltip{this, "txtTooltip", {0, 0, 1695, 285}, "Morvane Assistent"};

    ui::Timer Timer1{this, "Timer1", 700, true};    // the watcher
    ui::Timer Timer2{this, "Timer2", 100, true};    // the job animation
    ui::Timer Timer3{this, "Timer3", 1700, false};  // the blinking of multi-document mode

    ui::Menu taskmenu{this, "taskmenu", "taskmenu"};
    ui::Menu mnMultiDocMode{&taskmenu, "mnMultiDocMode"};
    ui::Menu mnPdfJoin{&taskmenu, "mnPdfJoin"};
    ui::Menu mnSep2{&taskmenu, "mnSep2", "-"};
    ui::Menu mnhandbuch{&taskmenu, "mnhandbuch"};
    ui::Menu mnQuarn{&taskmenu, "mnQuarn"};
    ui::Menu mnSep3{&taskmenu, "mnSep3", "-"};
    ui::Menu mnMorvaneEinstellungen{&taskmenu, "mnMorvaneEinstellungen"};
    ui::Menu mnMvaSettings{&taskmenu, "mnMvaSettings"};
    ui::Menu mnSep{&taskmenu, "mnSep", "-"};
    ui::Menu mnEnd{&taskmenu, "mnEnd"};

    ui::TrayIcon tray;

    // The pictures: normal (Image1, and its copy Image4), the nine animation frames,
    // the two pictures of multi-document mode.
    ui::Picture Image1, Image4;
    std::array<ui::Picture, 9> Image2;
    std::array<ui::Picture, 2> Image3;

    // Fills the icon record with Image1 (which 1) or Image4, then modifies and adds.
    void SetTrayIcon(int which);
    void AnimateTrayIcon();
    void BlinkTrayIcon();
    // The menu captions from the message table (start-up step 7, and after a change of
    // language, with the multi-document caption while the mode is on).
    void SetMenuCaptions();
    // What a mouse event on the icon does.
    void TrayEvent(int event);
    // The manual in the current language: "morvane" + manualLetter + ".pdf".
    std::string ManualPath() const;

    // TrayView
    void startAnimation() override { Timer2.setEnabled(true); }
    void stopAnimation() override { Timer2.setEnabled(false); }
    void animate() override { AnimateTrayIcon(); }
    void startBlinking() override { Timer3.setEnabled(true); }
    void stopBlinking() override { Timer3.setEnabled(false); }
    void blink() override { BlinkTrayIcon(); }
    void showNormalIcon() override;
    void setTrayIcon(int which) override { SetTrayIcon(which); }
    void setMultiDocCaption(bool on) override;
    void currentDirChanged() override;

private:
    void Startup();
    void OpenSettings();
    void WatchTick();

    // A pass at once when a job file arrives between two ticks of Timer1: the event loop
    // wakes on the folder watch's descriptor.
    assistant::FolderWatch watch_;
    ui::DescriptorWatch watchWake_{watch_.fd(), [this] { WatchTick(); }};
};

// The running main form (nullptr while none exists).
Form1* mainForm();

}  // namespace MorvaneA1
