/*
 * Finds, from the XDG configuration and data folders, which desktop file handles a MIME type, and
 * whether a mail program is on PATH, and turns both into registry facts. defaultApplicationFor
 * walks the mimeapps.list files of each folder with desktop-specific prefixes first, taking the
 * first listed id that installed finds under some data folder's applications, then falls back to
 * the older defaults and caches. mailFacts builds a key from the variables that decide the answer
 * and, under g_mutex, recomputes the program and the default flag only when that key changes.
 */
#include "mail_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string envOr(const char* name, const std::string& fallback) {
    std::string v = envText(name);
    return v.empty() ? fallback : v;
}

std::string lowerAscii(std::string s) {
    // Only ASCII letters change, whatever the locale.
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    // A line of only blanks trims to "".
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // Using <= keeps empty fields: "a::b" gives "a", "", "b", "a:" gives "a", "", and "" gives one
    // empty field.
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only HOME counts here; when it is unset the defaults become "/.config" and "/.local/share".
std::string homeDir() {
    return envText("HOME");
}

// The folders of the association rules; an unset or empty variable takes its default.
std::vector<std::string> configDirs() {
    // The user folder comes first, so its lists take precedence over the system ones.
    std::vector<std::string> dirs{envOr("XDG_CONFIG_HOME", homeDir() + "/.config")};
    for (auto& d : splitAt(envOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        if (!d.empty()) dirs.push_back(d);
    return dirs;
}

std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs{envOr("XDG_DATA_HOME", homeDir() + "/.local/share")};
    for (auto& d : splitAt(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        if (!d.empty()) dirs.push_back(d);
    return dirs;
}

// A desktop id names applications/<id>, where each "-" may also stand for a
// subfolder ("kde4-kmail.desktop" is also kde4/kmail.desktop).
bool desktopFileIn(const std::string& dir, const std::string& id) {
    // Ids containing a slash are refused, so an id cannot reach outside the applications folder.
    if (id.empty() || id.find('/') != std::string::npos) return false;
    if (isFile(dir + "/" + id)) return true;
    // Each dash is tried as a folder boundary in turn, recursing for further dashes:
    // "a-b-c.desktop" also finds a/b-c.desktop, a/b/c.desktop and a-b/c.desktop.
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        std::string sub = dir + "/" + id.substr(0, dash);
        if (isDir(sub) && desktopFileIn(sub, id.substr(dash + 1))) return true;
    }
    return false;
}

bool installed(const std::string& id, const std::vector<std::string>& data) {
    return std::any_of(data.begin(), data.end(),
                       [&](const std::string& d) { return desktopFileIn(d + "/applications", id); });
}

// The value list of key in the given section ("" = any section) of an ini-style file.
std::vector<std::string> listedIds(const std::string& file, const std::string& section,
                                   const std::string& key) {
    // A missing file leaves the stream failed and gives an empty list.
    std::ifstream in(file);
    std::string line, current;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // The header is kept with its brackets, so the section argument must include them,
            // e.g. "[Default Applications]".
            current = line;
            continue;
        }
        // With an empty section, lines before the first header match as well.
        if (!section.empty() && current != section) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line.substr(0, eq)) != key) continue;
        std::vector<std::string> ids;
        for (auto& id : splitAt(line.substr(eq + 1), ';'))
            if (!trim(id).empty()) ids.push_back(trim(id));
        // Only the first line with the key counts, even when its list is empty.
        return ids;
    }
    return {};
}

std::string searchPath(const std::string& name) {
    for (auto& dir : splitAt(envText("PATH"), ':')) {
        // Only absolute entries: an empty or relative one would mean whatever folder
        // the program happens to work in.
        if (dir.empty() || dir[0] != '/') continue;
        std::string candidate = dir + "/" + name;
        if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::mutex g_mutex;

}  // namespace

std::string defaultApplicationFor(const std::string& mimeType) {
    std::vector<std::string> data = dataDirs();
    std::vector<std::string> listDirs = configDirs();
    // Configuration folders come before the data folders' applications subfolders.
    for (auto& d : data) listDirs.push_back(d + "/applications");
    std::vector<std::string> prefixes;
    for (auto& desktop : splitAt(envText("XDG_CURRENT_DESKTOP"), ':'))
        if (!desktop.empty()) prefixes.push_back(lowerAscii(desktop) + "-");
    // The empty prefix goes last, so with XDG_CURRENT_DESKTOP "A:B" each folder is read as
    // a-mimeapps.list, b-mimeapps.list, then mimeapps.list.
    prefixes.push_back("");

    for (auto& dir : listDirs)
        for (auto& prefix : prefixes)
            for (auto& id :
                 listedIds(dir + "/" + prefix + "mimeapps.list", "[Default Applications]", mimeType))
                if (installed(id, data)) return id;
    // Older defaults and the caches that update-desktop-database keeps.
    for (auto& d : data)
        for (const char* file : {"defaults.list", "mimeinfo.cache"}) {
            auto ids = listedIds(d + "/applications/" + file, "", mimeType);
            // Only the first id of these older files is tried.
            if (!ids.empty() && installed(ids.front(), data)) return ids.front();
        }
    return {};
}

bool isThunderbirdDesktopId(const std::string& desktopId) {
    // Any id containing either name in any letter case matches.
    std::string id = lowerAscii(desktopId);
    return id.find("thunderbird") != std::string::npos || id.find("icedove") != std::string::npos;
}

std::string thunderbirdProgram() {
    return searchPath("thunderbird");
}

void mailFacts(std::vector<RegistryFact>& out) {
    static std::string lastKey;
    static std::string program;
    static bool isDefault = false;
    static bool known = false;
    std::string key;
    // The NUL after each value keeps neighbouring values apart: "ab" then "" differs from "a" then
    // "b".
    for (const char* name : {"HOME", "PATH", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                             "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"})
        key += envText(name) + '\0';
    {
        std::lock_guard lock(g_mutex);
        // Only variable changes are noticed; edited association files or a newly installed program
        // count from the next change of a variable.
        if (!known || key != lastKey) {
            program = thunderbirdProgram();
            // Without a program to start, Thunderbird as handler changes nothing.
            isDefault =
                !program.empty() && isThunderbirdDesktopId(defaultApplicationFor("x-scheme-handler/mailto"));
            lastKey = key;
            known = true;
        }
        // The statics are read while the lock is still held, so another thread cannot change them
        // halfway.
        if (program.empty()) return;
        // The program path is quoted so a path with spaces stays one argument.
        out.push_back({HKEY_LOCAL_MACHINE, kMozillaCommandKey, "", "\"" + program + "\" -mail"});
        if (isDefault) out.push_back({HKEY_LOCAL_MACHINE, kMailClientsKey, "", "Mozilla"});
    }
}

}  // namespace platform
