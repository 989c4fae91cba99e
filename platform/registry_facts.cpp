/*
 * Builds registry facts from the Unix environment: a Windows locale identifier from LC_ALL,
 * LC_MESSAGES or LANG, and the desktop folder from the XDG user-dirs file.
 * builtinRegistryFactProviders pairs each provider with the root and key it answers for. It lists
 * the two local providers next to providers declared in the included headers. Each provider
 * appends RegistryFact records to the vector it is handed.
 */
#include "registry_facts.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/ghostscript_facts.h"
#include "platform/system_facts.h"
#include "platform/mail_facts.h"

namespace platform {
namespace {

// An unset variable and an empty one both give "", so callers cannot tell them apart.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Primary language identifiers of the Windows locale table, by ISO 639 code.
struct LangRow {
    const char* iso;
    unsigned primary;
};
// Searched from start to end by localeIdFromEnvironment; several codes may share one identifier,
// as "nb", "no" and "nn" do.
constexpr LangRow kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27},
};

// Sublanguages where a country is not the language's first one.
struct SubRow {
    const char* locale;
    unsigned sub;
};
// Matched against the whole language_COUNTRY part; a locale not listed here keeps sublanguage 1.
constexpr SubRow kSublanguages[] = {
    {"de_CH", 2}, {"de_AT", 3}, {"de_LU", 4}, {"de_LI", 5}, {"en_GB", 2}, {"en_AU", 3}, {"en_CA", 4},
    {"en_NZ", 5}, {"en_IE", 6}, {"fr_BE", 2}, {"fr_CA", 3}, {"fr_CH", 4}, {"fr_LU", 5}, {"it_CH", 2},
    {"nl_BE", 2}, {"pt_BR", 1}, {"pt_PT", 2}, {"es_MX", 2}, {"sv_FI", 2},
};

void localeFacts(std::vector<RegistryFact>& out) {
    // The value is computed afresh from the environment each time the provider runs.
    out.push_back({HKEY_CURRENT_USER, "Control Panel\\International", "locale", localeIdFromEnvironment()});
}

void shellFolderFacts(std::vector<RegistryFact>& out) {
    out.push_back({HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                   "Desktop", desktopFolder()});
}

}  // namespace

// The first non-empty variable wins. Example: "de_CH.UTF-8" trims to "de_CH", language "de" gives
// primary 0x07, the de_CH row gives sub 2, and (2 << 10) | 0x07 = 0x807 prints as "00000807".
std::string localeIdFromEnvironment() {
    std::string loc = env("LC_ALL");
    if (loc.empty()) loc = env("LC_MESSAGES");
    if (loc.empty()) loc = env("LANG");
    // "de_CH.UTF-8@euro" -> "de_CH"
    loc = loc.substr(0, loc.find_first_of(".@"));
    std::string lang = loc.substr(0, loc.find('_'));
    // An unset, empty or unlisted locale keeps these: (1 << 10) | 0x09 = 0x409, printed
    // "00000409".
    unsigned primary = 0x09, sub = 1;
    for (auto& row : kLanguages)
        if (lang == row.iso) primary = row.primary;
    for (auto& row : kSublanguages)
        if (loc == row.locale) sub = row.sub;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", (sub << 10) | primary);
    return buf;
}

std::string desktopFolder() {
    std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    // A missing or unreadable file yields no lines, so the ~/Desktop fallback below is used.
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // Only a leading $HOME is expanded; any other variable stays as written, so such a value
        // is taken only if it still begins with '/'.
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        // Example: "$HOME/Desk/" with HOME=/home/a becomes "/home/a/Desk". A relative value is
        // skipped and the search goes on with the next line.
        if (!v.empty() && v[0] == '/') return v;
    }
    return home + "/Desktop";
}

// Each provider runs only for reads at or below the key it is paired with.
void builtinRegistryFactProviders(std::vector<ScopedFactProvider>& out) {
    out.push_back({HKEY_CURRENT_USER, "Control Panel\\International", localeFacts});
    out.push_back(
        {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", shellFolderFacts});
    out.push_back({HKEY_LOCAL_MACHINE, kGhostscriptProductKey, ghostscriptFacts});
    out.push_back({HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", windowsVersionFacts});
    out.push_back({HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", htmlHandlerFacts});
    out.push_back({HKEY_LOCAL_MACHINE, kMailClientsKey, mailFacts});
}

}  // namespace platform
