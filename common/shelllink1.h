#pragma once
// Special folders and shortcuts. A shortcut is a freedesktop desktop entry: a name
// ending in ".lnk" is saved as ".desktop" instead.

#include <string>

namespace shelllink1 {

inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PROGRAMS = 2;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int CSIDL_COMMON_PROGRAMS = 23;

// The folder of a special folder number, "" for one that is not known here.
// The Programs folders are applications folders of the XDG data directories: the
// common one is the first of $XDG_DATA_DIRS (default /usr/local/share) for root, who
// installs for everyone, and $XDG_DATA_HOME (default ~/.local/share) for everyone
// else, who can only install for themselves (as with platform::programFilesDir()).
std::string SpecialFolderPath(int folderId);

// Writes a shortcut to target in linkFile, replacing one that is there. A program of
// the suite (by its Windows name) or another executable file is started with the
// arguments (a Windows argument text); any other file is opened with xdg-open. The
// description becomes the entry's comment, the working directory its Path; empty ones
// are left out. False when the file cannot be written.
bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& arguments,
                    const std::string& description, const std::string& workingDirectory);

// The file a shortcut name is saved as: ".lnk" (any letter case) becomes ".desktop".
std::string shortcutFileName(const std::string& linkFile);

}  // namespace shelllink1
