#pragma once
// Registry facts about the system that Windows itself would have written.

#include <vector>

#include "platform/registry.h"

namespace platform {

// HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" CurrentBuildNumber: the build
// of the version record (os_version.h), on the NT family only, as on Windows.
void windowsVersionFacts(std::vector<RegistryFact>& out);

// HKCR "htmlfile\shell\open\command": the command that opens an HTML file here,
// the desktop's opener (xdg-open), with "%1" for the file.
void htmlHandlerFacts(std::vector<RegistryFact>& out);

// The command line of that fact.
inline constexpr const char* kHtmlOpenCommand = "\"/usr/bin/xdg-open\" \"%1\"";

}  // namespace platform
