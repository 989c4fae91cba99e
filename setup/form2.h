#pragma once
// form2, the important-steps window: the instructions for adding the printer "Morvane"
// by hand, read from the source folder, beside the system's printer settings.

#include <string>

#include "ui/forms.h"

namespace mSetup1 {

class form2 : public ui::Form {
public:
    form2();

    ui::TextBox Text1{this, "Text1", {120, 120, 5175, 6615}};

    // "DruckNT" or "Druck95" (by the Windows family), manualLetter, ".txt".
    static std::string InstructionFileName();
    // The text shown when the file is missing, empty or unreadable.
    static constexpr const char* kNoInstructions = "Error... Read Manual!";
};

}  // namespace mSetup1
