/*
 * Parses a command line into an operation, a key and options, then reads or changes the registry
 * store through the platform registry calls. `run` checks the operation and the key, and collects
 * the flags into an `Options`, rejecting any flag that does not belong to that operation. It then
 * hands off to `query`, or does the add or delete itself. Data moves between text and stored bytes
 * through `encode` on the way in and `render` on the way out. Unless /f is given, each overwrite
 * or delete first asks a question on `out` and reads the answer from `in`.
 */
#include "tools/reg_tool.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <optional>

#include "platform/registry.h"

namespace regtool {
namespace {

using namespace platform;

struct Root {
    const char* shortName;
    const char* longName;
    std::uint32_t handle;
};
// Maps both spellings of each root to the handle the platform calls take; `parseKey` compares
// against these after upper-casing the input.
constexpr Root kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},  {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKU", "HKEY_USERS", HKEY_USERS},
    {"HKCC", "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

struct Type {
    const char* name;
    std::uint32_t code;
};
constexpr Type kTypes[] = {{"REG_SZ", REG_SZ},         {"REG_EXPAND_SZ", REG_EXPAND_SZ},
                           {"REG_BINARY", REG_BINARY}, {"REG_DWORD", REG_DWORD},
                           {"REG_MULTI_SZ", REG_MULTI_SZ}, {"REG_NONE", REG_NONE}};

// Upper-cases byte by byte, going through unsigned char so that bytes above 127 do not reach
// toupper as negative values.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Types missing from kTypes print as REG_UNKNOWN rather than failing.
const char* typeName(std::uint32_t code) {
    for (auto& t : kTypes)
        if (t.code == code) return t.name;
    return "REG_UNKNOWN";
}

// `root` must be set before `display` is called; an empty path shows just the long root name, such
// as HKEY_LOCAL_MACHINE.
struct KeyName {
    const Root* root = nullptr;
    std::string path;
    std::string display() const { return path.empty() ? root->longName : std::string(root->longName) + "\\" + path; }
};

// Only the text before the first backslash is upper-cased, so the path keeps its case. For
// example, "hklm\Software\" gives root HKLM and path "Software", because trailing backslashes are
// stripped. Unknown roots give nullopt.
std::optional<KeyName> parseKey(const std::string& text) {
    auto slash = text.find('\\');
    std::string head = upper(text.substr(0, slash));
    for (auto& r : kRoots) {
        if (head == r.shortName || head == r.longName) {
            KeyName k{&r, slash == std::string::npos ? "" : text.substr(slash + 1)};
            while (!k.path.empty() && k.path.back() == '\\') k.path.pop_back();
            return k;
        }
    }
    return std::nullopt;
}

// `value` left empty means no /v or /ve was given, which is different from /ve's empty name. The
// default separator is the two characters backslash and 0, not a NUL byte.
struct Options {
    std::optional<std::string> value;  // /v NAME, or "" for /ve
    bool allValues = false;            // /va
    std::string type = "REG_SZ";
    std::string data;
    bool haveData = false;
    std::string separator = "\\0";
    bool force = false;
    bool recurse = false;
};

const char* kUsage =
    "Usage:\n"
    "  morvane-reg add    KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY|REG_MULTI_SZ]\n"
    "                     [/s SEPARATOR] [/d DATA] [/f]\n"
    "  morvane-reg query  KEY [/v NAME | /ve] [/s]\n"
    "  morvane-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "KEY is ROOT\\Path, ROOT one of HKLM, HKCU, HKCR, HKU, HKCC.\n";

// Turns a platform error code into the message printed after "ERROR: "; for a broken store, the
// registry's own last error text is added.
std::string errorText(long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_BADDB: return "The registry store cannot be used: " + registryLastError();
    default: return "The operation failed (error " + std::to_string(code) + ").";
    }
}

// Every failure goes to `err` and gives exit code 1, so callers can write `return fail(...)`.
int fail(std::ostream& err, const std::string& text) {
    err << "ERROR: " << text << "\n";
    return 1;
}

// End of input counts as No and ends the prompt line. Any answer starting with y or Y is Yes, and
// an empty line is No.
bool ask(std::ostream& out, std::istream& in, const std::string& question) {
    out << question << " " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        out << "\n";
        return false;
    }
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The bytes of DATA for a type, or an error text.
std::optional<std::string> encode(const Options& o, std::uint32_t type, std::string& error) {
    // String types store the text plus one terminating NUL.
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return o.data + std::string(1, '\0');
    case REG_DWORD: {
        std::string d = o.data.empty() ? "0" : o.data;
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hex and leading-0 octal; "0x10" gives 16. A leading '-' is
        // rejected on its own check because strtoull would wrap a negative number instead of
        // failing.
        unsigned long long v = std::strtoull(d.c_str(), &end, 0);
        if (*end || d[0] == '-' || v > 0xFFFFFFFFull) {
            error = "Invalid DWORD data: " + d;
            return std::nullopt;
        }
        std::string bytes(4, '\0');
        // Stored little-endian: 16 becomes the bytes 10 00 00 00.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return bytes;
    }
    case REG_BINARY: {
        // Needs whole hex pairs; "0aFF" gives the two bytes 0x0A and 0xFF, while an odd length
        // such as "abc" is refused before any digit is read.
        if (o.data.size() % 2) {
            error = "Invalid binary data: " + o.data;
            return std::nullopt;
        }
        std::string bytes;
        for (size_t i = 0; i < o.data.size(); i += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(o.data[i])) ||
                !std::isxdigit(static_cast<unsigned char>(o.data[i + 1]))) {
                error = "Invalid binary data: " + o.data;
                return std::nullopt;
            }
            bytes += static_cast<char>(std::stoi(o.data.substr(i, 2), nullptr, 16));
        }
        return bytes;
    }
    case REG_MULTI_SZ: {
        std::string bytes, sep = o.separator;
        size_t pos = 0;
        // Splits on the separator and ends each piece with a NUL. With separator "\0", the data
        // "a\0b" gives a NUL b NUL plus the final NUL. Empty data skips the loop and yields a
        // single NUL.
        while (!o.data.empty()) {
            size_t next = o.data.find(sep, pos);
            bytes += o.data.substr(pos, next == std::string::npos ? std::string::npos : next - pos) + '\0';
            if (next == std::string::npos) break;
            pos = next + sep.size();
        }
        return bytes + '\0';
    }
    default: return o.data;
    }
}

// Turns stored bytes back into the text `query` prints; it is the reverse of `encode` for the
// types both handle.
std::string render(const RegValueInfo& v) {
    const std::string& d = v.data;
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return d.substr(0, d.find('\0'));
    case REG_DWORD: {
        if (d.size() < 4) break;
        std::uint32_t x = 0;
        // Reads the first four bytes little-endian. Shorter DWORD data breaks out of the switch
        // and is shown as hex instead.
        for (int i = 3; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(d[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", x);
        return buf;
    }
    case REG_MULTI_SZ: {
        std::string out, cur;
        for (char c : d) {
            if (c) {
                cur += c;
                continue;
            }
            // An empty string ends the list, so the double NUL stops the output; the pieces are
            // joined with the same two-character "\0" used for input.
            if (cur.empty()) break;
            out += (out.empty() ? "" : "\\0") + cur;
            cur.clear();
        }
        return out;
    }
    default: break;
    }
    // Binary, unknown and malformed data print as uppercase hex pairs, two characters per byte.
    std::string hex;
    char buf[3];
    for (unsigned char c : d) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
    }
    return hex;
}

void printValue(std::ostream& out, const RegValueInfo& v) {
    out << "    " << (v.name.empty() ? "(Default)" : v.name) << "    " << typeName(v.type) << "    " << render(v)
        << "\n";
}

// With /v or /ve, only that value is printed, after comparing the names through foldName on both
// sides. A missing value is reported as not found. Without /v, the key's values and its subkeys
// are listed.
int query(const KeyName& key, const Options& o, std::ostream& out, std::ostream& err) {
    RegKey k;
    long r = RegOpenKeyEx(key.root->handle, key.path, KEY_READ, k);
    if (r != ERROR_SUCCESS) return fail(err, errorText(r));
    if (o.value) {
        RegValueInfo v;
        bool found = false;
        for (std::uint32_t i = 0; RegEnumValue(k, i, v) == ERROR_SUCCESS; ++i) {
            if (foldName(v.name) == foldName(*o.value)) {
                out << "\n" << key.display() << "\n";
                printValue(out, v);
                out << "\n";
                found = true;
                break;
            }
        }
        return found ? 0 : fail(err, errorText(ERROR_FILE_NOT_FOUND));
    }
    // The key's values, then its subkeys (whole trees with /s).
    out << "\n" << key.display() << "\n";
    RegValueInfo v;
    for (std::uint32_t i = 0; RegEnumValue(k, i, v) == ERROR_SUCCESS; ++i) printValue(out, v);
    out << "\n";
    std::string name;
    for (std::uint32_t i = 0; RegEnumKeyEx(k, i, name) == ERROR_SUCCESS; ++i) {
        KeyName child{key.root, key.path.empty() ? name : key.path + "\\" + name};
        if (o.recurse) {
            Options sub = o;
            // With /s each subkey is queried in the same way, depth first, and the first failure
            // stops the whole listing with exit code 1.
            if (query(child, sub, out, err)) return 1;
        } else {
            out << child.display() << "\n";
        }
    }
    return 0;
}

// Deletes depth first: every subkey tree is removed before RegDeleteKey removes the opened key
// itself, and the first error is returned unchanged.
long deleteTree(std::uint32_t root, const std::string& path) {
    RegKey k;
    long r = RegOpenKeyEx(root, path, KEY_ALL_ACCESS, k);
    if (r != ERROR_SUCCESS) return r;
    std::string name;
    // Always take index 0: each deletion shifts the rest down.
    while (RegEnumKeyEx(k, 0, name) == ERROR_SUCCESS) {
        std::string child = path + "\\" + name;
        if ((r = deleteTree(root, child)) != ERROR_SUCCESS) return r;
    }
    return RegDeleteKey(k, "");
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
    // With no arguments, the usage goes to `err` and the exit code is 1; an explicit help request
    // prints it to `out` and exits 0.
    if (args.empty() || args[0] == "/?" || args[0] == "-h" || args[0] == "--help") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 1 : 0;
    }
    std::string op = upper(args[0]);
    if (op != "ADD" && op != "QUERY" && op != "DELETE") return fail(err, "Invalid operation: " + args[0] + "\n" + kUsage);
    if (args.size() < 2) return fail(err, "A key is required.\n" + std::string(kUsage));
    auto key = parseKey(args[1]);
    if (!key) return fail(err, "Invalid key name: " + args[1] + " (it must start with HKLM, HKCU, HKCR, HKU or HKCC)");

    Options o;
    for (size_t i = 2; i < args.size(); ++i) {
        // Flags are compared after upper-casing, so /v and /V are the same. `next` uses up the
        // following argument as the flag's operand and returns nullopt when none is left.
        std::string a = upper(args[i]);
        auto next = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)what;
            return args[++i];
        };
        if (a == "/V") {
            auto v = next("/v");
            if (!v) return fail(err, "/v needs a value name.");
            o.value = *v;
        } else if (a == "/VE") {
            o.value = "";
        } else if (a == "/VA" && op == "DELETE") {
            o.allValues = true;
        } else if (a == "/T" && op == "ADD") {
            auto v = next("/t");
            if (!v) return fail(err, "/t needs a type.");
            o.type = upper(*v);
        } else if (a == "/D" && op == "ADD") {
            auto v = next("/d");
            if (!v) return fail(err, "/d needs data.");
            o.data = *v;
            o.haveData = true;
        } else if (a == "/S" && op == "ADD") {
            auto v = next("/s");
            if (!v) return fail(err, "/s needs a separator.");
            o.separator = *v;
        } else if (a == "/S" && op == "QUERY") {
            o.recurse = true;
        } else if (a == "/F" && op != "QUERY") {
            o.force = true;
        } else {
            return fail(err, "Invalid syntax: " + args[i] + "\n" + kUsage);
        }
    }

    std::uint32_t root = key->root->handle;
    if (op == "QUERY") return query(*key, o, out, err);

    if (op == "ADD") {
        // REG_NONE + 0xFFFF is only a marker for "no match"; a /t name that is not in kTypes
        // leaves it in place and is rejected.
        std::uint32_t type = REG_NONE + 0xFFFF;
        for (auto& t : kTypes)
            if (o.type == t.name) type = t.code;
        if (type == REG_NONE + 0xFFFF) return fail(err, "Invalid type: " + o.type);
        RegKey k;
        long r = RegCreateKeyEx(root, key->path, KEY_ALL_ACCESS, k);
        if (r != ERROR_SUCCESS) return fail(err, errorText(r));
        // Without /v, /ve or /d, add only creates the key.
        if (!o.value && !o.haveData) {
            out << "The operation completed successfully.\n";
            return 0;
        }
        std::string name = o.value.value_or("");
        std::uint32_t oldType, size = 0;
        // Passing a null data pointer only checks whether the value exists; the question is asked
        // only when it exists and /f is absent.
        if (!o.force && RegQueryValueEx(k, name, &oldType, nullptr, &size) == ERROR_SUCCESS &&
            !ask(out, in, "Value " + (name.empty() ? std::string("(Default)") : name) + " exists, overwrite(Yes/No)?")) {
            out << "The operation was cancelled by the user.\n";
            return 0;
        }
        std::string error;
        // The data is checked only after the key exists and the overwrite was confirmed, so
        // invalid DWORD or binary data still leaves the key created.
        auto bytes = encode(o, type, error);
        if (!bytes) return fail(err, error);
        r = RegSetValueEx(k, name, type, bytes->data(), std::uint32_t(bytes->size()));
        if (r != ERROR_SUCCESS) return fail(err, errorText(r));
        out << "The operation completed successfully.\n";
        return 0;
    }

    // DELETE
    RegKey k;
    long r = RegOpenKeyEx(root, key->path, KEY_ALL_ACCESS, k);
    if (r != ERROR_SUCCESS) return fail(err, errorText(r));
    // /v or /ve takes precedence over /va when both are given.
    if (o.value) {
        std::string shown = o.value->empty() ? "(Default)" : *o.value;
        if (!o.force && !ask(out, in, "Delete the registry value " + shown + " (Yes/No)?")) {
            out << "The operation was cancelled by the user.\n";
            return 0;
        }
        r = RegDeleteValue(k, *o.value);
    } else if (o.allValues) {
        if (!o.force && !ask(out, in, "Delete all values under the registry key " + key->display() + " (Yes/No)?")) {
            out << "The operation was cancelled by the user.\n";
            return 0;
        }
        RegValueInfo v;
        while (r == ERROR_SUCCESS && RegEnumValue(k, 0, v) == ERROR_SUCCESS) r = RegDeleteValue(k, v.name);
    } else {
        // A root given without a path is refused before any question is asked.
        if (key->path.empty()) return fail(err, "A root key cannot be deleted.");
        if (!o.force && !ask(out, in, "Delete the registry key " + key->display() + " (Yes/No)?")) {
            out << "The operation was cancelled by the user.\n";
            return 0;
        }
        r = deleteTree(root, key->path);
    }
    if (r != ERROR_SUCCESS) return fail(err, errorText(r));
    out << "The operation completed successfully.\n";
    return 0;
}

}  // namespace regtool
