#pragma once
// The default display language, taken from the user's desktop locale.

namespace WindowsLanguage1 {

// Reads HKCU "Control Panel\International" "locale" (eight hex digits, supplied by
// the platform from LC_ALL / LC_MESSAGES / LANG when nothing is stored) and looks at
// its last two characters, the primary language: "07" -> 1 (German), "10" -> 3
// (Italian), "13" -> 4 (Dutch), anything else -> 2 (English). A value shorter than
// two characters gives English; so does the "nicht gefunden" of a missing key,
// whose last two letters are "en".
int DetectWindowsLanguage();

}  // namespace WindowsLanguage1
