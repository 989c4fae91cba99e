#pragma once
// The converter's main module: its process-wide state, the debug log, the program's
// own random sequence, the way the process ends, and what the conversion needs of the
// options window. One instance, used only on the user-interface thread.

#include <cstdint>
#include <string>

namespace ui {
class Form;
}

namespace Morvane1 {

// Exit codes: 1 the input file does not exist, 2 no PDF was produced, 0 otherwise.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInputMissing = 1;
inline constexpr int kExitNoPdf = 2;

struct State {
    int language = 1;
    bool debugOn = false;
    std::string gswin32c;
    std::string Param;
    std::string PdfVersion;
    std::string PdfQuality;
    std::string PdfFontRes;
    std::string PdfImageRes;
    std::string Openpdf;
    std::string NotKillPDF;
    std::string AutoRun;
    std::string DelPs;
    std::string Version;
    std::string outputFile;
    std::string headerFile;
    // The text after the program's name, as the system passed it.
    std::string commandLine;
    // The file whose growing size the progress label shows (set by ConvertFile).
    std::string progressFile;
};

extern State state;

// Back to the state of a freshly started process: fields, log and random sequence.
// Programs run in-process in tests, several times per test binary.
void resetState();

// ---- Debug log ----

// Where the log lives: platform::logDir() + "/Morvane.log".
std::string DebugLogPath();

// Creates the log anew (an existing one is emptied) and keeps it open; false when it
// cannot be created, with the reason kept for DebugLogError().
bool OpenDebugLog();
std::string DebugLogError();
void CloseDebugLog();

// Writes one line followed by CR LF while debugOn. Each line reaches the file at
// once, so an abrupt end keeps everything written before it.
void Log(const std::string& line);

// "Morvane 2.11 Morvane Version 2.11.0": the first line of the log.
std::string VersionLine();

// ---- The program's random sequence ----

// A number in [0, 1) from the generator that is never seeded: every run of the
// program draws the same sequence, which the output numbering relies on.
double Rnd();

// ---- Ending the process ----
// Both unwind to the program's main through the forms runtime (ui::End); nothing
// below main calls exit().

// Ends at once with the code, without unloading windows.
[[noreturn]] void QuitWithCode(int code);
// The normal end: exit code 0.
[[noreturn]] void EndProgram();

// Unless the command line is exactly "/v": topmost and at once not topmost again, so
// that the window comes in front of the others without moving.
void BringToFront(ui::Form& window);

// ---- What the conversion needs of the options window ----

class OptionsView {
public:
    virtual ~OptionsView() = default;
    // Ticks Check5 (show the output window), running its click behaviour.
    virtual void tickCheck5() {}
    // balken1 and Label3 shown, balken2 set to full width (5670 twips) and shown.
    virtual void showProgress() {}
    virtual void hideProgress() {}
    virtual int barWidth() { return 0; }
    virtual void setBarWidth(int /*twips*/) {}
    virtual void setProgressText(const std::string& /*text*/) {}
    virtual void setLabel1(const std::string& /*text*/) {}
    // Hides the options window and shows the output window.
    virtual void showOutputWindow() {}
};

// The window the logic works in; a do-nothing one until a window registers itself.
OptionsView& view();
void setView(OptionsView* window);

}  // namespace Morvane1
