/*
 * Registers and removes desktop pieces in freedesktop.org layouts: a hidden desktop entry that
 * opens PostScript files, its entries in mimeapps.list, a shared-mime-info package that maps *.prn
 * to PostScript, an autostart entry, a CUPS backend and theme icons. Every file is written through
 * WriteFileReplacing, which makes the folder and renames a finished temporary file onto the
 * target. DataDir and ConfigDir pick a per-user or an all-users location for each piece. After
 * writing, the matching database tool runs when it is installed, so the desktop sees the change.
 */
#include "setup/desktop_integration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"

namespace DesktopIntegration {

namespace fs = std::filesystem;

namespace {

// A relative or empty value is ignored, as the base directory rules require.
std::string envDir(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : fallback;
}

// The first absolute entry of a colon-separated list, else the fallback.
std::string firstOf(const char* name, const std::string& fallback) {
    // For example, XDG_DATA_DIRS="share:/usr/share:/opt/share" gives "/usr/share"; when it is
    // unset or holds no absolute entry, the fallback is used.
    const char* v = std::getenv(name);
    if (!v) return fallback;
    std::stringstream list(v);
    for (std::string entry; std::getline(list, entry, ':');)
        if (!entry.empty() && entry[0] == '/') return entry;
    return fallback;
}

std::string readAll(const std::string& path) {
    // A missing or unreadable file reads as an empty string, which callers treat as an empty list
    // or as nothing to copy.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Runs a desktop database tool on a folder when the tool is installed, and waits for it;
// without the tool the desktop reads the files the next time the database is rebuilt.
void runTool(const char* name, const std::vector<std::string>& args) {
    // The tool is started hidden with its output discarded, then waited for through waitForExit
    // with a limit of 60000.
    std::string tool = platform::resolveProgram(name);
    if (tool.empty()) return;
    platform::StartOptions quiet;
    quiet.stdoutPath = "/dev/null";
    quiet.stderrPath = "/dev/null";
    std::string command = platform::quoteArgumentAlways(tool);
    for (const auto& a : args) command += " " + platform::quoteArgumentAlways(a);
    platform::StartResult r = platform::StartProcess(command, platform::vbHide, quiet);
    if (!r.ok()) return;
    platform::ProcessHandle h = platform::OpenProcess(r.pid);
    platform::waitForExit(h, 60000);
    platform::CloseHandle(h);
}

void updateMimeDatabase(const std::string& dataDir) {
    runTool("update-mime-database", {dataDir + "/mime"});
}

void updateDesktopDatabase(const std::string& dataDir) {
    std::error_code ec;
    if (fs::is_directory(dataDir + "/applications", ec))
        runTool("update-desktop-database", {dataDir + "/applications"});
}

// The icon theme's cache; the tool makes none where the folder is no theme (no index.theme).
void updateIconCache(const std::string& dataDir) {
    std::error_code ec;
    if (fs::is_directory(dataDir + "/icons/hicolor", ec))
        runTool("gtk-update-icon-cache", {"-q", dataDir + "/icons/hicolor"});
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    std::stringstream in(value);
    // Items are trimmed and empty ones dropped, so " a; ;b" gives a and b.
    for (std::string item; std::getline(in, item, ';');)
        if (!trim(item).empty()) items.push_back(trim(item));
    return items;
}

std::string joinList(const std::vector<std::string>& items) {
    std::string out;
    // Each item gets a trailing semicolon, as desktop files write lists: a and b give "a;b;".
    for (const auto& i : items) out += i + ";";
    return out;
}

// Changes the list of key in section; edit gets the list and gives the new one (an
// empty one removes the line). A missing section or key is added when the list is not
// empty.
std::string editMimeList(const std::string& text, const std::string& section, const std::string& key,
                         const std::function<std::vector<std::string>(std::vector<std::string>)>& edit) {
    // Only the first header equal to [section] after trimming is edited; its body ends at the next
    // line that starts with '['.
    std::vector<std::string> lines = splitLines(text);
    const std::string header = "[" + section + "]";
    std::size_t sectionAt = lines.size(), end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (t == header) {
            sectionAt = i;
            end = lines.size();
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                std::string u = trim(lines[j]);
                if (!u.empty() && u[0] == '[') {
                    end = j;
                    break;
                }
            }
            break;
        }
    }
    if (sectionAt < lines.size()) {
        for (std::size_t i = sectionAt + 1; i < end; ++i) {
            auto eq = lines[i].find('=');
            // Only the first line whose trimmed key matches is changed; later duplicates stay as
            // they are.
            if (eq == std::string::npos || trim(lines[i].substr(0, eq)) != key) continue;
            auto items = edit(splitList(lines[i].substr(eq + 1)));
            if (items.empty())
                lines.erase(lines.begin() + static_cast<long>(i));
            else
                lines[i] = key + "=" + joinList(items);
            return joinLines(lines);
        }
        // The section is present but the key is not, so edit sees an empty list.
        auto items = edit({});
        if (!items.empty()) {
            // After the section's last line that is not empty.
            std::size_t at = end;
            while (at > sectionAt + 1 && trim(lines[at - 1]).empty()) --at;
            // The key goes before any trailing blank lines: for "[A]", "x=1;", "", "[B]" the new
            // key lands right after "x=1;".
            lines.insert(lines.begin() + static_cast<long>(at), key + "=" + joinList(items));
        }
        return joinLines(lines);
    }
    auto items = edit({});
    // With no section and nothing to add, the text comes back unchanged, byte for byte.
    if (items.empty()) return text;
    // A blank line separates the new section from the earlier text.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back(header);
    lines.push_back(key + "=" + joinList(items));
    return joinLines(lines);
}

// The entry is made the default and is also listed as added, in both mimeapps.list sections.
const char* const kMimeSections[] = {"Default Applications", "Added Associations"};

}  // namespace

std::string DataDir(bool forAllUsers) {
    return forAllUsers ? firstOf("XDG_DATA_DIRS", "/usr/local/share")
                       : envDir("XDG_DATA_HOME", platform::homeDir() + "/.local/share");
}

std::string ConfigDir(bool forAllUsers) {
    return forAllUsers ? firstOf("XDG_CONFIG_DIRS", "/etc/xdg")
                       : envDir("XDG_CONFIG_HOME", platform::homeDir() + "/.config");
}

std::string ConverterEntryPath(bool forAllUsers) {
    return DataDir(forAllUsers) + "/applications/" + kConverterEntry;
}
std::string AutostartEntryPath(bool forAllUsers) {
    return ConfigDir(forAllUsers) + "/autostart/" + kAutostartEntry;
}
std::string MimePackagePath(bool forAllUsers) {
    return DataDir(forAllUsers) + "/mime/packages/" + kMimePackage;
}
std::string MimeAppsListPath(bool forAllUsers) {
    return ConfigDir(forAllUsers) + "/mimeapps.list";
}
std::string MimeInfoCachePath(bool forAllUsers) {
    return DataDir(forAllUsers) + "/applications/mimeinfo.cache";
}

std::string ExecArgument(const std::string& arg) {
    // Quoting follows the desktop entry Exec rules. An argument with a reserved character is put
    // in double quotes, with double quote, backquote, $ and backslash escaped. Every % is doubled
    // whether quoted or not, so "50%" becomes "50%%", and "/opt/a b" is wrapped in quotes.
    bool quote = arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out = quote ? "\"" : "";
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    // The key's value is itself a string whose backslashes are escaped.
    std::string escaped;
    // Each backslash is then doubled once more, so a path holding one backslash ends up with four
    // in the file.
    for (char c : out) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AddToMimeList(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& entry) {
    return editMimeList(text, section, key, [&](std::vector<std::string> items) {
        // An entry already listed is moved to the front rather than repeated: adding c to "a;b;c;"
        // gives "c;a;b;".
        std::erase(items, entry);
        items.insert(items.begin(), entry);
        return items;
    });
}

std::string RemoveFromMimeList(const std::string& text, const std::string& section, const std::string& key,
                               const std::string& entry) {
    return editMimeList(text, section, key, [&](std::vector<std::string> items) {
        // Removing the last item removes the key's whole line.
        std::erase(items, entry);
        return items;
    });
}

bool WriteFileReplacing(const std::string& path, const std::string& text, unsigned mode) {
    fs::path p(path);
    std::error_code ec;
    // A folder that cannot be made makes mkostemp fail, which gives false.
    fs::create_directories(p.parent_path(), ec);
    std::string tmp = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file with owner-only access, so fchmod sets the final mode before the
    // rename makes the file visible.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    // close runs even when writing failed, and its own failure also counts.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    // On failure the target keeps its old content and the temporary file is removed.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool RegisterAssociation(const std::string& converterProgram, bool forAllUsers) {
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Morvane\n"
        "Exec=" +
        ExecArgument(converterProgram) +
        " %f\n"
        "MimeType=" +
        std::string(kPostScriptType) +
        ";\n"
        "NoDisplay=true\n"
        "Terminal=false\n"
        "Icon=morvane\n"
        "Categories=Office;Graphics;\n";
    bool ok = WriteFileReplacing(ConverterEntryPath(forAllUsers), entry, 0644);

    // A missing mimeapps.list reads as empty, and the edit then adds both sections.
    std::string list = readAll(MimeAppsListPath(forAllUsers));
    for (const char* section : kMimeSections)
        list = AddToMimeList(list, section, kPostScriptType, kConverterEntry);
    // The write comes before && ok, so it runs even after an earlier failure; ok ends true only if
    // all three writes succeeded.
    ok = WriteFileReplacing(MimeAppsListPath(forAllUsers), list, 0644) && ok;

    std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/postscript\">\n"
        "    <glob pattern=\"*.prn\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    ok = WriteFileReplacing(MimePackagePath(forAllUsers), package, 0644) && ok;
    // The databases are rebuilt whether or not the writes succeeded.
    updateMimeDatabase(DataDir(forAllUsers));
    updateDesktopDatabase(DataDir(forAllUsers));
    return ok;
}

void UnregisterAssociation(bool forAllUsers) {
    removeFile(ConverterEntryPath(forAllUsers));
    std::string path = MimeAppsListPath(forAllUsers);
    std::error_code ec;
    // Without a mimeapps.list there is nothing to take the entry out of, and none is created.
    if (fs::exists(path, ec)) {
        std::string list = readAll(path);
        for (const char* section : kMimeSections)
            list = RemoveFromMimeList(list, section, kPostScriptType, kConverterEntry);
        WriteFileReplacing(path, list, 0644);
    }
    if (fs::exists(MimePackagePath(forAllUsers), ec)) {
        removeFile(MimePackagePath(forAllUsers));
        updateMimeDatabase(DataDir(forAllUsers));
    }
    // The desktop's cache of which entry opens which type must not send PostScript to the
    // entry that is gone: rebuilt, and where the tool is missing our name is taken out.
    std::string cache = MimeInfoCachePath(forAllUsers);
    if (fs::exists(cache, ec)) {
        updateDesktopDatabase(DataDir(forAllUsers));
        std::string text = readAll(cache);
        // The file is rewritten only when the entry is still in it after the rebuild. Only keys
        // whose value names the entry, searched after the '=', are edited, in the [MIME Cache]
        // section.
        if (text.find(kConverterEntry) != std::string::npos) {
            std::string edited = text;
            for (const auto& line : splitLines(text)) {
                auto eq = line.find('=');
                if (eq != std::string::npos && line.find(kConverterEntry, eq) != std::string::npos)
                    edited = RemoveFromMimeList(edited, "MIME Cache", trim(line.substr(0, eq)),
                                                kConverterEntry);
            }
            WriteFileReplacing(cache, edited, 0644);
        }
    }
}

bool HoldsOnlyEmptySections(const std::string& text) {
    for (const auto& line : splitLines(text)) {
        std::string t = trim(line);
        // Blank lines, headers and # comments are all the text may hold; empty text also gives
        // true.
        if (!t.empty() && t[0] != '[' && t[0] != '#') return false;
    }
    return true;
}

bool RegisterAutostart(const std::string& assistantProgram, const std::string& name, bool forAllUsers) {
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        name +
        "\n"
        "Exec=" +
        ExecArgument(assistantProgram) +
        "\n"
        "Terminal=false\n"
        "Icon=morvane\n"
        "X-GNOME-Autostart-enabled=true\n";
    // The autostart entry carries no MimeType and is replaced whole on each call.
    return WriteFileReplacing(AutostartEntryPath(forAllUsers), entry, 0644);
}

void UnregisterAutostart(bool forAllUsers) {
    removeFile(AutostartEntryPath(forAllUsers));
}

std::string CupsBackendDir() {
    // A non-empty override from the environment names the server folder, and its backend subfolder
    // is used. Otherwise the first of the two usual folders that exists is used, else the first of
    // them.
    if (const char* d = std::getenv("MORVANE_CUPS_SERVERBIN"); d && *d) return std::string(d) + "/backend";
    std::error_code ec;
    for (const char* dir : {"/usr/lib/cups/backend", "/usr/libexec/cups/backend"})
        if (fs::is_directory(dir, ec)) return dir;
    return "/usr/lib/cups/backend";
}

bool InstallCupsBackend(const std::string& backendProgram) {
    if (backendProgram.empty()) return false;
    std::string data = readAll(backendProgram);
    // An empty or unreadable program file is refused rather than installed as an empty backend.
    if (data.empty()) return false;
    // 0700: CUPS runs a backend that others may not execute as root, which the backend
    // needs to give each job to the user who printed it.
    return WriteFileReplacing(CupsBackendDir() + "/morvane", data, 0700);
}

void RemoveCupsBackend() {
    removeFile(CupsBackendDir() + "/morvane");
}

std::vector<std::string> IconFiles(const std::string& themeDir) {
    std::vector<std::string> found;
    std::error_code ec;
    // Each entry of the theme folder is taken as a size folder; a missing theme folder gives no
    // entries and an empty list.
    for (const auto& size : fs::directory_iterator(themeDir, ec)) {
        for (const char* name : {"morvane.png", "morvane.svg"}) {
            fs::path icon = size.path() / "apps" / name;
            // Paths are kept relative to the theme, a size folder, then apps, then the file name,
            // so the same list can be placed under another theme folder.
            if (fs::is_regular_file(icon, ec)) found.push_back(fs::relative(icon, themeDir, ec).string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string IconThemeDir(bool forAllUsers) {
    return DataDir(forAllUsers) + "/icons/hicolor";
}

std::vector<std::string> InstallIcons(const std::string& sourceThemeDir, bool forAllUsers) {
    std::vector<std::string> placed;
    for (const auto& rel : IconFiles(sourceThemeDir)) {
        std::string data = readAll(sourceThemeDir + "/" + rel);
        std::string target = IconThemeDir(forAllUsers) + "/" + rel;
        // A source that reads as empty is skipped; the list holds only the targets written.
        if (!data.empty() && WriteFileReplacing(target, data, 0644)) placed.push_back(target);
    }
    // The icon cache is refreshed only when something was placed.
    if (!placed.empty()) updateIconCache(DataDir(forAllUsers));
    return placed;
}

void RemoveIcons(bool forAllUsers) {
    // The list comes from the installed theme, so only icons that are actually there are removed.
    std::vector<std::string> icons = IconFiles(IconThemeDir(forAllUsers));
    for (const auto& rel : icons) removeFile(IconThemeDir(forAllUsers) + "/" + rel);
    if (!icons.empty()) updateIconCache(DataDir(forAllUsers));
}

}  // namespace DesktopIntegration
