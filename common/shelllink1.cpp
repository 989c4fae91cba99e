/*
 * Builds freedesktop desktop entries as shortcuts and maps special folder numbers to XDG folders.
 * CreateShortcut picks an Exec command from the target and quotes each argument with execArgument.
 * It escapes every value with escapeValue, then hands the text to writeReplacing, which writes a
 * temporary file beside the destination and renames it over. SpecialFolderPath reads XDG_DATA_DIRS
 * or XDG_DATA_HOME on each call and ignores any entry that is not an absolute path.
 */
#include "common/shelllink1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/registry_facts.h"

namespace shelllink1 {
namespace {

// Only an absolute value counts: an unset, empty or relative value gives fallback, so
// XDG_DATA_HOME=data gives the home default.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v == '/' ? std::string(v) : fallback;
}

std::string firstDataDir() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs ? dirs : "";
    // Walks the colon-separated list; start may equal size, so a trailing empty entry is still
    // visited. "relative::/usr/share" skips two entries and returns "/usr/share"; an unset list,
    // or one with no absolute entry, gives /usr/local/share.
    for (std::size_t start = 0; start <= list.size();) {
        auto colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir[0] == '/') return dir;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "/usr/local/share";
}

std::string userDataDir() {
    return envOr("XDG_DATA_HOME", platform::homeDir() + "/.local/share");
}

// A string value of a desktop entry.
std::string escapeValue(const std::string& s) {
    // Applies the desktop entry escapes for backslash, newline, tab and carriage return; a space
    // becomes \s only as the first character, so " a b" gives "\sa b".
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line, before the value is escaped as a whole.
std::string execArgument(const std::string& arg) {
    // A quoted argument gets a backslash before each ", `, $ and \, and a percent sign is doubled
    // whether quoted or not. For example, 50% off becomes "50%% off" in quotes, and an empty
    // argument becomes a pair of quotes.
    static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    if (quote) out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';  // a literal percent sign, not a field code
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No slash gives "", and a slash only at the front gives "/": "/x" gives "/", "a/b" gives "a".
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isProgramFile(const std::string& path) {
    struct stat st;
    // access checks execute permission for the real user, and a directory fails S_ISREG.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool endsWithIgnoringCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

bool writeReplacing(const std::string& file, const std::string& text) {
    std::string tmpl = file + ".XXXXXX";
    // The temporary name sits in the destination folder, so rename stays on one filesystem and
    // replaces the old file in one step. mkstemp creates the file readable only by its owner,
    // hence the fchmod to 0644.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;
    // Loops because write may store fewer bytes than asked; any error stops the loop and the
    // temporary file is removed below.
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0)
            ok = false;
        else
            done += std::size_t(n);
    }
    // A failing close fails the whole write, and ok keeps any earlier failure.
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(tmpl.c_str(), file.c_str()) == 0;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

}  // namespace

std::string SpecialFolderPath(int folderId) {
    switch (folderId) {
        case CSIDL_COMMON_PROGRAMS:
            // Root writes to the first system data folder and any other user to their own data
            // folder, so both Programs ids give the same folder for a non-root user.
            return (geteuid() == 0 ? firstDataDir() : userDataDir()) + "/applications";
        case CSIDL_PROGRAMS:
            return userDataDir() + "/applications";
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            return platform::desktopFolder();
        default:
            return "";
    }
}

std::string shortcutFileName(const std::string& linkFile) {
    if (endsWithIgnoringCase(linkFile, ".lnk")) return linkFile.substr(0, linkFile.size() - 4) + ".desktop";
    return linkFile;
}

bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& arguments,
                    const std::string& description, const std::string& workingDirectory) {
    if (target.empty() || linkFile.empty()) return false;
    const std::string file = shortcutFileName(linkFile);
    std::string name = baseName(file);
    if (endsWithIgnoringCase(name, ".desktop")) name.resize(name.size() - 8);

    std::string exec;
    std::string native = platform::nativeProgramName(target);
    // A name from nativeProgramName is joined to target's folder: if it returns "x" for
    // /opt/m/x.exe, the program is /opt/m/x. Otherwise an executable target runs itself, and
    // anything else is opened with xdg-open and gets no arguments.
    std::string program = !native.empty()
                              ? (folderOf(target).empty() ? native : folderOf(target) + "/" + native)
                          : isProgramFile(target) ? target
                                                  : "";
    if (!program.empty()) {
        exec = execArgument(program);
        for (const auto& arg : platform::splitArguments(arguments)) exec += " " + execArgument(arg);
    } else {
        exec = "xdg-open " + execArgument(target);
    }

    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + escapeValue(name) + "\n";
    if (!description.empty()) text += "Comment=" + escapeValue(description) + "\n";
    // Exec is escaped twice, quoting first and value escaping second, so a backslash inside a
    // quoted argument ends up as four: a\b becomes "a\\b", then "a\\\\b".
    text += "Exec=" + escapeValue(exec) + "\n";
    if (!workingDirectory.empty()) text += "Path=" + escapeValue(workingDirectory) + "\n";
    text += "Terminal=false\n";
    // Every shortcut the suite makes leads to one of its programs or its manual: with the
    // program icon and a menu category, menus file them with Morvane and not under "Other".
    text += "Icon=morvane\nCategories=Office;Graphics;\n";
    return writeReplacing(file, text);
}

}  // namespace shelllink1
