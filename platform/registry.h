#pragma once
// The registry: a hierarchical store of keys and typed values with the rules the
// suite was written against (names compare without letter case, subkeys come in
// name order, values in creation order, raw bytes kept). Two SQLite files hold it:
// the user's ($XDG_CONFIG_HOME/morvane/registry.db) for HKEY_CURRENT_USER, and the
// machine's ($MORVANE_MACHINE_DIR/registry.db, default /var/lib/morvane) for every
// other root. Whoever cannot write the machine file cannot write HKLM.
//
// Calls return the Windows error numbers below, never throw, and never exit.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Result codes, with their Windows numbers so callers can compare as they always did.
enum : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,  // the store file is damaged or not a store
};

// Predefined roots.
enum : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_PERFORMANCE_DATA = 0x80000004u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
    HKEY_DYN_DATA = 0x80000006u,
};

enum : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Access rights: only "may write" matters here; reading is always asked for.
enum : std::uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// An open key. It names the key by path, so a key deleted by another program
// while open simply reads as gone. Closing is dropping it.
struct RegKey {
    std::uint32_t root = 0;
    std::string path;  // below the root, "\"-separated, as the caller spelled it
    bool writable = false;
    bool valid() const { return root != 0; }
};

// Opens an existing key (path "" is the root itself). ERROR_FILE_NOT_FOUND when it
// does not exist; ERROR_ACCESS_DENIED when write access is asked and the store is
// not writable for this user; ERROR_BADDB when the store file is unusable.
long RegOpenKeyEx(std::uint32_t root, const std::string& subKey, std::uint32_t access, RegKey& out);

// Opens a key, creating it and any missing parents. Needs a writable store.
long RegCreateKeyEx(std::uint32_t root, const std::string& subKey, std::uint32_t access, RegKey& out);

// Reads a value ("" is the default value). With data == nullptr only *size and *type
// are set. When *size is too small, returns ERROR_MORE_DATA and sets *size.
long RegQueryValueEx(const RegKey& key, const std::string& name, std::uint32_t* type, unsigned char* data,
                     std::uint32_t* size);

// Stores a value with exactly the given type and bytes (creating or replacing it;
// a replaced value keeps its place in the enumeration order).
long RegSetValueEx(const RegKey& key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size);

long RegDeleteValue(const RegKey& key, const std::string& name);

// Deletes the subkey (subKey "" deletes the key itself). A key that still has
// subkeys is refused with ERROR_ACCESS_DENIED, as on the NT family.
long RegDeleteKey(const RegKey& key, const std::string& subKey);

// Enumerates direct subkeys by index in case-insensitive name order.
long RegEnumKeyEx(const RegKey& key, std::uint32_t index, std::string& name);

struct RegValueInfo {
    std::string name;
    std::uint32_t type = REG_NONE;
    std::string data;  // raw bytes
};
// Enumerates values by index in the order they were created.
long RegEnumValue(const RegKey& key, std::uint32_t index, RegValueInfo& out);

struct RegKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyLen = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLen = 0;
    std::uint32_t maxValueLen = 0;
};
long RegQueryInfoKey(const RegKey& key, RegKeyInfo& out);

inline void RegCloseKey(RegKey& key) { key = RegKey{}; }

// ---- Our own additions ----

// The file that holds a root's keys (after the environment rules above).
std::string registryStorePath(std::uint32_t root);

// The last problem with a store file, as one sentence naming the file and what is
// wrong ("" when none). The same sentence also goes to stderr once per process.
std::string registryLastError();

// Facts the platform supplies in place of Windows or another program's installer
// (the user's locale, the desktop folder, the installed Ghostscript, ...). A fact is
// read where nothing is stored, and never written, so a stored value always wins.
struct RegistryFact {
    std::uint32_t root;
    std::string keyPath;
    std::string valueName;  // "" = default value
    std::string text;       // stored as REG_SZ with its NUL
};
using RegistryFactProvider = void (*)(std::vector<RegistryFact>& out);
// Adds a provider after the built-in ones (a test may add its own).
void addRegistryFactProvider(RegistryFactProvider provider);
void removeRegistryFactProvider(RegistryFactProvider provider);

// Case folding used for key and value names (UTF-8 in, upper case out).
std::string foldName(const std::string& name);

}  // namespace platform
