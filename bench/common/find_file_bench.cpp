// SearchDriveForFile beside find(1) on the same generated tree.
// Usage: find_file_bench [folders-per-level (10)] [files-per-folder (40)]
// Prints the median of five runs for a name that is missing (the whole tree is
// walked) and for one that lies in one deep folder.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/find_file1.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times five runs, each including any process start-up, and returns the middle value of the sorted
// times.
double medianMs(const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[2];
}

void runFind(const std::string& root, const std::string& name) {
    // -iname matches case-insensitively, like the lower-case "target.exe" query that finds
    // "Target.EXE". -xdev keeps find on one filesystem, and -quit stops it at the first match.
    auto r = platform::StartProcess("find " + platform::quoteArgument(root) + " -xdev -iname " +
                                        platform::quoteArgument(name) + " -print -quit",
                                    platform::vbHide, {"/dev/null", "", {}});
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        std::exit(1);
    }
    auto h = platform::OpenProcess(r.pid);
    platform::waitForExit(h, 600000);
    platform::CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv) {
    int width = argc > 1 ? std::atoi(argv[1]) : 10;
    int files = argc > 2 ? std::atoi(argv[2]) : 40;
    std::string tmpl = (fs::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    fs::path root = tmpl;

    long made = 0;
    fs::path last;
    // Makes width^3 leaf folders, e.g. 10 gives 1000 folders of 40 empty files each, 40000 files
    // in all; last ends as the final leaf created, which receives the target.
    for (int a = 0; a < width; ++a)
        for (int b = 0; b < width; ++b)
            for (int c = 0; c < width; ++c) {
                fs::path dir =
                    root / ("d" + std::to_string(a)) / ("d" + std::to_string(b)) / ("d" + std::to_string(c));
                fs::create_directories(dir);
                for (int f = 0; f < files; ++f, ++made)
                    std::ofstream(dir / ("file" + std::to_string(f) + ".dat"));
                last = dir;
            }
    std::ofstream(last / "Target.EXE");
    // Points from root/d0/d0 back up to root, a cycle that a walker following directory links
    // would go round.
    fs::create_directory_symlink("../..", root / "d0" / "d0" / "loop");

    const std::string r = root.string();
    std::printf("tree: %d^3 folders, %ld files, one symlink loop\n", width, made);
    std::printf("%-32s %12s %12s\n", "case", "SearchDrive", "find");
    // A missing name makes both tools visit every folder, so this row measures a full walk.
    std::printf("%-32s %10.1fms %10.1fms\n", "missing name (whole tree)",
                medianMs([&] { FindFile1::SearchDriveForFile(r, "absent.file"); }),
                medianMs([&] { runFind(r, "absent.file"); }));
    std::printf("%-32s %10.1fms %10.1fms\n", "name in one deep folder",
                medianMs([&] { FindFile1::SearchDriveForFile(r, "target.exe"); }),
                medianMs([&] { runFind(r, "target.exe"); }));

    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
