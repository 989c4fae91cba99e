/*
 * Turns hive texts into predefined handles and wraps the registry calls for reading, writing,
 * deleting and listing, giving text results with literal sentinel strings. A name of "*" stands
 * for the default value. DeleteRegKeyWithValues builds on ListRegStringNames and DeleteRegEntry:
 * it first removes the listed values and then the key.
 */
#include "common/registery1.h"

#include <cctype>
#include <vector>

#include "platform/registry.h"
#include "ui/msgbox.h"

namespace Registery1 {
namespace {

// One lookup row: a short and a long hive spelling, and the predefined handle that both map to.
struct HiveRow {
    const char* shortForm;
    const char* longForm;
    unsigned long handle;
};
constexpr HiveRow kHives[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", 0x80000000ul},     {"HKCU", "HKEY_CURRENT_USER", 0x80000001ul},
    {"HKLM", "HKEY_LOCAL_MACHINE", 0x80000002ul},    {"HKU", "HKEY_USERS", 0x80000003ul},
    {"HKPD", "HKEY_PERFORMANCE_DATA", 0x80000004ul}, {"HKCC", "HKEY_CURRENT_CONFIG", 0x80000005ul},
    {"HKDD", "HKEY_DYN_DATA", 0x80000006ul},
};

// "*" becomes the empty name, which the registry takes as the default value; every other text
// passes through unchanged, so "" names the default value too.
std::string valueFor(const std::string& name) { return name == "*" ? std::string() : name; }

}  // namespace

unsigned long hiveHandle(const std::string& hive) {
    std::string up = hive;
    // Upper-casing lets "hkcu" and "HKey_Local_Machine" match the rows.
    for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto& row : kHives)
        if (up == row.shortForm || up == row.longForm) return row.handle;
    // 0 when no row matches; ReadRegString reports an empty hive text separately, before this
    // lookup.
    return 0;
}

std::string ReadRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName) {
    if (hive.empty()) return kNoHive;
    platform::RegKey key;
    if (platform::RegOpenKeyEx(hiveHandle(hive), keyPath, platform::KEY_QUERY_VALUE, key) != platform::ERROR_SUCCESS)
        return kKeyNotFound;
    std::string name = valueFor(valueName);
    std::uint32_t type = 0, size = 0;
    std::string result;
    // The first query asks only for the size; a failure or size 0 leaves the result "".
    if (platform::RegQueryValueEx(key, name, &type, nullptr, &size) == platform::ERROR_SUCCESS && size > 0) {
        std::vector<unsigned char> buf(size);
        if (platform::RegQueryValueEx(key, name, &type, buf.data(), &size) == platform::ERROR_SUCCESS)
            result.assign(reinterpret_cast<const char*>(buf.data()), size - 1);
    }
    platform::RegCloseKey(key);
    return result;
}

bool WriteRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName,
                    const std::string& data) {
    unsigned long root = hiveHandle(hive);
    platform::RegKey key;
    long r = platform::RegCreateKeyEx(root, keyPath, platform::KEY_ALL_ACCESS, key);
    // Refused by the store (no rights, key cannot be made): false, silently.
    if (r == platform::ERROR_ACCESS_DENIED || r == platform::ERROR_BADDB) return false;
    if (r == platform::ERROR_SUCCESS) {
        // The NUL is stored with the text, so ReadRegString's dropping of the last byte gives the
        // text back: "ab" is written as 3 bytes.
        std::string bytes = data + std::string(1, '\0');
        r = platform::RegSetValueEx(key, valueFor(valueName), platform::REG_SZ, bytes.data(),
                                    static_cast<std::uint32_t>(bytes.size()));
        platform::RegCloseKey(key);
        if (r == platform::ERROR_SUCCESS) return true;
    }
    ui::MsgBox("Error while accessing the Windows Registery!" + hive + "\\" + keyPath, ui::vbExclamation | ui::vbOKOnly,
               ui::appTitle());
    return false;
}

bool WriteRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName, long number) {
    // The number is written as decimal text, so -5 becomes "-5".
    return WriteRegString(hive, keyPath, valueName, std::to_string(number));
}

bool DeleteRegEntry(const std::string& hive, const std::string& keyPath, const std::string& valueName) {
    platform::RegKey key;
    if (platform::RegOpenKeyEx(hiveHandle(hive), keyPath, platform::KEY_ALL_ACCESS, key) != platform::ERROR_SUCCESS)
        return false;
    // An empty name deletes the key itself, as the subkey "" of the opened key; "*" deletes only
    // the default value.
    long r = valueName.empty() ? platform::RegDeleteKey(key, "")
                               : platform::RegDeleteValue(key, valueFor(valueName));
    platform::RegCloseKey(key);
    return r == platform::ERROR_SUCCESS;
}

bool DeleteRegKeyWithValues(const std::string& hive, const std::string& keyPath) {
    std::string list = ListRegStringNames(hive, keyPath);
    // A missing key counts as having no values, so only the final key deletion runs.
    if (list == kListKeyNotFound) list.clear();
    for (;;) {
        // Takes off one CR LF-ended name per pass until no separator is left; the result of each
        // value deletion is ignored.
        auto end = list.find("\r\n");
        if (end == std::string::npos) break;
        std::string name = list.substr(0, end);
        list.erase(0, end + 2);
        // The default value lists with an empty name; "*" deletes it instead of the key.
        DeleteRegEntry(hive, keyPath, name.empty() ? "*" : name);
    }
    // Only the key deletion decides the result.
    return DeleteRegEntry(hive, keyPath, "");
}

std::string ListRegSubkeys(const std::string& hive, const std::string& keyPath) {
    platform::RegKey key;
    if (platform::RegOpenKeyEx(hiveHandle(hive), keyPath, platform::KEY_READ, key) != platform::ERROR_SUCCESS)
        return "";
    std::string result, name;
    for (std::uint32_t i = 0; platform::RegEnumKeyEx(key, i, name) == platform::ERROR_SUCCESS; ++i) {
        // A name longer than 255 characters ends the listing, so any later subkeys are left out.
        if (name.size() > 255) break;  // the 256-character name buffer refuses it
        // The separator is CR alone here, unlike the CR LF of ListRegStringNames.
        result += name + "\r";
    }
    platform::RegCloseKey(key);
    return result;
}

std::string ListRegStringNames(const std::string& hive, const std::string& keyPath) {
    platform::RegKey key;
    if (platform::RegOpenKeyEx(hiveHandle(hive), keyPath, platform::KEY_READ, key) != platform::ERROR_SUCCESS)
        return kListKeyNotFound;
    platform::RegKeyInfo info;
    // A failed key-info query gives "", the same result as a key without string values.
    if (platform::RegQueryInfoKey(key, info) != platform::ERROR_SUCCESS) return "";
    std::string result;
    platform::RegValueInfo v;
    for (std::uint32_t i = 0; platform::RegEnumValue(key, i, v) == platform::ERROR_SUCCESS; ++i)
        if (v.type == platform::REG_SZ) result += v.name + "\r\n";
    platform::RegCloseKey(key);
    return result;
}

}  // namespace Registery1
