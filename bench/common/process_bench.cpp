// How long starting a program takes, and how soon its end is noticed: the time from
// a short program's own end to the return of waitForExit, next to what a 500 ms
// poll would give on average.
// Usage: process_bench [runs (200)]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/process.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<double> start, total;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        auto r = platform::StartProcess("true", platform::vbHide);
        auto t1 = Clock::now();
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", r.message.c_str());
            return 1;
        }
        auto h = platform::OpenProcess(r.pid);
        platform::waitForExit(h, 60000);
        auto t2 = Clock::now();
        platform::CloseHandle(h);
        start.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        total.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("runs: %d of \"true\"\n", runs);
    std::printf("StartProcess returns after          %8.0f us (median)\n", median(start));
    std::printf("start to noticed end (waitForExit)  %8.0f us (median), max %.0f us\n", median(total),
                *std::max_element(total.begin(), total.end()));
    std::printf("a 500 ms poll notices the end after  %8.0f us on average\n", 250000.0);
    return 0;
}
