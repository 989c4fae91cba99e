/*
 * Tells which Windows release is running from one GetVersionEx query per test. ask() fills a
 * record whose size field is set first, and each Is test compares the platform id and the signed
 * major and minor numbers. A failed query leaves all three at zero, which matches neither platform
 * id, so every test returns false.
 */
#include "common/os_version1.h"

#include <cstdint>

#include "platform/env.h"
#include "platform/os_version.h"

namespace OS_Version1 {
namespace {

// Major and minor compare as signed numbers, as the suite declared them.
struct Version {
    std::uint32_t platform = 0;
    std::int32_t major = 0, minor = 0;
};

Version ask() {
    platform::OsVersionInfo info;
    // The size field must be set before the call, as the version API requires.
    info.size = platform::kVersionRecordSize;
    Version v;
    if (!platform::GetVersionEx(info)) return v;
    v.platform = info.platformId;
    v.major = static_cast<std::int32_t>(info.majorVersion);
    v.minor = static_cast<std::int32_t>(info.minorVersion);
    return v;
}

constexpr std::uint32_t k9x = platform::VER_PLATFORM_WIN32_WINDOWS;
constexpr std::uint32_t kNT = platform::VER_PLATFORM_WIN32_NT;

}  // namespace

bool IsWin95() {
    Version v = ask();
    return v.platform == k9x && v.major == 4 && v.minor == 0;
}

bool IsWin98() {
    Version v = ask();
    // On the 9x platform, any major version above 4 also counts here.
    return v.platform == k9x && (v.major > 4 || (v.major == 4 && v.minor == 10));
}

bool IsWinMe() {
    Version v = ask();
    return v.platform == k9x && v.major == 4 && v.minor == 90;
}

bool IsWinNT() {
    Version v = ask();
    return v.platform == kNT && v.major < 5;
}

bool IsWin2000() {
    Version v = ask();
    return v.platform == kNT && v.major > 4 && v.minor <= 0;
}

bool IsWinXP() {
    Version v = ask();
    return v.platform == kNT && v.major > 4 && v.minor > 0;
}

// The tests run in order, and a later match overwrites an earlier one; when nothing matches, the
// name is "".
std::string WindowsVersionName() {
    std::string name;
    if (IsWin95()) name = "Windows 95";
    if (IsWin98()) name = "Windows 98";
    if (IsWinMe()) name = "Windows me";
    if (IsWinNT()) name = "Windows NT";
    if (IsWin2000()) name = "Windows 2000";
    if (IsWinXP()) name = "Windows XP";
    return name;
}

// Reads the OS environment variable instead of the version API and compares its lowered value with
// "windows_nt"; an empty value gives false.
bool IsNtFamily() {
    std::string os = platform::GetEnv("OS");
    for (auto& c : os)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return os == "windows_nt";
}

}  // namespace OS_Version1
