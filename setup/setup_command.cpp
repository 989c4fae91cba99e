/*
 * Turns Setup's command line into a SetupCommand. "setup" as the first word selects installation
 * with /S and one /D=<folder>; any other first word keeps the default mode and allows only /S. The
 * first word that fits no rule makes the result Invalid, with that word as its problem.
 */
#include "setup/setup_command.h"

#include <vector>

#include "platform/process.h"

namespace mSetup1 {

namespace {

bool isSilentSwitch(const std::string& arg) {
    return arg == "/S" || arg == "/s";
}

bool isFolderSwitch(const std::string& arg) {
    return arg.size() >= 3 && arg[0] == '/' && (arg[1] == 'D' || arg[1] == 'd') && arg[2] == '=';
}

SetupCommand invalid(const std::string& word) {
    SetupCommand c;
    c.mode = SetupCommand::Mode::Invalid;
    c.problem = word;
    return c;
}

}  // namespace

SetupCommand ParseSetupCommand(const std::string& commandLine) {
    std::vector<std::string> args = platform::splitArguments(commandLine);
    SetupCommand c;
    if (!args.empty() && args[0] == "setup") {
        c.mode = SetupCommand::Mode::Install;
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (isSilentSwitch(a)) {
                c.silent = true;
            } else if (isFolderSwitch(a) && c.installDir.empty()) {
                // A second /D= falls through to Invalid. Trailing slashes are removed before the
                // check, so "/D=/opt/mv//" gives "/opt/mv", while "/D=/" stays "/" and is
                // rejected.
                std::string dir = a.substr(3);
                while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
                // The removal deletes the files of this folder: it must be a folder of its
                // own, never the root.
                if (dir.empty() || dir[0] != '/' || dir == "/") return invalid(a);
                c.installDir = dir;
            } else {
                return invalid(a);
            }
        }
        return c;
    }
    for (const std::string& a : args)
        if (isSilentSwitch(a)) c.silent = true;
    // Without /S, any words are accepted; with it, every other word, such as "x" in "x /S", makes
    // the command Invalid.
    if (c.silent)
        for (const std::string& a : args)
            if (!isSilentSwitch(a)) return invalid(a);
    return c;
}

}  // namespace mSetup1
