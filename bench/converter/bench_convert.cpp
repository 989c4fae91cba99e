// The converter's cost around Ghostscript: the time from starting
// `morvane "<file>" /a` to its end, beside gs alone converting the same file with the
// same settings. Runs the built programs headless in a private folder; prints the
// median and the fastest of several rounds for a 1-page and a 50-page document.
//
//     bench_convert [rounds]     (default 5)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/registery1.h"
#include "platform/env.h"

namespace fs = std::filesystem;

namespace {

// Forks and execs argv[0] by its path (execv does no PATH search), with the child's stderr sent to
// /dev/null. The time covers fork to the reaped exit. A child that cannot exec leaves with 127,
// and any nonzero or abnormal end stops the whole bench with status 1, so no failed run is ever
// counted.
double runSeconds(const std::vector<std::string>& argv) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    return s;
}

std::string document(int pages) {
    std::string ps =
        "%!PS-Adobe-3.0\n%%Title: Bench\n%%Pages: " + std::to_string(pages) + "\n%%EndComments\n";
    for (int p = 1; p <= pages; ++p) {
        ps += "%%Page: " + std::to_string(p) + " " + std::to_string(p) + "\n";
        ps += "/Helvetica findfont 11 scalefont setfont\n";
        for (int line = 0; line < 50; ++line)
            ps += "72 " + std::to_string(770 - 14 * line) + " moveto (Page " + std::to_string(p) + ", line " +
                  std::to_string(line + 1) + ": the quick brown fox jumps over the lazy dog.) show\n";
        ps +=
            "0.8 0.2 0.2 setrgbcolor 400 40 moveto 120 0 rlineto 0 60 rlineto -120 0 rlineto closepath "
            "fill\n";
        ps += "showpage\n";
    }
    return ps + "%%EOF\n";
}

struct Figures {
    double median, fastest;
};
// Takes the times by value, so sorting leaves the caller's vector alone. The median is element
// size/2, the upper middle for an even count (4 rounds give the third fastest). It needs at least
// one time.
Figures figures(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front()};
}

}  // namespace

int main(int argc, char** argv) {
    // Clamped to at least one round, so figures() never sees an empty vector; a non-number gives
    // atoi 0 and thus 1 round.
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The built programs are looked for in a bin folder beside the folder of this program.
    fs::path bin = fs::path(platform::exeDir()).parent_path() / "bin";
    fs::path morvane = bin / "morvane";
    if (!fs::exists(morvane) || !fs::exists(bin / "gswin32c")) {
        std::fprintf(stderr, "build morvane and gswin32c first (looked in %s)\n", bin.c_str());
        return 1;
    }
    std::string tmpl = (fs::temp_directory_path() / "morvane-bench-XXXXXX").string();
    fs::path root = mkdtemp(tmpl.data());
    // Each home, XDG, machine and temp location is created under root and exported, so every
    // program started below inherits these folders.
    for (auto [name, sub] : {std::pair{"HOME", "home"},
                             {"XDG_CONFIG_HOME", "home/.config"},
                             {"XDG_STATE_HOME", "home/.local/state"},
                             {"XDG_DATA_HOME", "home/.local/share"},
                             {"XDG_CACHE_HOME", "home/.cache"},
                             {"MORVANE_MACHINE_DIR", "machine"},
                             {"TMPDIR", "tmp"}}) {
        fs::create_directories(root / sub);
        setenv(name, (root / sub).c_str(), 1);
    }
    setenv("MORVANE_UI", "headless", 1);
    // The finished text stays 30 seconds on the clock; a bench has no one to read it.
    setenv("MORVANE_UI_CLOCK", "instant", 1);
    // The settings of a user who lets the converter run without any window after it.
    const char* key = "software\\quarn\\morvane";
    // Writes every setting once, with Param and gswin32c empty; the two lines after it overwrite
    // those two with real values.
    for (auto [name, value] : {std::pair{"Version", "Morvane 2.11"},
                               {"Param", ""},
                               {"PdfVersion", "1.3"},
                               {"PdfQuality", "prepress"},
                               {"PdfFontRes", "600"},
                               {"PdfImageRes", "600"},
                               {"Openpdf", "false"},
                               {"OutputDisable", "1"},
                               {"NotKillPDF", "false"},
                               {"AutoRun", "false"},
                               {"DelPs", "false"},
                               {"gswin32c", ""}})
        Registery1::WriteRegString("HKCU", key, name, value);
    Registery1::WriteRegString("HKCU", key, "gswin32c", (bin / "gswin32c.exe").string());
    // The converter's parameters spell each option with '#', where the gs command line below uses
    // '='.
    Registery1::WriteRegString(
        "HKCU", key, "Param",
        "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
        "-dAutoRotatePages#/PageByPage -dSubsetFonts#true ");

    std::printf("%-10s %-22s %12s %12s\n", "document", "what", "median s", "fastest s");
    for (int pages : {1, 50}) {
        // Each size's document is written once and reused for every round.
        fs::path input = root / ("doc" + std::to_string(pages) + ".ps");
        std::ofstream(input) << document(pages);
        std::vector<double> conv, gs;
        for (int i = 0; i < rounds; ++i) {
            fs::path pdf = root / ("doc" + std::to_string(pages) + ".pdf");
            // The previous PDF is removed first, so the check after the run shows that this round
            // produced it.
            fs::remove(pdf);
            conv.push_back(runSeconds({morvane.string(), input.string(), "/a"}));
            if (!fs::exists(pdf) || fs::file_size(pdf) == 0) {
                std::fprintf(stderr, "morvane made no PDF of %s\n", input.c_str());
                return 1;
            }
            // gs gets the options from Param plus the quality, compatibility and resolution
            // settings as explicit switches. It writes to its own gs.pdf, so the converter's
            // output is left as it is.
            gs.push_back(
                runSeconds({"/usr/bin/gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                            "-dConvertCMYKImagesToRGB=false", "-dAutoRotatePages=/PageByPage",
                            "-dSubsetFonts=true", "-dPDFSETTINGS=/prepress", "-dCompatibilityLevel=1.3",
                            "-r600", "-dGreyImageResolution=600", "-dColorImageResolution=600",
                            "-sOutputFile=" + (root / "gs.pdf").string(), input.string()}));
        }
        std::string doc = std::to_string(pages) + (pages == 1 ? " page" : " pages");
        Figures c = figures(conv), g = figures(gs);
        std::printf("%-10s %-22s %12.3f %12.3f\n", doc.c_str(), "morvane \"<file>\" /a", c.median, c.fastest);
        std::printf("%-10s %-22s %12.3f %12.3f\n", doc.c_str(), "gs alone", g.median, g.fastest);
        // The share is the difference of the medians and of the fastest times, not a figure over
        // per-round differences, so it can come out negative.
        std::printf("%-10s %-22s %12.3f %12.3f\n", doc.c_str(), "converter's share", c.median - g.median,
                    c.fastest - g.fastest);
    }
    fs::remove_all(root);
    return 0;
}
