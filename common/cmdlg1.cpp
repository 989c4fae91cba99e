/*
 * Builds one file dialog for both the open and the save case from a filter, a start folder and a
 * proposed name, and returns the chosen path cut at its first NUL character. Only the save case
 * passes a default extension and a proposed name; the open case passes empty ones.
 */
#include "common/cmdlg1.h"

#include <algorithm>

#include "ui/dialogs.h"

namespace CMDLG1 {

namespace {

// OverwritePrompt is set for the open dialog as well as the save dialog.
std::string show(bool save, const std::string& filter, const std::string& defaultExtension,
                 const std::string& startFolder, const std::string& proposedName) {
    ui::FileDialog d;
    d.DialogTitle = save ? "Speichern" : "Öffnen";
    d.Filter = DialogFilter(filter);
    d.InitDir = startFolder;
    d.FileName = proposedName;
    d.DefaultExt = defaultExtension;
    d.OverwritePrompt = true;
    std::string path = save ? ui::ShowSaveDialog(d) : ui::ShowOpenDialog(d);
    // The dialog's buffer ends at its first NUL character.
    return path.substr(0, path.find('\0'));
}

}  // namespace

// "PDF|*.pdf" becomes "PDF", NUL, "*.pdf", NUL; an empty text gives a single NUL.
std::string DialogFilter(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '|', '\0');
    return out + std::string(1, '\0');
}

std::string OpenFileDialog(const std::string& filter, const std::string& startFolder) {
    return show(false, filter, "", startFolder, "");
}

std::string SaveFileDialog(const std::string& filter, const std::string& defaultExtension,
                           const std::string& startFolder, const std::string& proposedName) {
    return show(true, filter, defaultExtension, startFolder, proposedName);
}

}  // namespace CMDLG1
