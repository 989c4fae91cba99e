#pragma once
// MakePort1: how to add the printer's port by hand, with the port's name on the
// clipboard to paste; and the port monitor's own dialog in which the name is typed.

#include <string>

#include "ui/forms.h"

namespace mSetup1 {

class MakePort1 : public ui::Form {
public:
    // portName goes to the clipboard when the user starts adding the port.
    explicit MakePort1(std::string portName);

    ui::Label Label1{this, "Label1", {240, 120, 7695, 495}};
    ui::CommandButton Command1{this, "Command1", {240, 840, 1575, 375}};
    ui::Image Image1{this, "Image1", {3600, 840, 4905, 1395}};
    ui::Line Line1{this, "Line1", 3780, 2700, 4740, 1980};
    ui::Line Line2{this, "Line2", 4800, 1920, 4560, 1920};
    ui::Line Line3{this, "Line3", 4800, 1920, 4800, 2160};
    ui::Label Label2{this, "Label2", {240, 1440, 2655, 1215}};
    ui::CommandButton Command2{this, "Command2", {240, 2640, 1575, 375}};
    ui::CommandButton Command3{this, "Command3", {6360, 2640, 2055, 375}};

    // Command1: the port name on the clipboard, then the monitor's dialog ("Local Port",
    // then "Lokaler Anschluß"); message 115 when neither could add the port.
    void AddPortByHand();

private:
    std::string portName_;
};

// The dialog of the "Local Port" monitor: a caption, a prompt, one text field, OK and
// Cancel. It is the platform's dialog, not the suite's, so its texts are fixed.
class PortNameDialog : public ui::Form {
public:
    PortNameDialog();

    ui::Label Label1{this, "Label1", {120, 120, 3615, 255}, "Enter a port name:"};
    ui::TextBox Text1{this, "Text1", {120, 480, 3615, 315}};
    ui::CommandButton Command1{this, "Command1", {1440, 960, 1095, 375}, "OK"};
    ui::CommandButton Command2{this, "Command2", {2640, 960, 1095, 375}, "Cancel"};

    bool confirmed = false;
};

// Registers PortNameDialog as the port monitor's dialog of the spooler layer.
void RegisterPortNameDialog();

}  // namespace mSetup1
