// gswin32c: the console Ghostscript the suite starts, standing in for the Windows
// program. It becomes the distribution's gs (exec), so gs's output and exit code
// are the caller's to see.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gsbridge/bridge_args.h"
#include "platform/ghostscript_facts.h"

// Kept in the program file: the converter and Setup read it there to tell a bridge
// (which converts nothing without gs) from a Ghostscript of its own.
[[gnu::used]] static const char* const kMark = platform::kGhostscriptBridgeMark;

int main(int argc, char** argv) {
    std::string gs = platform::ghostscriptProgram();
    if (gs.empty()) {
        std::fprintf(
            stderr, "gswin32c: Ghostscript not found (install the package ghostscript, or set MORVANE_GS)\n");
        return 127;
    }
    std::vector<std::string> args =
        gsbridge::translateArguments(std::vector<std::string>(argv + 1, argv + argc));
    std::vector<char*> gsArgv;
    gsArgv.push_back(gs.data());
    for (auto& a : args) gsArgv.push_back(a.data());
    gsArgv.push_back(nullptr);
    ::execv(gs.c_str(), gsArgv.data());
    int err = errno;
    std::fprintf(stderr, "gswin32c: cannot run %s: %s\n", gs.c_str(), std::strerror(err));
    return err == ENOENT ? 127 : 126;
}
