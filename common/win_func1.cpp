/*
 * Decides how a file, program or address is handed off. shellExecute starts a suite or native
 * program directly, runs an HKCR association command whose "%1" fillCommand has filled in, or
 * falls back to xdg-open for "open". ShellOpen wraps it, lets window events run and reduces the
 * code to success above 32. FindProgramFilesDir tries the environment, then the HTML handler's
 * location, then the platform default. A registry text that is empty or the not-found marker
 * counts as unset.
 */
#include "common/win_func1.h"

#include <sys/stat.h>

#include <cctype>

#include "common/registery1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "ui/application.h"

namespace WinFunc1 {
namespace {

std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isSet(const std::string& registryText) {
    return !registryText.empty() && registryText != Registery1::kKeyNotFound;
}

// "http://...", "mailto:..." - a scheme of two letters or more, so "C:" is none.
std::string schemeOf(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() &&
           (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
        ++i;
    if (i < 2 || i >= s.size() || s[i] != ':' || !std::isalpha(static_cast<unsigned char>(s[0]))) return "";
    return s.substr(0, i);
}

std::string extensionOf(const std::string& path) {
    // Only the part after the last '/' is searched. "/a.b/c" gives "" and "/a/b.tar.gz" gives
    // ".gz". A leading dot (".bashrc", dot at 0) means no extension.
    std::string base =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

std::string command(const std::string& classKey, const std::string& verb) {
    return Registery1::ReadRegString("HKCR", classKey + "\\shell\\" + verb + "\\command", "");
}

int start(const std::string& commandLine, int showMode) {
    // Every start failure becomes SE_ERR_FNF (2) and success becomes 42, so ShellOpen's test for
    // above 32 separates the two.
    return platform::StartProcess(commandLine, showMode).ok() ? kShellStarted : SE_ERR_FNF;
}

int openWithDesktop(const std::string& verb, const std::string& file, int showMode) {
    // The desktop fallback knows only "open"; any other verb without an association gives
    // SE_ERR_NOASSOC (31).
    if (verb != "open") return SE_ERR_NOASSOC;
    return start("xdg-open " + platform::quoteArgument(file), showMode);
}

bool under(const std::string& path, const std::string& dir) {
    // The separator test keeps "/opt" from matching "/optional/x", and a path equal to dir is not
    // under it.
    return !dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

}  // namespace

std::string fillCommand(const std::string& cmd, const std::string& file) {
    std::string out;
    bool quoted = false;
    // quoted follows the command's own double quotes, so each "%1" is escaped for the context it
    // sits in.
    for (std::size_t i = 0; i < cmd.size();) {
        char c = cmd[i];
        if (c == '\\') {
            std::size_t k = 0;
            while (i < cmd.size() && cmd[i] == '\\') ++k, ++i;
            out.append(k, '\\');
            // An odd run of backslashes before a quote escapes it. The quote is copied literally
            // and does not toggle quoted.
            if (k % 2 && i < cmd.size() && cmd[i] == '"') out += cmd[i++];  // an escaped, literal quote
        } else if (c == '"') {
            // Inside quotes a doubled quote is one literal quote; both are copied and the text
            // stays quoted.
            if (quoted && i + 1 < cmd.size() && cmd[i + 1] == '"') {
                out += "\"\"";
                i += 2;
            } else {
                quoted = !quoted;
                out += c;
                ++i;
            }
        } else if (c == '%' && i + 1 < cmd.size() && cmd[i + 1] == '1') {
            i += 2;
            if (!quoted) {
                out += platform::quoteArgument(file);
                continue;
            }
            // Inside the command's own quotes: escape what would end or bend them.
            std::size_t backslashes = 0;
            for (char f : file) {
                if (f == '\\') {
                    ++backslashes;
                    continue;
                }
                // Backslashes before a quote in the file are doubled plus one: a"b becomes a\"b.
                // Other backslash runs stay as they are.
                out.append(f == '"' ? backslashes * 2 + 1 : backslashes, '\\');
                out += f;
                backslashes = 0;
            }
            bool closes = i < cmd.size() && cmd[i] == '"';
            out.append(closes ? backslashes * 2 : backslashes, '\\');
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

int shellExecute(const std::string& verbAsked, const std::string& file, int showMode) {
    // An empty verb means "open"; verbs are looked up in lower case.
    const std::string verb = verbAsked.empty() ? "open" : lowerAscii(verbAsked);
    if (file.empty()) return SE_ERR_FNF;
    struct stat st;
    const bool exists = stat(file.c_str(), &st) == 0;

    // Programs come first: a native program name, or an existing suite program, is resolved and
    // started without arguments. If it cannot be resolved the result is SE_ERR_FNF.
    if (!platform::nativeProgramName(file).empty() || (exists && platform::isSuiteProgram(file))) {
        std::string program = platform::resolveProgram(file);
        return program.empty() ? SE_ERR_FNF : start(platform::quoteArgument(program), showMode);
    }
    // A path that does not exist can only be an address. Without a scheme it fails; otherwise its
    // scheme key's command is used, or xdg-open.
    if (!exists) {
        std::string scheme = schemeOf(file);
        if (scheme.empty()) return SE_ERR_FNF;
        std::string cmd = command(scheme, verb);
        return isSet(cmd) ? start(fillCommand(cmd, file), showMode) : openWithDesktop(verb, file, showMode);
    }
    // Folders skip the association lookup and go straight to the desktop.
    if (!S_ISDIR(st.st_mode)) {
        std::string ext = extensionOf(file);
        std::string progId = ext.empty() ? "" : Registery1::ReadRegString("HKCR", ext, "");
        // The association is used only when both the ProgID and its verb's command are set;
        // otherwise the desktop fallback runs.
        if (isSet(progId)) {
            std::string cmd = command(progId, verb);
            if (isSet(cmd)) return start(fillCommand(cmd, file), showMode);
        }
    }
    return openWithDesktop(verb, file, showMode);
}

bool ShellOpen(const std::string& file, int showMode, const std::string& verb) {
    int result = shellExecute(verb, file, showMode);
    ui::DoEvents();
    ui::DoEvents();
    return result > 32;
}

std::string FindProgramFilesDir() {
    // The environment value wins as it is, even with a trailing separator.
    std::string fromEnv = platform::GetEnv("programfiles");
    if (!fromEnv.empty()) return fromEnv;
    std::string handler = Registery1::ReadRegString("HKCR", "htmlfile\\shell\\open\\command", "");
    if (isSet(handler)) {
        // On Windows the handler's drive and first folder; here the program folder
        // that holds the handler's own folder.
        std::string program = platform::splitCommandLine(handler).program;
        // The roots are checked in order and the first that holds the handler's program is
        // returned.
        for (const std::string& root :
             {platform::programFilesDir(), std::string("/opt"), platform::homeDir() + "/.local/opt"})
            if (under(program, root)) return root;
    }
    return platform::programFilesDir();
}

}  // namespace WinFunc1
