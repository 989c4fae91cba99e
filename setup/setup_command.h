#pragma once
// What Setup's command line asks for. The word "setup" installs; an administrator who
// installs from a script adds /S (no windows, no questions, one line per step on standard
// output) and /D=<folder> (another install folder). Anything else removes the suite, after
// asking, or without asking with /S.

#include <string>

namespace mSetup1 {

struct SetupCommand {
    enum class Mode { Install, Remove, Invalid };
    Mode mode = Mode::Remove;
    bool silent = false;
    // From /D=: an absolute folder, "" when not given.
    std::string installDir;
    // Invalid: the word that was not understood.
    std::string problem;
};

// "setup" followed only by /S and /D=<folder> installs (a switch's letter in either case;
// /D= takes one argument, quoted when it holds blanks). After "setup" any other word is
// not understood: a mistyped switch must not turn an installation into a removal. Without
// "setup" first the command removes; /S alone (the uninstall entry's silent form) removes
// without asking, while /S beside other words is not understood, so that nothing is
// removed unasked by a command line that meant something else.
SetupCommand ParseSetupCommand(const std::string& commandLine);

}  // namespace mSetup1
