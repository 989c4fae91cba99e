#pragma once
// What an installation means to a Linux desktop besides the registry: the association of
// PostScript files with the converter (a desktop entry, the default in mimeapps.list,
// and a shared-mime-info package that makes *.prn PostScript), the assistant's XDG
// autostart entry, and the CUPS backend in the print server's backend folder.
//
// Installing as root writes the system's places (the first folder of $XDG_DATA_DIRS,
// default /usr/local/share, and of $XDG_CONFIG_DIRS, default /etc/xdg) and so reaches
// every user; anybody else writes their own ($XDG_DATA_HOME, $XDG_CONFIG_HOME).

#include <string>
#include <vector>

namespace DesktopIntegration {

// The places of the scope (for all users or for this user).
std::string DataDir(bool forAllUsers);    // .../share
std::string ConfigDir(bool forAllUsers);  // /etc/xdg or ~/.config

// The converter's desktop entry: ApplicationsDir/morvane.desktop.
inline constexpr const char* kConverterEntry = "morvane.desktop";
// The assistant's autostart entry: ConfigDir/autostart/morvanea.desktop.
inline constexpr const char* kAutostartEntry = "morvanea.desktop";
// The package that adds the *.prn pattern: DataDir/mime/packages/morvane-prn.xml.
inline constexpr const char* kMimePackage = "morvane-prn.xml";
inline constexpr const char* kPostScriptType = "application/postscript";

std::string ConverterEntryPath(bool forAllUsers);
std::string AutostartEntryPath(bool forAllUsers);
std::string MimePackagePath(bool forAllUsers);
std::string MimeAppsListPath(bool forAllUsers);
// The desktop's cache of the applications' types (update-desktop-database).
std::string MimeInfoCachePath(bool forAllUsers);
// The icon theme the program icon goes into: DataDir/icons/hicolor.
std::string IconThemeDir(bool forAllUsers);

// .ps and .prn open with the converter: its desktop entry (hidden from menus), the entry
// put first in the default and added lists of application/postscript in mimeapps.list
// (what was there before stays after it), the *.prn package, and the MIME database
// updated with update-mime-database when it is installed. False when a file could not be
// written.
bool RegisterAssociation(const std::string& converterProgram, bool forAllUsers);
// Takes all of that back: the entry, our name from the lists (an empty list goes), the
// package, and the MIME database is updated again; the desktop database (mimeinfo.cache)
// is rebuilt, or our name taken out of it where update-desktop-database is missing.
void UnregisterAssociation(bool forAllUsers);
// Only section headers, comments and blank lines: a list file with nothing left in it.
bool HoldsOnlyEmptySections(const std::string& text);

// The program icon: "<size>/apps/morvane.png" and "scalable/apps/morvane.svg" of a hicolor
// folder (relative paths, sorted).
std::vector<std::string> IconFiles(const std::string& themeDir);
// Copies the icons of the source theme folder into IconThemeDir and refreshes the theme's
// cache (gtk-update-icon-cache, when installed; it makes none where the folder is no
// theme). The files placed.
std::vector<std::string> InstallIcons(const std::string& sourceThemeDir, bool forAllUsers);
void RemoveIcons(bool forAllUsers);

// The assistant starts at every logon: an XDG autostart entry running the program.
bool RegisterAutostart(const std::string& assistantProgram, const std::string& name, bool forAllUsers);
void UnregisterAutostart(bool forAllUsers);

// mimeapps.list: puts the entry first in the key's list of the section, keeping the
// others and every other line; and the reverse. Text in, text out.
std::string AddToMimeList(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& entry);
std::string RemoveFromMimeList(const std::string& text, const std::string& section, const std::string& key,
                               const std::string& entry);

// A desktop entry's Exec argument, quoted by the Desktop Entry rules when it needs it.
std::string ExecArgument(const std::string& arg);

// The backend folder of the CUPS server: $MORVANE_CUPS_SERVERBIN/backend when set
// (a private server's ServerBin), else the first of /usr/lib/cups/backend and
// /usr/libexec/cups/backend that exists.
std::string CupsBackendDir();
// Puts the backend program there as "morvane", mode 0700, so that CUPS runs it as root.
// Written beside its place and renamed onto it. False when that was not possible.
bool InstallCupsBackend(const std::string& backendProgram);
void RemoveCupsBackend();

// Writes a file whole through a temporary file and a rename, with the mode.
bool WriteFileReplacing(const std::string& path, const std::string& text, unsigned mode);

}  // namespace DesktopIntegration
