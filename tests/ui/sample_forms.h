#pragma once
// Small forms for the runtime's tests: every kind of container and the events they raise,
// written down in one journal so a test reads the order of events.

#include <string>
#include <vector>

#include "ui/forms.h"

namespace uitest {

struct Events {
    std::vector<std::string> seen;
    void add(std::string s) { seen.push_back(std::move(s)); }
};

// Option buttons in three containers: a frame, a picture box and the form itself.
struct OptionsForm : ui::Form {
    Events& ev;
    ui::Frame Frame1{this, "Frame1", {120, 120, 2400, 1200}, "Quality"};
    ui::OptionButton Option1{&Frame1, "Option1", {120, 240, 2000, 255}, "&Small"};
    ui::OptionButton Option2{&Frame1, "Option2", {120, 600, 2000, 255}, "&High"};
    ui::PictureBox Picture1{this, "Picture1", {2640, 120, 2400, 1200}};
    ui::OptionButton Option3{&Picture1, "Option3", {120, 120, 2000, 255}, "300 dpi"};
    ui::OptionButton Option4{&Picture1, "Option4", {120, 480, 2000, 255}, "600 dpi"};
    ui::OptionButton Option5{this, "Option5", {120, 1440, 2000, 255}, "Acrobat 3"};
    ui::OptionButton Option6{this, "Option6", {120, 1800, 2000, 255}, "Acrobat 4"};
    ui::CheckBox Check1{this, "Check1", {2640, 1440, 2000, 255}, "Auto run"};
    ui::CheckBox Check2{this, "Check2", {2640, 1800, 2000, 255}, "View"};
    ui::CommandButton Command1{this, "Command1", {120, 2280, 1695, 375}, "Make &PDF"};
    ui::CheckBox Check3{this, "Check3", {120, 9000, 1935, 255}, "Below the client area"};

    explicit OptionsForm(Events& e) : Form("Form1"), ev(e) {
        setBorderStyle(ui::vbFixedSingle);
        setClientSize(5280, 2760);
        for (ui::OptionButton* o : {&Option1, &Option2, &Option3, &Option4, &Option5, &Option6}) {
            o->onClick = [this, o] { ev.add(o->Name() + ".Click"); };
            o->onMouseDown = [this, o](int b, int, double, double) {
                ev.add(o->Name() + ".MouseDown" + std::to_string(b));
            };
            o->onMouseUp = [this, o](int b, int, double, double) {
                ev.add(o->Name() + ".MouseUp" + std::to_string(b));
            };
        }
        for (ui::CheckBox* c : {&Check1, &Check2, &Check3})
            c->onClick = [this, c] { ev.add(c->Name() + ".Click=" + std::to_string(c->Value())); };
        Command1.onClick = [this] { ev.add("Command1.Click"); };
    }
};

}  // namespace uitest
