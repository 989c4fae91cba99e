// A small program the process tests start. It reports on standard output what it
// received: the command line as the suite's programs read it, the window style, its
// arguments and how many inherited files it holds open. With MORVANE_PROBE_FIFO it
// first reads that pipe to its end, so a test decides when it ends; it exits with
// MORVANE_PROBE_EXIT (default 0).

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"

int main(int argc, char** argv) {
    if (const char* fifo = std::getenv("MORVANE_PROBE_FIFO")) {
        if (FILE* f = std::fopen(fifo, "r")) {
            while (std::fgetc(f) != EOF) {
            }
            std::fclose(f);
        }
    }
    int inherited = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) ++inherited;
        }
        closedir(d);
    }
    std::printf("cmdline=[%s]\n", platform::commandLine(argc, argv).c_str());
    std::printf("style=%d\n", platform::startWindowStyle());
    std::printf("inherited=%d\n", inherited);
    for (int i = 1; i < argc; ++i) std::printf("arg=[%s]\n", argv[i]);
    const char* code = std::getenv("MORVANE_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
