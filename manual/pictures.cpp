// morvane-manual-pictures DIR: renders the windows that the manuals show and that a
// program cannot be brought to show by itself from the command line - the joiner with a
// list of files, the assistant's settings window with its warning dismissed - into DIR
// as PNG files. docs/manual/make-pictures.sh runs it offscreen in a private home.

#include <cstdio>
#include <filesystem>
#include <string>

#include "assistant/form2.h"
#include "assistant/morvane_a1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "mvjoin/form1.h"
#include "ui/application.h"

namespace fs = std::filesystem;

namespace {

const char* const kProgram = "manual";

// Shows the form, lets the caller fill it, and keeps the backend's picture of it under
// the given name. The picture is written when the form is hidden, so it shows the filling.
template <typename Fill>
bool take(ui::Form& form, const fs::path& snapshots, const fs::path& target, Fill fill) {
    const fs::path png = snapshots / (std::string(kProgram) + "-" + form.Name() + ".png");
    std::error_code ec;
    fs::remove(png, ec);
    form.Show();
    fill();
    ui::DoEvents();
    form.Hide();
    ui::DoEvents();
    fs::copy_file(png, target, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "morvane-manual-pictures: %s: %s\n", target.c_str(), ec.message().c_str());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    const char* snapshots = std::getenv("MORVANE_SNAPSHOT_DIR");
    if (argc != 2 || !snapshots || !*snapshots) {
        std::fprintf(stderr, "usage: MORVANE_SNAPSHOT_DIR=DIR morvane-manual-pictures OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    ui::Application app(qtArgc, qtArgv, kProgram);
    if (app.backendName() != "qt") {
        std::fprintf(
            stderr,
            "morvane-manual-pictures: needs the Qt backend (MORVANE_UI=qt, QT_QPA_PLATFORM=offscreen)\n");
        return 1;
    }
    bool ok = true;

    // The joiner's window a little smaller than its design size, so it fits the page.
    Registery1::WriteRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kPDFJoinSize, "4800#8400");
    {
        mvjoin::Form1 join;
        ok &= take(join, snapshots, out / "mvjoin.png", [&] {
            for (const char* f :
                 {"/home/anna/Documents/Invoice 2024-03.pdf", "/home/anna/Scans/Contract page 1.pdf",
                  "/home/anna/Scans/Contract page 2.pdf", "/home/anna/Desktop/Letter.ps"})
                join.List1.AddItem(f);
            join.List1.setListIndex(1);
        });
        ui::Unload(join);
    }

    // The assistant's settings with the folder rows open, in German and in English.
    MorvaneA1::state.workingDir = "/var/lib/morvane/jobs";
    for (auto [lang, name] : {std::pair{1, "settings-de.png"}, std::pair{2, "settings-en.png"}}) {
        Texte1::language = lang;
        Texte1::FillMessageTable();
        MorvaneA1::Form2 settings;
        ok &= take(settings, snapshots, out / name, [&] { settings.ShowPanel(false); });
        ui::Unload(settings);
    }
    return ok ? 0 : 1;
}
