#pragma once
// The open and save dialogs. The filter is written as Visual Basic's common dialog takes
// it: description and pattern pairs separated by "|" (a NUL character separates too),
// patterns within a pair separated by ";":
//
//     ui::FileDialog d;
//     d.Filter = "PDF Files (*.pdf)|*.pdf";
//     d.InitDir = lastDir;
//     d.FileName = "MultiLink.pdf";
//     std::string path = ui::ShowSaveDialog(d);   // "" when cancelled

#include <string>
#include <utility>
#include <vector>

namespace ui {

struct FileDialog {
    std::string DialogTitle;  // "" gives the desktop's own title
    std::string Filter;
    int FilterIndex = 1;  // 1 = the first pair
    std::string InitDir;
    std::string FileName;  // proposed name (save) or start name (open)
    // Appended (with a ".") to a chosen name without extension; "*.pdf", ".pdf" and
    // "pdf" all mean "pdf".
    std::string DefaultExt;
    // Save: ask before an existing file is chosen.
    bool OverwritePrompt = true;
};

// Shows the dialog and returns the chosen path, or "" when the user cancelled.
std::string ShowOpenDialog(const FileDialog& dialog);
std::string ShowSaveDialog(const FileDialog& dialog);

// The filter as (description, patterns) pairs; patterns split at ";", empty ones dropped.
std::vector<std::pair<std::string, std::vector<std::string>>> parseFilter(const std::string& filter);

// The name with the default extension added when it has none.
std::string withDefaultExt(const std::string& path, const std::string& defaultExt);

}  // namespace ui
