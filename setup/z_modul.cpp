/*
 * Looks for a Ghostscript console program through the registry, trying AFPL first and GNU as the
 * fallback, and judges paths found by other means. It also runs an installer until it ends while
 * keeping window events going, and picks the installer shipped beside Setup. The registry's
 * not-found marker separates a missing key (the marker) from an incomplete entry (""). Both path
 * checks reject a bridge whose gs is missing, through the platform's test.
 */
#include "setup/z_modul.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "platform/ghostscript_facts.h"
#include "platform/process.h"
#include "ui/application.h"

namespace ZModul {

namespace fs = std::filesystem;

namespace {

const std::string kNotFound = Registery1::kKeyNotFound;

// The last name of a subkey list in which every name is followed by CR.
std::string lastSubkey(const std::string& list) {
    // Drops the trailing CR, then takes what follows the last CR: "7.00\r8.00\r" gives "8.00", and
    // "8.00\r" gives "8.00". This is the last in list order, not the highest version.
    if (list.empty()) return "";
    std::string names = list.substr(0, list.size() - 1);
    auto cr = names.rfind('\r');
    return cr == std::string::npos ? names : names.substr(cr + 1);
}

// ASCII letters only; lengths stay the same, which consoleProgramOf relies on.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "...\gsdll32.dll" (any letter case) -> "...\gswin32c.exe"; "" without it.
std::string consoleProgramOf(const std::string& gsDll) {
    // The position found in the lowered copy is used on the original string: "C:\gs\GSDLL32.DLL"
    // gives "C:\gs\gswin32c.exe". Anything after the DLL name is dropped.
    auto at = lower(gsDll).find("gsdll32.dll");
    if (at == std::string::npos) return "";
    return gsDll.substr(0, at) + "gswin32c.exe";
}

std::string gsDllOf(const std::string& key, const std::string& version) {
    return Registery1::ReadRegString(Settings::HKLM, key + "\\" + version, Settings::kGsDll);
}

}  // namespace

std::string FindGnuGhostscript() {
    const std::string key = Settings::kGnuGhostscriptKey;
    // Key existence is tested by reading its default value. The marker is returned only when the
    // key is missing; a missing version or GS_DLL gives "".
    if (Registery1::ReadRegString(Settings::HKLM, key, "") == kNotFound) return kNotFound;
    std::string version = lastSubkey(Registery1::ListRegSubkeys(Settings::HKLM, key));
    if (version.empty()) return "";
    std::string dll = gsDllOf(key, version);
    if (dll.empty() || dll == kNotFound) return "";
    return consoleProgramOf(dll);
}

std::string FindGhostscript() {
    const std::string key = Settings::kAfplGhostscriptKey;
    // With no AFPL key, the GNU result is returned as it is, marker included.
    if (Registery1::ReadRegString(Settings::HKLM, key, "") == kNotFound) return FindGnuGhostscript();
    std::string version = lastSubkey(Registery1::ListRegSubkeys(Settings::HKLM, key));
    // An AFPL key without subkeys gives "" without trying GNU.
    if (version.empty()) return "";
    std::string dll = gsDllOf(key, version);
    if (dll.empty() || dll == kNotFound) {
        std::string gnu = FindGnuGhostscript();
        // Here the marker becomes "", so the caller sees an incomplete entry.
        return gnu == kNotFound ? "" : gnu;
    }
    return consoleProgramOf(dll);
}

namespace {

// A bridge (ours or another installation's) without the gs it runs would let Setup
// go on as if Ghostscript were there, and every conversion would fail.
bool idleBridge(const std::string& path) {
    std::string program = platform::resolveProgram(path);
    return !program.empty() && platform::isIdleGhostscriptBridge(program);
}

}  // namespace

bool NamesExistingFile(const std::string& path) {
    // Empty and relative paths are rejected.
    if (path.empty() || path[0] != '/') return false;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return !idleBridge(path);
    // A name that is not a file counts only when resolveProgram maps it to a program, as for a
    // Windows name of a suite program.
    return !platform::resolveProgram(path).empty() && !idleBridge(path);
}

bool AcceptDriveSearchResult(const std::string& path) {
    // A plain substring test: "/gs/gs7.04/bin/gswin32c.exe" passes and "/gs/gs8.00/..." does not.
    return path.find("7.0") != std::string::npos && !idleBridge(path);
}

void ShellAndWait(const std::string& command, int windowStyle) {
    platform::StartResult started = platform::StartProcess(command, windowStyle);
    if (!started.ok()) return;
    platform::ProcessHandle process = platform::OpenProcess(started.pid);
    std::uint32_t code = platform::STILL_ACTIVE;
    // Each round waits up to 500 ms, then runs window events, then reads the exit code. The loop
    // ends when the code is no longer STILL_ACTIVE or cannot be read.
    do {
        // The 500 ms poll, noticing the end sooner when it comes sooner.
        ui::waitUntil([&] { return platform::waitForExit(process, 0); }, 500, 50);
        ui::DoEvents();
        if (!platform::GetExitCodeProcess(process, code)) break;
    } while (code == platform::STILL_ACTIVE);
    platform::CloseHandle(process);
}

std::string FindGhostscriptInstaller(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable folder sets ec and the loop runs zero times, giving "".
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        // FNM_CASEFOLD makes "GS910.RUN" match. is_regular_file follows links.
        if (fnmatch("gs*.run", name.c_str(), FNM_CASEFOLD) == 0 && e.is_regular_file(ec))
            names.push_back(name);
    }
    if (names.empty()) return "";
    // Byte order, so uppercase names sort before lowercase ones. The name is returned without the
    // folder.
    std::sort(names.begin(), names.end());
    return names.front();
}

}  // namespace ZModul
