// morvane: the converter. The options window's load is the program's start-up.

#include "converter/form1.h"
#include "converter/morvane1.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv, "morvane");
    ui::setAppTitle("Morvane");
    Morvane1::state.commandLine = ui::Command();
    Morvane1::Form1 form;
    // Its load shows it (start-up step 11); a run that ends in the output window has
    // hidden it again by then.
    return app.run([&] { ui::Load(form); });
}
