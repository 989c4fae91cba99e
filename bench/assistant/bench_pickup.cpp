// The assistant's cost around the conversion: the time from a job file's appearance in
// the working folder (the port's rename onto "Morvane.ps") to the finished PDF in the
// output folder, beside gs alone converting the same job with the same settings. Also
// the pick-up alone: appearance to the job's arrival in the output folder. Runs the
// built programs headless in a private folder.
//
//     bench_pickup [rounds]     (default 7)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.h"

namespace fs = std::filesystem;
using benchworld::Clock;
using benchworld::since;
using benchworld::spawn;

namespace {

double runSeconds(const std::vector<std::string>& argv) {
    auto start = Clock::now();
    int status = 0;
    waitpid(spawn(argv), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    return since(start);
}

std::string job(const std::string& title) {
    std::string ps = "%!PS-Adobe-3.0\n%%Title: (" + title +
                     ")\n%%For: (bench)\n%%Pages: 1\n%%EndComments\n"
                     "%%Page: 1 1\n/Helvetica findfont 11 scalefont setfont\n";
    for (int line = 0; line < 50; ++line)
        ps += "72 " + std::to_string(770 - 14 * line) + " moveto (Line " + std::to_string(line + 1) +
              ": the quick brown fox jumps over the lazy dog.) show\n";
    return ps + "showpage\n%%EOF\n";
}

// Waits until a file of that name is moved into (or written and closed in) the watched
// folder; false after 60 seconds.
bool waitForEvent(int fd, const std::string& name, std::uint32_t mask) {
    auto end = Clock::now() + std::chrono::seconds(60);
    alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        for (char* q = buf; n > 0 && q < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(q);
            if ((ev->mask & mask) && ev->len && name == ev->name) return true;
            q += sizeof(inotify_event) + ev->len;
        }
    }
    return false;
}

struct Figures {
    double median, fastest;
};
Figures figures(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front()};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    benchworld::World world;
    if (!world.make({"morvanea", "morvane", "gswin32c"})) return 1;
    const fs::path &root = world.root, &jobs = world.jobs, &out = world.out;
    world.quietConverter();

    pid_t assistant = world.startAssistant();
    if (!assistant) {
        std::fprintf(stderr, "the assistant did not start\n");
        return 1;
    }

    int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, out.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
    std::vector<double> pickup, total, gs;
    for (int i = 0; i < rounds; ++i) {
        std::string title = "Bench" + std::to_string(i + 1);
        std::ofstream(jobs / ".port") << job(title);
        // Let the assistant's tick phase drift from round to round.
        usleep(static_cast<useconds_t>(100000 + 97000 * i % 700000));
        auto t0 = Clock::now();
        fs::rename(jobs / ".port", jobs / "Morvane.ps");
        if (!waitForEvent(fd, title + ".ps", IN_MOVED_TO | IN_CREATE)) {
            std::fprintf(stderr, "the job was not picked up\n");
            return 1;
        }
        pickup.push_back(since(t0));
        if (!waitForEvent(fd, title + ".pdf", IN_CLOSE_WRITE | IN_MOVED_TO)) {
            std::fprintf(stderr, "no PDF came out\n");
            return 1;
        }
        total.push_back(since(t0));
        fs::path input = root / "gs-input.ps";
        std::ofstream(input) << job(title);
        gs.push_back(runSeconds({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                                 "-dConvertCMYKImagesToRGB=false", "-dAutoRotatePages=/PageByPage",
                                 "-dSubsetFonts=true", "-dPDFSETTINGS=/prepress", "-dCompatibilityLevel=1.3",
                                 "-r600", "-dGreyImageResolution=600", "-dColorImageResolution=600",
                                 "-sOutputFile=" + (root / "gs.pdf").string(), input.string()}));
        usleep(300000);  // the converter ends before the next job
    }
    benchworld::World::stop(assistant);

    Figures p = figures(pickup), t = figures(total), g = figures(gs);
    std::printf("1-page job, %d rounds\n%-40s %10s %10s\n", rounds, "what", "median s", "fastest s");
    std::printf("%-40s %10.3f %10.3f\n", "job appears -> job in output folder", p.median, p.fastest);
    std::printf("%-40s %10.3f %10.3f\n", "job appears -> PDF finished", t.median, t.fastest);
    std::printf("%-40s %10.3f %10.3f\n", "gs alone", g.median, g.fastest);
    std::printf("%-40s %10.3f %10.3f\n", "assistant + converter share", t.median - g.median,
                t.fastest - g.fastest);
    return 0;
}
