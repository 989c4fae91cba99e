#pragma once
// morvane-printui: the printer installation that Setup starts on the NT family as
//
//     rundll32 printui.dll,PrintUIEntry /if /f <driver list> /r "<port>" /m "<driver>" /b "<name>" /z
//     rundll32 printui.dll,PrintUIEntry /dl /n"<name>"
//
// (the program-name table turns "rundll32" into morvane-printui). It carries out these
// two forms on the spooler layer and nothing else; switches that change nothing here
// (/z, /q, /u, /Y) are accepted and ignored. No window: what goes wrong goes to stderr.

#include <ostream>
#include <string>
#include <vector>

namespace printui {

enum class Action { None, Install, Delete };

struct Request {
    Action action = Action::None;
    std::string printerName;           // /b (install) or /n (delete)
    std::string driverFile;            // /f
    std::string port;                  // /r
    std::string driver;                // /m
    std::vector<std::string> ignored;  // harmless switches, in their order
};

struct ParseResult {
    bool ok = false;
    Request request;
    std::string error;  // why the command line is not understood
};

// The text after the program's name. It may begin with the entry point
// "printui.dll,PrintUIEntry" (any letter case); another entry point is refused.
// A value follows its switch as the next argument or glued to it (/n"Morvane").
// The driver list's path may stand without quotes and with blanks: it runs up to
// the next switch.
ParseResult parseCommandLine(const std::string& text);

// Exit codes.
enum : int { kDone = 0, kRefused = 1, kBadCommandLine = 2 };

int run(const Request& request, std::ostream& err);

// Parses and runs; the program's exit code.
int PrintUIEntry(const std::string& commandLine, std::ostream& err);

}  // namespace printui
