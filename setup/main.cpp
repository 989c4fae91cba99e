// morvane-setup and morvane-uninstall: "setup" as the only argument installs, any other
// command line removes the suite. The main window's load is the program's start-up.

#include <filesystem>

#include "setup/form1.h"
#include "ui/application.h"
#include "ui/msgbox.h"

int main(int argc, char** argv) {
    std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "morvane-setup";
    ui::Application app(argc, argv, name);
    ui::setAppTitle("Morvane Setup");
    mSetup1::Form1 form;
    return app.run([&] { ui::Load(form); });
}
