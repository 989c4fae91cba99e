// morvane-setup and morvane-uninstall: "setup" (with the switches /S and /D=<folder>)
// installs, any other command line removes the suite (setup_command.h). The main window's
// load is the program's start-up.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.h"
#include "setup/form1.h"
#include "setup/setup_command.h"
#include "ui/application.h"
#include "ui/msgbox.h"

int main(int argc, char** argv) {
    std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "morvane-setup";
    // Silent: no window even where there is a display. Only Setup's own desktop is
    // headless; the programs it starts choose theirs as always.
    const bool silent = mSetup1::ParseSetupCommand(platform::commandLine(argc, argv)).silent;
    // Read before the desktop takes the script for itself.
    const char* script = std::getenv("MORVANE_UI_SCRIPT");
    const bool scripted = script && *script;
    std::optional<std::string> uiChoice;
    if (const char* v = std::getenv("MORVANE_UI")) uiChoice = v;
    if (silent) ::setenv("MORVANE_UI", "headless", 1);
    ui::Application app(argc, argv, name);
    if (silent) {
        if (uiChoice)
            ::setenv("MORVANE_UI", uiChoice->c_str(), 1);
        else
            ::unsetenv("MORVANE_UI");
    }
    mSetup1::state.noDisplay = app.backendName() == "headless" && !scripted;
    ui::setAppTitle("Morvane Setup");
    mSetup1::Form1 form;
    return app.run([&] { ui::Load(form); });
}
