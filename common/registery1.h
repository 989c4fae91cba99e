#pragma once
// The single door through which every program reads and writes the registry.
// Callers name the hive as text ("HKCU", "HKEY_LOCAL_MACHINE", any letter case),
// the key path with backslashes and the value name as text, and get text back.
// No state: every call opens the key it needs and closes it before it returns.

#include <string>

namespace Registery1 {

// Sentinel results; callers compare against them literally.
inline constexpr const char* kKeyNotFound = "nicht gefunden";   // ReadRegString: key missing
inline constexpr const char* kNoHive = "Kein HKEY!!!";          // ReadRegString: empty hive
inline constexpr const char* kListKeyNotFound = "Nicht gefunden";  // ListRegStringNames: key missing

// The value as text, without the last stored byte (the terminating NUL of a REG_SZ).
// "nicht gefunden" when the key cannot be opened, "" when the value is missing or
// empty, "Kein HKEY!!!" when hive is empty. "*" and "" both name the default value.
std::string ReadRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName);

// Writes data as REG_SZ (with its NUL), creating the key and its parents. False,
// silently, when the store refuses (no right to write); false after the warning
// "Error while accessing the Windows Registery!<hive>\<key>" on any other failure.
bool WriteRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName,
                    const std::string& data);
bool WriteRegString(const std::string& hive, const std::string& keyPath, const std::string& valueName, long number);

// Deletes a value ("*" = the default value), or with an empty name the key itself.
bool DeleteRegEntry(const std::string& hive, const std::string& keyPath, const std::string& valueName);

// Deletes every string value of the key, then the key (which fails while it has subkeys).
bool DeleteRegKeyWithValues(const std::string& hive, const std::string& keyPath);

// The names of the direct subkeys, each followed by CR; "" when the key cannot be
// opened or has none.
std::string ListRegSubkeys(const std::string& hive, const std::string& keyPath);

// The names of the REG_SZ values, each followed by CR LF; "Nicht gefunden" when the
// key cannot be opened; "" when it has no string values.
std::string ListRegStringNames(const std::string& hive, const std::string& keyPath);

// The predefined handle of a hive text (short or long form, any case); 0 if none.
unsigned long hiveHandle(const std::string& hive);

}  // namespace Registery1
