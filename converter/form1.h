#pragma once
// Form1, the options window: the converter's main window and start-up form. Its load
// handler is the program's start-up; its controls choose the PDF's quality, level and
// font resolution and a few switches; during the countdown and the Ghostscript run it
// shows a bar and the size of the growing PDF.

#include <memory>

#include "converter/morvane1.h"
#include "ui/forms.h"

namespace Morvane1 {

class Output1;

class Form1 : public ui::Form, public OptionsView {
public:
    Form1();
    ~Form1() override;

    ui::Label Label1{this, "Label1", {120, 120, 5895, 735}};
    ui::CommandButton Command4{this, "Command4", {6720, 0, 255, 255}, "?"};
    ui::Label Label2{this, "Label2", {6720, 240, 255, 255}, "\xC2\xA9"};
    ui::Frame Frame3{this, "Frame3", {120, 1080, 1695, 1215}};
    ui::OptionButton Option4{&Frame3, "Option4", {120, 360, 1455, 255}};
    ui::OptionButton Option5{&Frame3, "Option5", {120, 600, 1455, 255}};
    ui::OptionButton Option6{&Frame3, "Option6", {120, 840, 1455, 255}};
    ui::Frame Frame2{this, "Frame2", {1920, 1080, 1815, 1215}};
    ui::OptionButton Option7{&Frame2, "Option7", {120, 360, 1455, 255}};
    ui::OptionButton Option8{&Frame2, "Option8", {120, 600, 1455, 255}};
    ui::OptionButton Option9{&Frame2, "Option9", {120, 840, 1455, 255}};
    ui::CheckBox Check4{this, "Check4", {3840, 1140, 3015, 255}};
    ui::CheckBox Check1{this, "Check1", {3840, 1440, 3015, 255}};
    ui::CheckBox Check5{this, "Check5", {3840, 1740, 3015, 255}};
    ui::CheckBox Check2{this, "Check2", {3840, 2040, 3015, 255}};
    ui::Frame Frame4{this, "Frame4", {120, 2400, 6735, 735}};
    ui::OptionButton Option10{&Frame4, "Option10", {120, 360, 2055, 255}};
    ui::OptionButton Option11{&Frame4, "Option11", {2520, 360, 1935, 255}};
    ui::OptionButton Option12{&Frame4, "Option12", {4800, 360, 1815, 255}};
    ui::Label balken1{this, "balken1", {120, 3240, 6735, 375}};
    ui::Label balken2{this, "balken2", {165, 3315, 6630, 240}};
    ui::Label Label3{this, "Label3", {1080, 3330, 4815, 255}};
    ui::CommandButton Command2{this, "Command2", {120, 3720, 1695, 375}};
    ui::CommandButton Command3{this, "Command3", {2280, 3720, 2415, 375}};
    ui::CommandButton Command1{this, "Command1", {5160, 3720, 1695, 375}};
    // Lies below the client area: it only mirrors DelPs.
    ui::CheckBox Check3{this, "Check3", {120, 4800, 1935, 255}};

    // Every caption and tool tip from the message table.
    void SetCaptions();

    // The output window, once RunConversion has handed over to it.
    Output1* output() const { return output_.get(); }

    // OptionsView
    void tickCheck5() override;
    void showProgress() override;
    void hideProgress() override;
    int barWidth() override;
    void setBarWidth(int twips) override;
    void setProgressText(const std::string& text) override;
    void setLabel1(const std::string& text) override;
    void showOutputWindow() override;

private:
    void Form_Load();
    void Countdown();
    void ShowSettings();
    void qualityPressed(int which);

    std::unique_ptr<Output1> output_;
};

// Colours of the bar: light blue normally, light red while counting down.
inline constexpr ui::Color kBarBlue = ui::RGB(128, 128, 255);
inline constexpr ui::Color kBarRed = ui::RGB(255, 192, 192);

}  // namespace Morvane1
