#pragma once
// Which Windows the suite believes it runs on. The programs only name it in their
// debug logs and tell the NT family from the others, so the platform reports one
// fixed member of the NT family: version 5.1, build 2600 (named "Windows XP").
//
// MORVANE_WINVER="<platform id>.<major>.<minor>[.<build>]" reports another record,
// so a test can be any Windows, as setting OS lets it be a Windows 95, 98 or Me.

#include <cstdint>
#include <string>

namespace platform {

enum : std::uint32_t {
    VER_PLATFORM_WIN32s = 0,
    VER_PLATFORM_WIN32_WINDOWS = 1,  // Windows 95, 98, Me
    VER_PLATFORM_WIN32_NT = 2,
};

// The version record. The caller sets size to kVersionRecordSize first, as the
// suite does; the platform answers only a record of that size.
inline constexpr std::uint32_t kVersionRecordSize = 148;

struct OsVersionInfo {
    std::uint32_t size = kVersionRecordSize;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::string servicePack;  // at most 127 characters
};

// Fills the record; false (and the record unchanged) when its size is not 148.
bool GetVersionEx(OsVersionInfo& info);

}  // namespace platform
