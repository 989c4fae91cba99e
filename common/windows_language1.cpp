/*
 * Maps the last two characters of the stored locale to a language number. For example "00000410"
 * ends in "10" and gives Italian (3); anything short or unknown gives 2.
 */
#include "common/windows_language1.h"

#include <string>

#include "common/registery1.h"
#include "common/settings_layout.h"

namespace WindowsLanguage1 {

int DetectWindowsLanguage() {
    const std::string locale =
        Registery1::ReadRegString(Settings::HKCU, Settings::kInternationalKey, Settings::kLocale);
    if (locale.size() < 2) return 2;
    const std::string primary = locale.substr(locale.size() - 2);
    if (primary == "07") return 1;
    if (primary == "10") return 3;
    if (primary == "13") return 4;
    return 2;
}

}  // namespace WindowsLanguage1
