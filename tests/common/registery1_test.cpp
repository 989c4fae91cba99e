/*
 * Tests Registery1's string wrapper over the platform registry: hive names, default values, how
 * non-string and unterminated data read back, and the texts it returns for missing keys and hives.
 * It also covers writes that create parent keys and the delete and list helpers. putRaw bypasses
 * the wrapper to store raw bytes with a chosen type, so reads can be checked against data the
 * wrapper would not write itself. Each test uses its own TempEnv, so the stores start empty.
 */
#include "common/registery1.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "temp_env.h"

using namespace Registery1;

namespace {
// A failed ASSERT inside this void helper only returns from the helper, and the calling test
// carries on.
void putRaw(std::uint32_t root, const std::string& key, const std::string& name, std::uint32_t type,
            const std::string& bytes) {
    platform::RegKey k;
    ASSERT_EQ(platform::RegCreateKeyEx(root, key, platform::KEY_ALL_ACCESS, k), platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValueEx(k, name, type, bytes.data(), std::uint32_t(bytes.size())),
              platform::ERROR_SUCCESS);
}
}  // namespace

TEST(Registery1, ReadsAsTheSuiteExpects) {
    testsupport::TempEnv env;
    const std::string key = "software\\quarn\\morvane";
    // Hive names are accepted in long and short form and in any letter case, here upper, mixed and
    // lower.
    ASSERT_TRUE(WriteRegString("HKEY_LOCAL_MACHINE", key, "InstallDir", "/opt/morvane"));
    ASSERT_TRUE(WriteRegString("HKCU", key, "*", "default"));
    ASSERT_TRUE(WriteRegString("HKCU", key, "Empty", ""));
    // The number overload stores decimal text, which reads back as "42".
    ASSERT_TRUE(WriteRegString("hkcu", key, "Number", 42));
    // Four bytes typed REG_DWORD with no terminating NUL read back as their first three. The
    // REG_SZ "abc" below likewise loses its last character, so the reader drops the final stored
    // byte whatever it is.
    putRaw(platform::HKEY_CURRENT_USER, key, "Dword", platform::REG_DWORD, std::string("ABCD", 4));
    putRaw(platform::HKEY_CURRENT_USER, key, "NoNul", platform::REG_SZ, "abc");

    // Key paths and value names match in any letter case. A missing value and an empty string both
    // read as "", a missing key gives "nicht gefunden" and an empty hive gives "Kein HKEY!!!", so
    // callers tell these cases apart only by those texts.
    struct Case {
        const char* name;
        std::string hive, key, value, expected;
    } cases[] = {
        {"short hive, any case", "hklm", key, "InstallDir", "/opt/morvane"},
        {"long hive", "HKEY_LOCAL_MACHINE", "SOFTWARE\\Quarn\\Morvane", "installdir", "/opt/morvane"},
        {"star is the default value", "HKCU", key, "*", "default"},
        {"empty name is the default value", "HKCU", key, "", "default"},
        {"empty string reads as missing", "HKCU", key, "Empty", ""},
        {"missing value", "HKCU", key, "Nothing", ""},
        {"missing key", "HKCU", key + "\\none", "x", "nicht gefunden"},
        {"empty hive", "", key, "x", "Kein HKEY!!!"},
        {"number stored as text", "HKCU", key, "Number", "42"},
        {"DWORD gives its first three bytes", "HKCU", key, "Dword", "ABC"},
        {"no NUL loses the last character", "HKCU", key, "NoNul", "ab"},
    };
    for (auto& c : cases) EXPECT_EQ(ReadRegString(c.hive, c.key, c.value), c.expected) << c.name;
}

TEST(Registery1, WriteCreatesParentsAndStoresTheNul) {
    testsupport::TempEnv env;
    // One write creates all four key levels, none of which exist beforehand.
    ASSERT_TRUE(WriteRegString("HKCU", "a\\b\\c\\d", "v", "xy"));
    platform::RegKey k;
    ASSERT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "a\\b\\c\\d", platform::KEY_READ, k), 0);
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(platform::RegQueryValueEx(k, "v", &type, nullptr, &size), 0);
    EXPECT_EQ(type, platform::REG_SZ);
    // Two characters plus the stored NUL make the 3 bytes that a size query with a nullptr data
    // buffer reports.
    EXPECT_EQ(size, 3u);
}

TEST(Registery1, UnresolvedHiveWarnsAndRefusedStoreIsSilent) {
    testsupport::TempEnv env;
    testing::internal::CaptureStderr();
    // An unknown hive fails with a stderr message naming the hive and key joined by a backslash.
    EXPECT_FALSE(WriteRegString("HKXX", "soft\\ware", "v", "1"));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Error while accessing the Windows Registery!HKXX\\soft\\ware"), std::string::npos) << said;

    // A machine store that this user may not write (its folder is read-only).
    ASSERT_TRUE(WriteRegString("HKLM", "k", "v", "1"));
    // Removing write permission from the machine folder and its database makes the file system
    // refuse later HKLM writes.
    std::filesystem::permissions(env.machineDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(env.machineDir() / "registry.db", std::filesystem::perms::owner_read);
    // Root ignores these permission bits, so the refused write could not be shown and the test
    // stops here.
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything; the unprivileged case runs in the tools tests";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteRegString("HKLM", "k", "v", "2"));
    // A refused store fails without printing anything, unlike the unknown hive above, and the
    // first value stays.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadRegString("HKLM", "k", "v"), "1");
}

TEST(Registery1, DeleteAndList) {
    testsupport::TempEnv env;
    const std::string key = "software\\quarn\\morvane";
    WriteRegString("HKCU", key, "*", "d");
    WriteRegString("HKCU", key, "One", "1");
    WriteRegString("HKCU", key, "Two", "2");
    putRaw(platform::HKEY_CURRENT_USER, key, "Bin", platform::REG_BINARY, "x");
    WriteRegString("HKCU", key + "\\Sub B", "x", "1");
    WriteRegString("HKCU", key + "\\sub a", "x", "1");

    // Names come back each followed by CR LF, with the default value as an empty name first and
    // the REG_BINARY value left out. A missing key gives "Nicht gefunden" with a capital N, unlike
    // ReadRegString.
    EXPECT_EQ(ListRegStringNames("HKCU", key), "\r\nOne\r\nTwo\r\n");
    EXPECT_EQ(ListRegStringNames("HKCU", key + "\\none"), "Nicht gefunden");
    // Subkeys end in a lone CR and are sorted without regard to case, so "sub a" comes before "Sub
    // B". A key with no subkeys and a missing key both give "".
    EXPECT_EQ(ListRegSubkeys("HKCU", key), "sub a\rSub B\r");
    EXPECT_EQ(ListRegSubkeys("HKCU", key + "\\sub a"), "");
    EXPECT_EQ(ListRegSubkeys("HKCU", key + "\\none"), "");

    // "*" names the default value, so only that value is removed, while a missing name returns
    // false.
    EXPECT_TRUE(DeleteRegEntry("HKCU", key, "*"));
    EXPECT_EQ(ReadRegString("HKCU", key, ""), "");
    EXPECT_EQ(ReadRegString("HKCU", key, "One"), "1") << "only the default value went";
    EXPECT_FALSE(DeleteRegEntry("HKCU", key, "missing"));
    // An empty name removes the key itself: afterwards reading its value x reports a missing key.
    EXPECT_TRUE(DeleteRegEntry("HKCU", key + "\\sub a", ""));
    EXPECT_EQ(ReadRegString("HKCU", key + "\\sub a", "x"), "nicht gefunden");

    // The call returns false because a subkey remains, yet the key's string values are removed by
    // then.
    EXPECT_FALSE(DeleteRegKeyWithValues("HKCU", key)) << "a key with a subkey stays";
    EXPECT_EQ(ListRegStringNames("HKCU", key), "") << "but its string values are gone";
    EXPECT_TRUE(DeleteRegKeyWithValues("HKCU", key + "\\Sub B"));
    putRaw(platform::HKEY_CURRENT_USER, "only\\binary", "b", platform::REG_BINARY, "x");
    // A key holding only a binary value lists as "", not as the missing-key text.
    EXPECT_EQ(ListRegStringNames("HKCU", "only\\binary"), "");
    EXPECT_FALSE(DeleteRegKeyWithValues("HKCU", "missing\\key"));
}
