#pragma once
// Form1, the joiner's one window: the list of files to merge, top to bottom in merge
// order, and six small buttons beside it (add, up, remove, down, save, help).

#include <string>
#include <vector>

#include "ui/forms.h"

namespace mvjoin {

// Texts the joiner shows; fixed wording, the same in every language.
inline constexpr const char* kCaption = "Morvane PDF Join";
inline constexpr const char* kProgramName = "mvjoin";
inline constexpr const char* kNotFound = "Morvane.exe not found";
inline constexpr const char* kNotFoundTitle = "Morvane Linker";
inline constexpr const char* kProposedName = "MultiLink.pdf";
// The converter reads the output name up to its first double quote.
inline constexpr const char* kNoQuotes = "A file name with a double quote cannot be given to Morvane:";

// The help box's text: its lines joined by CR LF.
std::string HelpText();

class Form1 : public ui::Form {
public:
    ui::ListBox List1{this, "List1", {120, 120, 9855, 6495}};
    ui::CommandButton Command1{this, "Command1", {10080, 120, 375, 375}};
    ui::CommandButton Command2{this, "Command2", {10080, 2520, 375, 375}};
    ui::CommandButton Command5{this, "Command5", {10080, 3000, 375, 375}};
    ui::CommandButton Command3{this, "Command3", {10080, 3480, 375, 375}};
    ui::CommandButton Command4{this, "Command4", {10080, 5760, 375, 375}};
    ui::CommandButton Command6{this, "Command6", {10080, 6240, 375, 375}, "?"};

    Form1();

    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Add();       // Command1
    void MoveUp();    // Command2
    void MoveDown();  // Command3
    void Save();      // Command4
    void Remove();    // Command5
    void Help();      // Command6
    // Files dropped onto the list, in the order dropped; folders are left out.
    void AddDropped(const std::vector<std::string>& files);

private:
    void swapWith(int index, int other);
};

}  // namespace mvjoin
