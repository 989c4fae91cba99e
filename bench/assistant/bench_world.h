/*
 * Builds a throwaway environment in which the benchmarks run the built assistant without a
 * display. make() must come first: it finds the build's programs, creates a fresh temporary root,
 * points HOME, the XDG folders, the machine store and TMPDIR into it, and writes the folder
 * settings the assistant reads. quietConverter() then adds the converter settings,
 * startAssistant() launches the assistant and waits for its start-up line in the log, and the
 * destructor deletes the whole root. since() and spawn() are the timing and process helpers the
 * benchmarks share.
 */
#pragma once
// A private world for running the built assistant headless in a benchmark: its own home,
// XDG folders, machine store, working and output folder, and the programs of the build.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/registery1.h"
#include "platform/env.h"

namespace benchworld {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Returns at once without waiting, so the caller must reap the child with waitpid; the child's
// stdout and stderr go to /dev/null so program output does not mix with the benchmark's table.
inline pid_t spawn(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // execv does no PATH search, so argv[0] must be a full path; a child whose exec fails
        // exits with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

struct World {
    fs::path bin, root, work, jobs, out;
    const char* key = "software\\quarn\\morvane";

    // False (and a line on stderr) when the programs are not built.
    bool make(const std::vector<const char*>& programs) {
        // The programs are looked for beside the benchmark's own folder: an executable in /x/bench
        // means /x/bin.
        bin = fs::path(platform::exeDir()).parent_path() / "bin";
        for (const char* p : programs)
            if (!fs::exists(bin / p)) {
                std::fprintf(stderr, "build %s first (looked in %s)\n", p, bin.c_str());
                return false;
            }
        std::string tmpl = (fs::temp_directory_path() / "morvane-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        // Overwriting each variable keeps the real user's home and settings out of the run, and
        // every process spawned later inherits these values.
        for (auto [name, sub] : {std::pair{"HOME", "home"},
                                 {"XDG_CONFIG_HOME", "home/.config"},
                                 {"XDG_STATE_HOME", "home/.local/state"},
                                 {"XDG_DATA_HOME", "home/.local/share"},
                                 {"XDG_CACHE_HOME", "home/.cache"},
                                 {"XDG_RUNTIME_DIR", "run"},
                                 {"MORVANE_MACHINE_DIR", "machine"},
                                 {"TMPDIR", "tmp"}}) {
            fs::create_directories(root / sub);
            setenv(name, (root / sub).c_str(), 1);
        }
        // The port puts this user's jobs into the user's own folder of the working folder.
        passwd* me = getpwuid(geteuid());
        work = root / "jobs";
        // Jobs go into work/<user name>, with "me" when the user has no passwd entry.
        jobs = work / (me ? me->pw_name : "me");
        out = root / "out";
        fs::create_directories(jobs);
        fs::create_directories(out);
        setenv("MORVANE_UI", "headless", 1);
        setenv("MORVANE_UI_CLOCK", "real", 1);
        // Cleared so values from the calling shell cannot override the registry settings below or
        // reach the assistant.
        for (const char* v :
             {"MorvaneWorkingDir", "MorvaneOutputDir", "MORVANE_UI_SCRIPT", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(v);
        Registery1::WriteRegString("HKLM", key, "InstallDir", bin.string());
        Registery1::WriteRegString("HKCU", key, "MorvaneWorkingDir", work.string());
        Registery1::WriteRegString("HKCU", key, "MorvaneOutputDir", out.string());
        Registery1::WriteRegString("HKCU", key, "Debug", "1");
        return true;
    }

    // A user who lets the converter run without any window after it.
    void quietConverter() const {
        // The Param options use '#' in place of '=', which Ghostscript accepts; together with the
        // quality, resolution and PDF version values they match the options bench_pickup passes to
        // gs directly, so both timings convert with the same settings.
        for (auto [name, value] : {std::pair{"Version", "Morvane 2.11"},
                                   {"PdfVersion", "1.3"},
                                   {"PdfQuality", "prepress"},
                                   {"PdfFontRes", "600"},
                                   {"PdfImageRes", "600"},
                                   {"Openpdf", "false"},
                                   {"OutputDisable", "1"},
                                   {"NotKillPDF", "false"},
                                   {"AutoRun", "false"},
                                   {"DelPs", "true"}})
            Registery1::WriteRegString("HKCU", key, name, value);
        Registery1::WriteRegString("HKCU", key, "gswin32c", (bin / "gswin32c.exe").string());
        Registery1::WriteRegString("HKCU", key, "Param",
                                   "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
                                   "-dAutoRotatePages#/PageByPage -dSubsetFonts#true ");
    }

    // Starts the assistant and waits until its start-up is over; 0 when it did not start.
    pid_t startAssistant() const {
        pid_t assistant = spawn({(bin / "morvanea").string()});
        // Lies under the XDG_STATE_HOME that make() set.
        fs::path log = root / "home/.local/state/morvane/Morvanea.log";
        auto ready = Clock::now();
        // Rereads the whole log every 10 ms for up to 10 seconds.
        while (since(ready) < 10) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            if (s.str().find("006  MorvaneA Laeuft") != std::string::npos) return assistant;
            usleep(10000);
        }
        stop(assistant);  // not left running when it never came up
        return 0;
    }

    static void stop(pid_t pid) {
        // Blocks until the process has exited and been reaped, so no zombie is left behind.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    ~World() {
        std::error_code ec;
        // Errors are swallowed through the error_code; a World whose make() never got as far as
        // setting root deletes nothing.
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

}  // namespace benchworld
