// mvmailer: opens a new mail with the given files attached in the user's mail program.
// Usage: mvmailer "<file>[;<file>...]" ["<message>"] ["<to>"] ["<cc>"] ["<bcc>"]

#include "mvmailer/form1.h"
#include "ui/application.h"
#include "ui/msgbox.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv, "mvmailer");
    ui::setAppTitle(Form1::kAppTitle);
    int exitCode = 0;
    int ended = app.run([&] { exitCode = Form1::Form_Load(ui::Command()); });
    return ended != 0 ? ended : exitCode;
}
