// How long a Qt program of the suite takes from its start to its first shown form.
// The parent starts itself as a child N times (offscreen, with its own runtime folder);
// the child builds a window the size of the converter's options window, shows it, lets
// it paint and says so on stdout. Figures are the parent's wall time from spawn to that
// line, plus the child's own split (Qt up, form shown).
//
//   ui_startup_bench [runs]          default 10 runs

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/forms.h"

// The parent's environment, passed whole to each child so that it sees the variables set in main.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds on the steady clock, as a fraction.
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Twenty-four controls in all, matching the count printed in the report. The option buttons are
// constructed with a frame, not the form, as their parent.
struct OptionsWindow : ui::Form {
    ui::Label Label1{
        this, "Label1", {120, 120, 5895, 495}, "Converting \"/home/anna/Briefe/Brief an Herrn Meier.ps\""};
    ui::CommandButton Command4{this, "Command4", {6600, 0, 255, 255}, "?"};
    ui::Frame Frame3{this, "Frame3", {120, 720, 1695, 1215}, "Bitmap-Font dpi"};
    ui::OptionButton Option4{&Frame3, "Option4", {120, 360, 1455, 255}, "300 dpi"};
    ui::OptionButton Option5{&Frame3, "Option5", {120, 600, 1455, 255}, "600 dpi"};
    ui::OptionButton Option6{&Frame3, "Option6", {120, 840, 1455, 255}, "1200 dpi"};
    ui::Frame Frame2{this, "Frame2", {1920, 720, 1815, 1215}, "PDF Compatibility "};
    ui::OptionButton Option7{&Frame2, "Option7", {120, 360, 1455, 255}, "Acrobat 3"};
    ui::OptionButton Option8{&Frame2, "Option8", {120, 600, 1455, 255}, "Acrobat 4"};
    ui::OptionButton Option9{&Frame2, "Option9", {120, 840, 1455, 255}, "Acrobat 5"};
    ui::CheckBox Check4{this, "Check4", {3840, 780, 3015, 255}, "Don't Overwrite"};
    ui::CheckBox Check1{this, "Check1", {3840, 1080, 3015, 255}, "View new PDF"};
    ui::CheckBox Check5{this, "Check5", {3840, 1380, 3015, 255}, "Choose PDF destination"};
    ui::CheckBox Check2{this, "Check2", {3840, 1680, 3015, 255}, "Auto run"};
    ui::Frame Frame4{this, "Frame4", {120, 2040, 6735, 735}, "Quality"};
    ui::OptionButton Option10{&Frame4, "Option10", {120, 360, 2055, 255}, "&Small File"};
    ui::OptionButton Option11{&Frame4, "Option11", {2520, 360, 1935, 255}, "&Medium"};
    ui::OptionButton Option12{&Frame4, "Option12", {4800, 360, 1815, 255}, "&High"};
    ui::Label balken1{this, "balken1", {120, 2880, 6735, 375}};
    ui::Label balken2{this, "balken2", {165, 2955, 4400, 240}};
    ui::Label Label3{this, "Label3", {1080, 2970, 4815, 255}, "3 s"};
    ui::CommandButton Command2{this, "Command2", {120, 3360, 1695, 375}, "&Cancel"};
    ui::CommandButton Command3{this, "Command3", {2280, 3360, 2415, 375}, "&Save settings"};
    ui::CommandButton Command1{this, "Command1", {5160, 3360, 1695, 375}, "Make &PDF"};

    // Every look is set in the constructor, before Show, so the timed show paints a fully
    // configured form.
    OptionsWindow() : Form("Form1") {
        setCaption("Morvane 2.11");
        setBorderStyle(ui::vbFixedSingle);
        setMinButton(false);
        setMaxButton(false);
        setClientSize(6975, 3855);
        Label1.setForeColor(ui::vbBlue);
        Label1.setBackStyle(ui::vbTransparent);
        Frame4.setFontBold(true);
        for (auto* o : {&Option10, &Option11, &Option12}) o->setFontBold(true);
        balken1.setBackColor(ui::vbWhite);
        balken1.setBorderStyle(1);
        balken2.setBackColor(ui::RGB(255, 192, 192));
        Label3.setAlignment(ui::vbCenter);
        Label3.setBackStyle(ui::vbTransparent);
        Check2.setForeColor(ui::vbRed);
        // One option per group and two check boxes start selected, so the first paint also draws
        // checked states.
        Option5.setValue(true);
        Option8.setValue(true);
        Option11.setValue(true);
        Check5.setValue(ui::vbChecked);
        Check2.setValue(ui::vbChecked);
        Command1.setDefault(true);
    }
};

// The first figure is taken after the Application is built and before the form exists. The second
// is taken after Show and one DoEvents pass. The line goes to stdout, which the parent has piped,
// and is flushed before End so that the parent's read gets it.
int child(int argc, char** argv) {
    auto t0 = Clock::now();
    ui::Application app(argc, argv, "startup");
    double qtUp = msSince(t0);
    OptionsWindow f;
    // Both child figures start at t0 inside main, after exec and loading, so they are smaller than
    // the parent's spawn-to-line time.
    return app.run([&] {
        f.Show();
        ui::DoEvents();
        std::printf("shown %.2f %.2f\n", qtUp, msSince(t0));
        std::fflush(stdout);
        ui::End(0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // One binary serves as both parent and child; only --child as the first argument selects the
    // child.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);
    // Counts below 1 and non-numbers become 1 run.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    // A runtime folder named after the parent's pid, mode 0700, shared by every child.
    std::string runtime = "/tmp/morvane-bench-" + std::to_string(::getpid());
    ::mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("MORVANE_UI", "qt", 1);
    // Qt's offscreen platform lets the form show and paint without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<double> total, qtUp, shown;
    for (int i = 0; i < runs; ++i) {
        int out[2];
        if (::pipe(out) != 0) return 1;
        // The child's stdout becomes the pipe's write end, and the child drops its copy of the
        // read end.
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // The child is started from /proc/self/exe, the parent's own binary, however argv[0] was
        // given; argv[0] is passed on only as the child's name.
        char self[] = "/proc/self/exe";
        char flag[] = "--child";
        char* cargv[] = {argv[0], flag, nullptr};
        pid_t pid;
        auto t0 = Clock::now();
        if (posix_spawn(&pid, self, &fa, nullptr, cargv, environ) != 0) return 1;
        ::close(out[1]);
        char buf[256] = {};
        // A single read takes the one short line. The timer stops when that line arrives, before
        // the child has exited.
        ssize_t n = ::read(out[0], buf, sizeof buf - 1);
        double elapsed = msSince(t0);
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        double a = 0, b = 0;
        // An empty read or an unparsable line ends the bench with failure.
        if (n <= 0 || std::sscanf(buf, "shown %lf %lf", &a, &b) != 2) {
            std::fprintf(stderr, "run %d: the child said nothing\n", i + 1);
            return 1;
        }
        total.push_back(elapsed);
        qtUp.push_back(a);
        shown.push_back(b);
    }
    ::rmdir(runtime.c_str());
    // Sorts a copy; the median is element size/2, so 10 runs give index 5.
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-34s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, v.front(), v[v.size() / 2],
                    v.back());
    };
    std::printf("Qt program start to first shown form (offscreen), %d runs, 24 controls\n", runs);
    report("spawn to form shown and painted", total);
    report("  in the child: Qt up", qtUp);
    report("  in the child: form shown", shown);
    return 0;
}
