/*
 * Checks that GetVersionEx follows the version asked for through MORVANE_WINVER, and that the
 * registry's CurrentBuildNumber follows the same choice.
 */
#include "platform/os_version.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "temp_env.h"

using namespace platform;

namespace {
// Reads CurrentBuildNumber through the registry layer and returns an empty string when the key or
// the value cannot be read; the zeroed buffer keeps a shorter value terminated.
std::string buildNumberFact() {
    RegKey k;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", KEY_READ, k) != 0)
        return "";
    char buf[64] = {};
    std::uint32_t size = sizeof buf, type = 0;
    if (RegQueryValueEx(k, "CurrentBuildNumber", &type, reinterpret_cast<unsigned char*>(buf), &size) != 0)
        return "";
    return buf;
}
}  // namespace

TEST(OsVersion, RecordAndBuildNumber) {
    testsupport::TempEnv env;
    OsVersionInfo wrongSize;
    wrongSize.size = 156;
    // A record whose size field is 156 must be refused before anything is filled in.
    EXPECT_FALSE(GetVersionEx(wrongSize));
    // The asked text reads as platform id, major, minor and build, so 2.4.0.1381 gives NT 4.0
    // build 1381. A two-part text or one with a fifth part falls back to NT 5.1 build 2600, and a
    // Windows 98 record leaves the registry without a build number.
    struct Case {
        const char* name;
        std::optional<std::string> asked;
        std::uint32_t platformId, major, minor, build;
        std::string fact;
    } cases[] = {
        {"the platform's own", std::nullopt, VER_PLATFORM_WIN32_NT, 5, 1, 2600, "2600"},
        {"NT 4.0 asked for", "2.4.0.1381", VER_PLATFORM_WIN32_NT, 4, 0, 1381, "1381"},
        {"Windows 98 has no NT build number", "1.4.10", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, ""},
        {"unreadable: the platform's own", "5.1", VER_PLATFORM_WIN32_NT, 5, 1, 2600, "2600"},
        {"too many parts", "2.5.1.2600.1", VER_PLATFORM_WIN32_NT, 5, 1, 2600, "2600"},
    };
    for (auto& c : cases) {
        env.set("MORVANE_WINVER", c.asked);
        OsVersionInfo v;
        ASSERT_TRUE(GetVersionEx(v)) << c.name;
        EXPECT_EQ(v.platformId, c.platformId) << c.name;
        EXPECT_EQ(v.majorVersion, c.major) << c.name;
        EXPECT_EQ(v.minorVersion, c.minor) << c.name;
        EXPECT_EQ(v.buildNumber, c.build) << c.name;
        EXPECT_EQ(buildNumberFact(), c.fact) << c.name;
    }
}
