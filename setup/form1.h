#pragma once
// Setup's main window with its three views (start, special settings, progress), its
// start-up, the folder checks behind the Setup button, and the removal of the suite.

#include <memory>
#include <string>

#include "setup/m_setup1.h"
#include "ui/forms.h"

namespace mSetup1 {

class Form3;

class Form1 : public ui::Form, public SetupView {
public:
    Form1();
    ~Form1() override;

    // The special settings view: on the form, covered by Frame1 until Command8.
    ui::Label Label2{this, "Label2", {120, 960, 8175, 375}};
    ui::TextBox Text2{this, "Text2", {120, 1200, 8175, 405}};
    ui::CommandButton Command6{this, "Command6", {4680, 1680, 1695, 375}};
    ui::CommandButton Command4{this, "Command4", {6480, 1680, 1815, 375}};
    ui::CommandButton Command2{this, "Command2", {4200, 3360, 1935, 375}};
    ui::CommandButton Command1{this, "Command1", {6360, 3360, 1935, 375}};
    // Install folder and working folder: never visible, no control changes them.
    ui::TextBox Text0{this, "Text0", {120, 4080, 3975, 285}};
    ui::TextBox Text1{this, "Text1", {4200, 4080, 3975, 285}};

    // The progress view.
    ui::Frame Frame2{this, "Frame2", {0, 0, 6390, 3540}};
    ui::Shape Shape1{&Frame2, "Shape1", {480, 1320, 5040, 345}};
    ui::Shape Shape2{&Frame2, "Shape2", {525, 1365, 4935, 255}};
    ui::CommandButton Command9{&Frame2, "Command9", {3720, 2160, 1935, 375}};

    // The start view, on top of the special settings.
    ui::Frame Frame1{this, "Frame1", {0, 0, 8700, 5000}};
    ui::PictureBox Picture1{&Frame1, "Picture1", {120, 240, 480, 480}};
    ui::PictureBox Picture3{&Frame1, "Picture3", {720, 240, 480, 480}};
    ui::PictureBox Picture4{&Frame1, "Picture4", {1320, 240, 480, 480}};
    ui::PictureBox Picture5{&Frame1, "Picture5", {1920, 240, 480, 480}};
    ui::PictureBox Picture2{&Frame1, "Picture2", {720, 960, 1200, 1185}};
    ui::Label Label4{&Frame1, "Label4", {3600, 840, 3975, 495}};
    ui::CommandButton Command7{&Frame1, "Command7", {3600, 1440, 1935, 375}};
    ui::CommandButton Command8{&Frame1, "Command8", {3600, 1920, 1935, 375}};

    // The start-up (the load handler).
    void FormLoad();
    void ShowTexts();
    void ShowProgressView();
    void SetProgress(int percent) override;
    // A click on a flag: 1 German .. 4 Dutch.
    void FlagClicked(int language);
    void ShowSpecialSettings();  // Command8
    void BrowseOutputFolder();   // Command4
    void StartSetup();           // Command7 and Picture2
    void SetupClicked();         // Command1
    // The removal; Setup ends when it returns.
    void Uninstall();

    // The directory chooser, made at its first use and kept.
    Form3& form3();

private:
    void centre();
    std::unique_ptr<Form3> form3_;
};

}  // namespace mSetup1
