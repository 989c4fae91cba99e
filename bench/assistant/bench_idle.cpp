// What the assistant costs while nothing is printed: its CPU share and how often it
// wakes up, idle and while a file that is not its user's waits under the job's name (a
// FIFO, a link to an endless device, and, run as root, another user's job file). Runs the
// built assistant headless in a private folder.
//
//     bench_idle [seconds per phase]     (default 60)

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "bench_world.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
    double cpuSeconds = 0;
    long wakeups = 0;  // voluntary context switches: each sleep that ended
};

Sample sample(pid_t pid) {
    Sample s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::stol(f);
    s.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups = std::stol(line.substr(24));
    return s;
}

void phase(const char* what, pid_t pid, int seconds) {
    Sample a = sample(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Sample b = sample(pid);
    std::printf("%-44s %9.3f %% %10.1f\n", what, 100.0 * (b.cpuSeconds - a.cpuSeconds) / seconds,
                static_cast<double>(b.wakeups - a.wakeups) / seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    benchworld::World world;
    if (!world.make({"morvanea", "morvane"})) return 1;
    pid_t assistant = world.startAssistant();
    if (!assistant) {
        std::fprintf(stderr, "the assistant did not start\n");
        return 1;
    }
    std::printf("assistant over %d s per phase (goal idle: <= 0.05 %% CPU)\n%-44s %11s %10s\n", seconds, "phase",
                "CPU", "wakeups/s");
    phase("idle", assistant, seconds);

    fs::path job = world.jobs / "Morvane.ps";
    struct Stranger {
        const char* what;
        bool needsRoot;
        std::function<void()> make;
    } strangers[] = {
        {"a FIFO as the job file", false, [&] { ::mkfifo(job.c_str(), 0666); }},
        {"a link to /dev/zero as the job file", false, [&] { fs::create_symlink("/dev/zero", job); }},
        {"another user's job file", true,
         [&] {
             // Given away before it takes the job's name, as the port does.
             fs::path made = world.jobs / ".made";
             std::ofstream(made) << "%!PS-Adobe-3.0\n%%Title: (Secret Memo)\n%%For: (nobody)\nshowpage\n";
             if (::chown(made.c_str(), 65534, 65534) != 0) std::perror("chown");
             fs::rename(made, job);
         }},
    };
    for (auto& s : strangers) {
        if (s.needsRoot && geteuid() != 0) continue;
        s.make();
        phase(s.what, assistant, seconds);
        fs::remove(job);
    }
    benchworld::World::stop(assistant);
    return 0;
}
