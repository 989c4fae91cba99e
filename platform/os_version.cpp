/*
 * Reports a fixed NT-family version record, 5.1 build 2600, unless the override variable holds a
 * dotted version that parses, in which case its numbers replace the whole record. The caller must
 * have set the record's size first.
 */
#include "platform/os_version.h"

#include <cstdlib>

namespace platform {
namespace {

// Reads "a.b.c" or "a.b.c.d" of decimal numbers; false for anything else.
bool parseVersion(const char* text, OsVersionInfo& out) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    int count = 0;
    const char* p = text;
    while (count < 4) {
        if (*p < '0' || *p > '9') return false;
        std::uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + std::uint64_t(*p++ - '0');
            // Stops at the first part above 4294967295; the 64-bit accumulator cannot overflow
            // before this check runs.
            if (v > 0xFFFFFFFFu) return false;
        }
        parts[count++] = std::uint32_t(v);
        if (*p == '\0') break;
        if (*p++ != '.') return false;
    }
    // Three parts leave build 0, so "2.6.1" gives platform 2, version 6.1, build 0; a trailing dot
    // fails because the next part starts without a digit.
    if (*p != '\0' || count < 3) return false;
    out.platformId = parts[0];
    out.majorVersion = parts[1];
    out.minorVersion = parts[2];
    out.buildNumber = parts[3];
    return true;
}

}  // namespace

bool GetVersionEx(OsVersionInfo& info) {
    if (info.size != kVersionRecordSize) return false;
    OsVersionInfo v;
    v.platformId = VER_PLATFORM_WIN32_NT;
    v.majorVersion = 5;
    v.minorVersion = 1;
    v.buildNumber = 2600;
    if (const char* over = std::getenv("MORVANE_WINVER"); over && *over) {
        OsVersionInfo asked;
        // A value that does not parse is ignored and the fixed record stands.
        if (parseVersion(over, asked)) v = asked;
    }
    info.majorVersion = v.majorVersion;
    info.minorVersion = v.minorVersion;
    info.buildNumber = v.buildNumber;
    info.platformId = v.platformId;
    info.servicePack.clear();
    return true;
}

}  // namespace platform
