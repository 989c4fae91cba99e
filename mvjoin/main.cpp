// mvjoin: the joiner. It reads no command line; its window is the program.

#include "mvjoin/form1.h"
#include "ui/application.h"
#include "ui/msgbox.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv, "mvjoin");
    ui::setAppTitle(mvjoin::kProgramName);
    mvjoin::Form1 form;
    return app.run([&] { form.Show(); });
}
