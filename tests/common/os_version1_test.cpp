/*
 * Checks which Windows name OS_Version1 gives for each version record set through MORVANE_WINVER.
 * The cases pin down the mapping's quirks: 6.0 and 6.1 map back to 2000 and XP, a 9x 4.3 and
 * Win32s give an empty name, and a very large major still names NT. An unset or unreadable record
 * falls back to what the platform reports, which here is XP.
 */
#include "common/os_version1.h"

#include <gtest/gtest.h>

#include "temp_env.h"

TEST(OS_Version1, NamesEveryVersionRecord) {
    testsupport::TempEnv env;
    struct Case {
        const char* name;
        const char* record;  // platform.major.minor[.build]; nullptr: what the platform says by itself
        const char* expected;
    } cases[] = {
        {"Windows 95", "1.4.0.950", "Windows 95"},
        {"Windows 98 is 4.10", "1.4.10.1998", "Windows 98"},
        {"a 9x major above 4 counts as 98", "1.5.0", "Windows 98"},
        {"Windows Me is 4.90", "1.4.90.3000", "Windows me"},
        {"a 9x 4.3 is nothing", "1.4.3", ""},
        {"NT 3.51", "2.3.51.1057", "Windows NT"},
        {"NT 4.0", "2.4.0.1381", "Windows NT"},
        {"2000 is 5.0", "2.5.0.2195", "Windows 2000"},
        {"XP is 5.1", "2.5.1.2600", "Windows XP"},
        {"5.2 counts as XP", "2.5.2.3790", "Windows XP"},
        {"6.0 counts as 2000", "2.6.0.6000", "Windows 2000"},
        {"6.1 counts as XP", "2.6.1.7600", "Windows XP"},
        {"major compares signed", "2.4294967295.0", "Windows NT"},
        {"Win32s is nothing", "0.3.10", ""},
        {"the platform itself", nullptr, "Windows XP"},
        {"an unreadable record is ignored", "XP", "Windows XP"},
    };
    for (auto& c : cases) {
        // A nullptr record passes nullopt, which is how the platform-only case is reached. Every
        // other case overwrites the previous case's value.
        env.set("MORVANE_WINVER", c.record ? std::optional<std::string>(c.record) : std::nullopt);
        EXPECT_EQ(OS_Version1::WindowsVersionName(), c.expected) << c.name;
    }
}
