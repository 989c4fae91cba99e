#pragma once
// The assistant's settings window ("Configuration"): the working and output folders for
// this user or for all users, the author name for the converter's PostScript files,
// debug mode, automatic converting and the language. The folder and user rows lie under
// a warning panel until the user says the manual was read. Every change is stored at
// once, button by button. Created afresh for each opening and shown modally.

#include "ui/forms.h"

namespace MorvaneA1 {

class Form1;

class Form2 : public ui::Form {
public:
    explicit Form2(Form1* owner = nullptr);

    // Member order is creation order: the panel Frame1 comes after the rows it covers,
    // so that it lies on top of them.
    ui::Label Label1{this, "Label1", {120, 240, 7095, 255}};
    ui::TextBox Text1{this, "Text1", {120, 480, 7095, 375}};
    ui::CommandButton Command2{this, "Command2", {120, 960, 1815, 375}};
    ui::CommandButton Command1{this, "Command1", {2040, 960, 3015, 375}};
    ui::CommandButton Command6{this, "Command6", {5400, 960, 1815, 375}};
    ui::Line Line1{this, "Line1", 120, 1560, 7320, 1560};
    ui::Label Label2{this, "Label2", {120, 1680, 7095, 255}};
    ui::TextBox Text2{this, "Text2", {120, 1920, 7095, 375}};
    ui::CommandButton Command4{this, "Command4", {120, 2400, 1815, 375}};
    ui::CommandButton Command3{this, "Command3", {2040, 2400, 3015, 375}};
    ui::CommandButton Command7{this, "Command7", {5400, 2400, 1815, 375}};
    ui::Label Label6{this, "Label6", {120, 2880, 7095, 255}};
    ui::TextBox Text3{this, "Text3", {120, 3120, 7095, 375}};
    ui::CommandButton Command11{this, "Command11", {5400, 3600, 1815, 375}};
    ui::Line Line2{this, "Line2", 120, 4200, 7320, 4200};
    ui::PictureBox Picture1{this, "Picture1", {2640, 4320, 480, 480}};
    ui::PictureBox Picture3{this, "Picture3", {3240, 4320, 480, 480}};
    ui::PictureBox Picture4{this, "Picture4", {3840, 4320, 480, 480}};
    ui::PictureBox Picture5{this, "Picture5", {4440, 4320, 480, 480}};
    ui::Label Label3{this, "Label3", {240, 5040, 2175, 255}};
    ui::CheckBox Check1{this, "Check1", {240, 5280, 2175, 255}};
    ui::Label Label5{this, "Label5", {2640, 5040, 2655, 255}};
    ui::CheckBox Check2{this, "Check2", {2640, 5280, 2655, 255}};
    ui::CommandButton Command5{this, "Command5", {5400, 5640, 1815, 375}};

    ui::Frame Frame1{this, "Frame1", {120, 120, 7215, 3975}};
    ui::Label Label4{&Frame1, "Label4", {840, 840, 6255, 1215}};
    ui::Line Line3{&Frame1, "Line3", 360, 960, 360, 1440};
    ui::Line Line4{&Frame1, "Line4", 360, 1635, 375, 1695};
    ui::CommandButton Command8{&Frame1, "Command8", {2040, 2640, 1575, 615}, "OK"};
    ui::CommandButton Command9{&Frame1, "Command9", {3840, 2640, 2175, 615}};

    // The output folder as the window shows it; the watcher computes its own.
    std::string shownOutputDir;

    // Loading steps 1 to 7; run at load and again after a change of language.
    void LoadSettings();
    // The rights test before a change for all users: false (after message 104) when the
    // local machine's settings cannot be written.
    bool RightsTest();
    // The confirmation before a change: true for OK.
    bool Confirm(const std::string& storedValue, const std::string& newValue);
    // A click on a language flag.
    void ChooseLanguage(int language);

    // The warning panel shown (covering the folder and user rows) or dismissed.
    void ShowPanel(bool shown);

private:
    Form1* owner_;
};

}  // namespace MorvaneA1
