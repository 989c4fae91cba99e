#pragma once
// The directory chooser: a drive list, a folder list that starts at the current
// directory, and OK, which confirms the selected folder as chosenDir.

#include "ui/forms.h"

namespace mSetup1 {

class Form3 : public ui::Form {
public:
    Form3();

    ui::DriveListBox Drive1{this, "Drive1", {120, 120, 3855, 315}};
    ui::DirListBox Dir1{this, "Dir1", {120, 600, 3855, 3015}};
    ui::CommandButton Command1{this, "Command1", {2880, 3840, 1095, 375}, "OK"};
};

}  // namespace mSetup1
