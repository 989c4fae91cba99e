#pragma once
// Output1, the output window: after a successful conversion it names the new PDF and
// offers to mail it, file it away, open it, or end.

#include <string>

#include "ui/forms.h"

namespace Morvane1 {

class Output1 : public ui::Form {
public:
    Output1();

    ui::Label Label2{this, "Label2", {240, 120, 7095, 375}};
    ui::Label Label1{this, "Label1", {240, 480, 6015, 375}};
    ui::CommandButton cmdEmail{this, "cmdEmail", {240, 1080, 1575, 1215}, "PDF per &Email"};
    ui::CommandButton cmdSave{this, "cmdSave", {2040, 1080, 1575, 1215}, "PDF &ablegen"};
    ui::CommandButton cmdDesktop{this,
                                 "cmdDesktop",
                                 {3840, 1080, 1575, 1215},
                                 "PDF &\xC3\xB6"
                                 "ffnen"};
    ui::CommandButton Command1{this, "Command1", {5640, 1080, 1575, 1215}, "&Ende"};

private:
    void Form_Load();
    void mail();
    void fileAway();
};

// Moves a file, also to another file system (copy, then remove the original). On
// failure the file stays where it was and the reason is returned; "" on success.
std::string MoveFile(const std::string& from, const std::string& to);

// The four button pictures: mail, folder, document, exit.
ui::Picture MailPicture();
ui::Picture FolderPicture();
ui::Picture DocumentPicture();
ui::Picture ExitPicture();

}  // namespace Morvane1
