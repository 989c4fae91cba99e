#pragma once
// The open and save dialogs of the converter and the joiner, on the forms runtime's
// dialogs: the filter as "description|pattern" pairs, a start folder, a proposed name;
// the chosen path or "" when the user cancelled. Both ask before an existing file is
// chosen.

#include <string>

namespace CMDLG1 {

// Each "|" becomes a NUL character, and one NUL character ends the text.
std::string DialogFilter(const std::string& text);

// Title "Öffnen"; the chosen path, or "".
std::string OpenFileDialog(const std::string& filter, const std::string& startFolder);

// Title "Speichern"; the chosen path, or "".
std::string SaveFileDialog(const std::string& filter, const std::string& defaultExtension,
                           const std::string& startFolder, const std::string& proposedName);

}  // namespace CMDLG1
