// A burst of print jobs: N one-page jobs handed to the running assistant as the port
// hands them over (one at a time under the job file's name, the next as soon as the
// assistant took the last), until every PDF is finished. Prints the time, beside gs
// alone converting the same files two at a time, and the peak number of Ghostscript
// processes and the peak memory (resident) of the converters and Ghostscript together.
//
//     bench_burst [jobs]     (default 200)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "bench_world.h"

namespace fs = std::filesystem;
using benchworld::Clock;
using benchworld::since;

namespace {

std::string job(int n) {
    return "%!PS-Adobe-3.0\n%%Title: (Burst " + std::to_string(n) +
           ")\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n/Helvetica findfont 14 scalefont setfont\n"
           "72 700 moveto (Burst job " +
           std::to_string(n) + ") show showpage\n%%EOF\n";
}

struct Peak {
    int ghostscripts = 0;
    long residentKb = 0;
};

// What runs of the suite's converters and of Ghostscript now.
Peak look(const std::string& converter) {
    Peak now;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code lec;
        std::string exe = fs::read_symlink(e.path() / "exe", lec).string();
        std::string file = fs::path(exe).filename().string();
        bool gs = file == "gs" || file.rfind("gs-", 0) == 0;
        if (!gs && exe != converter) continue;
        if (gs) ++now.ghostscripts;
        std::ifstream status(e.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) now.residentKb += std::stol(line.substr(6));
    }
    return now;
}

int pdfsDone(const fs::path& out) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out, ec))
        if (e.path().extension() == ".pdf" && e.path().filename().string()[0] != '.') ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    benchworld::World world;
    if (!world.make({"morvanea", "morvane", "gswin32c"})) return 1;
    world.quietConverter();
    pid_t assistant = world.startAssistant();
    if (!assistant) {
        std::fprintf(stderr, "the assistant did not start\n");
        return 1;
    }
    fs::path inputs = world.root / "inputs";
    fs::create_directories(inputs);
    for (int i = 1; i <= jobs; ++i) std::ofstream(inputs / ("j" + std::to_string(i) + ".ps")) << job(i);

    std::atomic<bool> watching{true};
    Peak peak;
    std::thread sampler([&] {
        const std::string converter = (world.bin / "morvane").string();
        while (watching) {
            Peak p = look(converter);
            peak.ghostscripts = std::max(peak.ghostscripts, p.ghostscripts);
            peak.residentKb = std::max(peak.residentKb, p.residentKb);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    auto t0 = Clock::now();
    fs::path port = world.jobs / "Morvane.ps";
    for (int i = 1; i <= jobs; ++i) {
        while (fs::exists(port)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fs::copy_file(inputs / ("j" + std::to_string(i) + ".ps"), world.jobs / ".port");
        fs::rename(world.jobs / ".port", port);
    }
    while (pdfsDone(world.out) < jobs && since(t0) < 600) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    double burst = since(t0);
    int made = pdfsDone(world.out);
    watching = false;
    sampler.join();
    benchworld::World::stop(assistant);

    // Ghostscript alone, two at a time, the same files and settings as the converter's.
    fs::path gsOut = world.root / "gs-out";
    fs::create_directories(gsOut);
    auto t1 = Clock::now();
    std::vector<pid_t> running;
    for (int i = 1; i <= jobs; ++i) {
        if (running.size() == 2) {
            pid_t done = waitpid(-1, nullptr, 0);
            running.erase(std::remove(running.begin(), running.end(), done), running.end());
        }
        std::string n = std::to_string(i);
        running.push_back(benchworld::spawn({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                             "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/prepress", "-dCompatibilityLevel=1.3",
                                             "-sOutputFile=" + (gsOut / (n + ".pdf")).string(),
                                             (inputs / ("j" + n + ".ps")).string()}));
    }
    for (pid_t p : running) waitpid(p, nullptr, 0);
    double gs = since(t1);

    std::printf("burst of %d one-page jobs through the assistant\n", jobs);
    std::printf("%-44s %10d\n", "PDFs made", made);
    std::printf("%-44s %10.2f s\n", "all PDFs finished", burst);
    std::printf("%-44s %10.2f s\n", "gs alone, two at a time", gs);
    std::printf("%-44s %10.2f\n", "ratio", burst / gs);
    std::printf("%-44s %10d\n", "peak Ghostscript processes", peak.ghostscripts);
    std::printf("%-44s %10.1f MB\n", "peak resident, converters and Ghostscript", peak.residentKb / 1024.0);
    return made == jobs ? 0 : 1;
}
