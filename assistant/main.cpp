// morvanea: the assistant. It takes no command line; the hidden main form's load is the
// program's start-up, and its timers and tray icon keep it running.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assistant/form1.h"
#include "assistant/morvane_a1.h"
#include "ui/application.h"
#include "ui/msgbox.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv, "morvanea");
    // The desktop script and journal are this program's: the converters it starts must
    // not play them again.
    unsetenv("MORVANE_UI_SCRIPT");
    unsetenv("MORVANE_UI_JOURNAL");
    ui::setAppTitle("MorvaneA");
    // What the runtime has to say (a desktop without a notification area, a desktop
    // script that failed) goes to stderr and into the debug log.
    ui::setLogHook([](const std::string& line) {
        std::fprintf(stderr, "morvanea: %s\n", line.c_str());
        MorvaneA1::Log("0151 " + line);
    });
    int code;
    {
        MorvaneA1::Form1 form;
        code = app.run([&] { ui::Load(form); });
    }
    MorvaneA1::resetState();
    return code;
}
