#pragma once
// The facts the platform supplies to the registry (see RegistryFact).

#include "registry.h"

#include <string>
#include <vector>

namespace platform {

// A provider and the key its facts lie in or below: it is asked only for reads there
// (some providers are not cheap: Ghostscript's starts gs once), or for everything when
// its key path is empty and its root 0.
struct ScopedFactProvider {
    std::uint32_t root = 0;
    std::string keyPath;
    RegistryFactProvider provider = nullptr;
};

// Adds the built-in providers in the order they are consulted.
void builtinRegistryFactProviders(std::vector<ScopedFactProvider>& out);

// The Windows locale identifier (eight hex digits, "00000407" for German) that
// matches the user's LC_ALL, LC_MESSAGES or LANG; "00000409" when none says more.
std::string localeIdFromEnvironment();

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop.
std::string desktopFolder();

// The installed Ghostscript, registered through our bridge (ghostscript_facts.h).
void ghostscriptFacts(std::vector<RegistryFact>& out);

}  // namespace platform
