#pragma once
// The mail program as Windows and the mail programs' installers would have
// registered it: the default mail program in HKLM "Software\Clients\Mail" and
// Mozilla's start command in HKLM "SOFTWARE\Clients\Mail\Mozilla\shell\open\command".
//
// Here Thunderbird takes Mozilla's place (it reads the same -compose command line):
// its command is supplied when a thunderbird program is on PATH, and "Mozilla" is the
// default mail program only when, in addition, the desktop's handler of mailto:
// addresses is a Thunderbird desktop file. Otherwise nothing is supplied, and the
// launcher hands mails to the desktop through xdg-email.

#include <string>
#include <vector>

#include "registry.h"

namespace platform {

inline constexpr const char* kMailClientsKey = "Software\\Clients\\Mail";
inline constexpr const char* kMozillaCommandKey = "SOFTWARE\\Clients\\Mail\\Mozilla\\shell\\open\\command";

// The desktop file id ("thunderbird.desktop") that handles the MIME type, "" when
// none: [Default Applications] of the mimeapps.list files in the order of the
// freedesktop association rules (desktop-specific lists first in every folder; the
// first listed id whose desktop file is installed), then defaults.list and
// mimeinfo.cache of the application folders. Read from the files; nothing is run.
std::string defaultApplicationFor(const std::string& mimeType);

// True for a desktop id of Thunderbird (or its Debian rebuild Icedove), in any
// packaging: thunderbird.desktop, org.mozilla.Thunderbird.desktop, ...
bool isThunderbirdDesktopId(const std::string& desktopId);

// The thunderbird program in the first absolute PATH folder that has one; "".
std::string thunderbirdProgram();

// The provider for the two values above (registered with the built-in ones).
// The answer is kept while the variables that decide it stay the same, since
// every registry access consults it.
void mailFacts(std::vector<RegistryFact>& out);

}  // namespace platform
