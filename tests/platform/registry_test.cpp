/*
 * Tests the registry emulation: how it matches key and value names, the order in which it
 * enumerates them, the types and raw bytes it keeps, when it allows deletes, the separate store
 * file for each root, how it handles damaged files, and facts from registered providers. Each test
 * builds its own testsupport::TempEnv, so the store files live in that environment's temporary
 * folders and every test starts empty. The two helpers wrap the usual open-and-query and
 * create-and-set call pairs, so each test only states its keys, names and expected bytes.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_env.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Returns the value's bytes exactly as stored, including any terminating NUL, or "<no key>" or
// "<no value>" to show which step failed. The value is queried twice: first without a buffer to
// learn its size, then into a buffer of that size. The type is written only when both queries
// succeed.
std::string readValue(std::uint32_t root, const std::string& key, const std::string& name, std::uint32_t* type = nullptr) {
    RegKey k;
    if (RegOpenKeyEx(root, key, KEY_READ, k) != ERROR_SUCCESS) return "<no key>";
    std::uint32_t size = 0, t = 0;
    if (RegQueryValueEx(k, name, &t, nullptr, &size) != ERROR_SUCCESS) return "<no value>";
    std::string buf(size, '\0');
    // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions that
    // return void.
    EXPECT_EQ(RegQueryValueEx(k, name, &t, reinterpret_cast<unsigned char*>(buf.data()), &size), ERROR_SUCCESS);
    if (type) *type = t;
    return buf;
}

// Creates the key together with any missing parents and stores exactly bytes.size() bytes. An
// ASSERT failure here ends only this helper, not the calling test.
void put(std::uint32_t root, const std::string& key, const std::string& name, std::uint32_t type,
         const std::string& bytes) {
    RegKey k;
    ASSERT_EQ(RegCreateKeyEx(root, key, KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, name, type, bytes.data(), std::uint32_t(bytes.size())), ERROR_SUCCESS);
}

}  // namespace

TEST(RegistryStore, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
    testsupport::TempEnv env;
    // The explicit length keeps the trailing NUL in the stored data, as a string value would carry
    // it.
    put(HKEY_CURRENT_USER, "Software\\quarn\\Morvane", "Language", REG_SZ, std::string("2\0", 2));
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "SOFTWARE\\QUARN\\morvane", "language"), std::string("2\0", 2));
    // The write uses other letter case for both the key and the value name. It replaces the data
    // of the same value instead of adding a second one.
    put(HKEY_CURRENT_USER, "software\\quarn\\morvane", "LANGUAGE", REG_SZ, std::string("1\0", 2));

    RegKey k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\quarn", KEY_READ, k), ERROR_SUCCESS);
    std::string name;
    ASSERT_EQ(RegEnumKeyEx(k, 0, name), ERROR_SUCCESS);
    // Enumeration reports the spelling from the first creation, not the later write's.
    EXPECT_EQ(name, "Morvane");
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\quarn\\morvane", KEY_READ, k), ERROR_SUCCESS);
    RegValueInfo v;
    ASSERT_EQ(RegEnumValue(k, 0, v), ERROR_SUCCESS);
    EXPECT_EQ(v.name, "Language");
    EXPECT_EQ(v.data, std::string("1\0", 2));
    // Only one value exists, which shows the differently cased write landed on the same name.
    EXPECT_EQ(RegEnumValue(k, 1, v), ERROR_NO_MORE_ITEMS);
    // Non-ASCII names fold too.
    put(HKEY_CURRENT_USER, "Größe", "Ü", REG_SZ, "x");
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "GRÖSSE", "ü"), "<no key>");  // ß has no one-letter capital
    // Ö and ü match their other case one letter at a time, and ß matches only itself.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "GRÖßE", "ü"), "x");
}

TEST(RegistryStore, SubkeysInNameOrderValuesInCreationOrder) {
    testsupport::TempEnv env;
    // Five subkeys, each holding an empty-named empty value, created deliberately out of name
    // order.
    for (auto n : {"zeta", "Alpha", "beta", "8.00", "7.04"}) put(HKEY_LOCAL_MACHINE, "k\\" + std::string(n), "", REG_SZ, "");
    for (auto n : {"z", "a", "m"}) put(HKEY_LOCAL_MACHINE, "k", n, REG_SZ, "v");
    // Writing "a" again replaces its data but keeps its position between "z" and "m".
    put(HKEY_LOCAL_MACHINE, "k", "a", REG_SZ, "replaced");  // keeps its place

    RegKey k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "k", KEY_READ, k), ERROR_SUCCESS);
    std::vector<std::string> keys, values;
    std::string name;
    for (std::uint32_t i = 0; RegEnumKeyEx(k, i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    RegValueInfo v;
    for (std::uint32_t i = 0; RegEnumValue(k, i, v) == ERROR_SUCCESS; ++i) values.push_back(v.name);
    EXPECT_EQ(keys, (std::vector<std::string>{"7.04", "8.00", "Alpha", "beta", "zeta"}));
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));

    RegKeyInfo info;
    ASSERT_EQ(RegQueryInfoKey(k, info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys, 5u);
    EXPECT_EQ(info.values, 3u);
    // 8 is the byte length of "replaced", the longest data in k. The other values hold only "v",
    // one byte each.
    EXPECT_EQ(info.maxValueLen, 8u);
}

TEST(RegistryStore, KeepsTypesAndRawBytes) {
    testsupport::TempEnv env;
    // Four arbitrary bytes, including a zero. The DWORD type does not cause the bytes to be
    // reinterpreted or reordered.
    std::string dword("\x01\x02\x03\x00", 4);
    put(HKEY_CURRENT_USER, "t", "d", REG_DWORD, dword);
    put(HKEY_CURRENT_USER, "t", "bin", REG_BINARY, std::string("\0\xff\0", 3));
    std::uint32_t type;
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "t", "d", &type), dword);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "t", "bin", &type), std::string("\0\xff\0", 3));

    RegKey k;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "t", KEY_READ, k), ERROR_SUCCESS);
    unsigned char small[2];
    std::uint32_t size = sizeof small;
    // A two-byte buffer is too small for the four-byte value. The call fails with ERROR_MORE_DATA
    // and writes the needed size back into size.
    EXPECT_EQ(RegQueryValueEx(k, "d", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
}

TEST(RegistryStore, DeleteRules) {
    testsupport::TempEnv env;
    // Creating "a\\b" also creates "a", so "a" can be opened below.
    put(HKEY_CURRENT_USER, "a\\b", "v", REG_SZ, "1");
    RegKey a, b;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a", KEY_ALL_ACCESS, a), ERROR_SUCCESS);
    // An empty subkey name means the opened key itself.
    EXPECT_EQ(RegDeleteKey(a, ""), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a\\b", KEY_ALL_ACCESS, b), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(b, "missing"), ERROR_FILE_NOT_FOUND);
    // b has a value but no subkeys, so it is deleted together with its value.
    EXPECT_EQ(RegDeleteKey(b, ""), ERROR_SUCCESS);
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "a\\b", "v"), "<no key>");
    // a can be deleted now that its only subkey is gone.
    EXPECT_EQ(RegDeleteKey(a, ""), ERROR_SUCCESS);
    // The handle still names the deleted key, so a second delete reports not found.
    EXPECT_EQ(RegDeleteKey(a, ""), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryStore, RootsLiveInTheirFiles) {
    testsupport::TempEnv env;
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "x", "v"), "<no key>");
    // A failed lookup on a missing store must not create the store file.
    EXPECT_FALSE(fs::exists(env.machineDir() / "registry.db")) << "reading makes no file";
    put(HKEY_CURRENT_USER, "x", "v", REG_SZ, "user");
    put(HKEY_LOCAL_MACHINE, "x", "v", REG_SZ, "machine");
    put(HKEY_CLASSES_ROOT, "x", "v", REG_SZ, "classes");
    EXPECT_EQ(registryStorePath(HKEY_CURRENT_USER), (env.configDir() / "morvane/registry.db").string());
    // HKEY_CLASSES_ROOT shares the machine file with HKEY_LOCAL_MACHINE, yet the reads below show
    // their keys kept apart inside that file.
    EXPECT_EQ(registryStorePath(HKEY_CLASSES_ROOT), (env.machineDir() / "registry.db").string());
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, "x", "v"), "user");
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "x", "v"), "machine");
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, "x", "v"), "classes");
    struct stat st {};
    ASSERT_EQ(stat((env.configDir() / "morvane/registry.db").c_str(), &st), 0);
    // The per-user store is readable only by its owner, while the machine store is readable by
    // everyone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((env.machineDir() / "registry.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(RegistryStore, DamagedOrForeignFilesAreReportedAndLeftAlone) {
    struct Case {
        const char* name;
        std::string content;
        const char* says;
    };
    // Each case gets its own TempEnv, so only that case's file is in place.
    std::vector<Case> cases = {
        {"text file", "this is not a database, just some text that is long enough to look like a page", "not a registry store"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempEnv env;
        fs::path db = env.configDir() / "morvane/registry.db";
        // The bad file is placed at the per-user store path before any registry call is made.
        testsupport::writeFile(db, c.content);
        RegKey k;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a", KEY_ALL_ACCESS, k), ERROR_BADDB);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a", KEY_READ, k), ERROR_BADDB);
        // The error text names both the file's path and the reason.
        EXPECT_NE(registryLastError().find(db.string()), std::string::npos);
        EXPECT_NE(registryLastError().find(c.says), std::string::npos) << registryLastError();
        // The refused file is left byte for byte as it was.
        EXPECT_EQ(testsupport::readFile(db), c.content);
    }
    // A SQLite database of someone else's.
    testsupport::TempEnv env;
    fs::path db = env.configDir() / "morvane/registry.db";
    fs::create_directories(db.parent_path());
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &foreign), SQLITE_OK);
    // A valid SQLite file whose only table is unrelated, so the store check has to look past the
    // file format.
    ASSERT_EQ(sqlite3_exec(foreign, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(foreign);
    RegKey k;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a", KEY_ALL_ACCESS, k), ERROR_BADDB);
    EXPECT_NE(registryLastError().find("SQLite database but not a registry store"), std::string::npos);
}

namespace {
// Fact provider: appends one string fact (root, key path, value name, data) that is served without
// being stored.
void testFacts(std::vector<RegistryFact>& out) {
    out.push_back({HKEY_LOCAL_MACHINE, "software\\afpl ghostscript\\10.00", "GS_DLL", "/x/gsdll32.dll"});
}
}  // namespace

TEST(RegistryStore, SuppliedFactsAppearUntilSomethingIsStored) {
    testsupport::TempEnv env;
    addRegistryFactProvider(testFacts);
    // The lookup's key and name differ in letter case from the fact. The data comes back with a
    // terminating NUL, 14 characters plus 1 byte.
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\AFPL Ghostscript\\10.00", "gs_dll"), std::string("/x/gsdll32.dll\0", 15));
    RegKey k;
    // A parent of a fact's key opens even though nothing is stored there.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\afpl ghostscript", KEY_READ, k), ERROR_SUCCESS);
    put(HKEY_LOCAL_MACHINE, "software\\afpl ghostscript\\9.50", "GS_DLL", REG_SZ, "old");
    std::vector<std::string> keys;
    std::string name;
    for (std::uint32_t i = 0; RegEnumKeyEx(k, i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    // Supplied and stored subkeys merge into one list in character order, so "10.00" comes before
    // "9.50" because '1' sorts before '9'.
    EXPECT_EQ(keys, (std::vector<std::string>{"10.00", "9.50"}));
    put(HKEY_LOCAL_MACHINE, "software\\afpl ghostscript\\10.00", "GS_DLL", REG_SZ, "stored");
    // Once a real value is stored, it is returned instead of the fact.
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "software\\afpl ghostscript\\10.00", "GS_DLL"), "stored");
    // Registration is not tied to TempEnv, so the provider is removed explicitly.
    removeRegistryFactProvider(testFacts);
    EXPECT_EQ(readValue(HKEY_LOCAL_MACHINE, "software\\afpl ghostscript\\10.01", "GS_DLL"), "<no key>");
}
