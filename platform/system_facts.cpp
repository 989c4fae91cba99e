/*
 * Appends registry facts to the caller's list: the NT build number from the version record, and
 * the command that opens HTML files.
 */
#include "platform/system_facts.h"

#include <string>

#include "platform/os_version.h"

namespace platform {

void windowsVersionFacts(std::vector<RegistryFact>& out) {
    OsVersionInfo v;
    // When the version query fails or the platform is not NT, nothing is added.
    if (!GetVersionEx(v) || v.platformId != VER_PLATFORM_WIN32_NT) return;
    out.push_back({HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                   "CurrentBuildNumber", std::to_string(v.buildNumber)});
}

void htmlHandlerFacts(std::vector<RegistryFact>& out) {
    out.push_back({HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", kHtmlOpenCommand});
}

}  // namespace platform
