#pragma once
// Which Windows is running, for the "OS = " line of the debug logs. Every test asks
// the platform for its version record afresh.

#include <string>

namespace OS_Version1 {

bool IsWin95();    // platform 1, version 4.0
bool IsWin98();    // platform 1, major above 4 or version 4.10
bool IsWinMe();    // platform 1, version 4.90
bool IsWinNT();    // platform 2, major below 5
bool IsWin2000();  // platform 2, major above 4, minor 0 or below
bool IsWinXP();    // platform 2, major above 4, minor above 0

// The Windows family rule of the whole suite: the environment variable OS, lower-cased,
// reads "windows_nt" (it always does here unless a test sets OS to something else).
bool IsNtFamily();

// "Windows 95", "Windows 98", "Windows me", "Windows NT", "Windows 2000" or
// "Windows XP": the last of the tests, in that order, that holds; "" when none does.
std::string WindowsVersionName();

}  // namespace OS_Version1
