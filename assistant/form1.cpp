/*
 * Builds the hidden main form: it wires the three timers, the icon's mouse events and the pop-up
 * menu entries, and runs the program's start-up when the form loads. Startup takes the instance
 * lock before opening the debug log and ends a second instance. It then resolves the install
 * folder and converter, deletes leftover step files and queues set-aside jobs in numeric order,
 * and finally watches the working folder. Timer1 runs Tick and re-arms the folder watch, and a job
 * file arriving between ticks wakes WatchTick, which runs a pass at once.
 */
#include "assistant/form1.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "assistant/form2.h"
#include "assistant/job_files.h"
#include "assistant/pictures.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "common/win_func1.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace MorvaneA1 {

namespace {
// The constructor sets this and the destructor clears it only while it still points to that form,
// so mainForm never hands out a destroyed form.
Form1* g_main = nullptr;
const char* const kTip = "Morvane Assistent";
constexpr int kFallbackLanguage = 2;  // English
}  // namespace

Form1* mainForm() {
    return g_main;
}

Form1::Form1() : ui::Form("Form1") {
    g_main = this;
    setView(this);
    setBorderStyle(ui::vbBSNone);
    setControlBox(false);
    setShowInTaskbar(false);
    taskmenu.setVisible(false);

    Image1 = pictures::normalIcon();
    // Image4 is a copy of Image1 here, so SetTrayIcon shows the same picture whatever number it is
    // given.
    Image4 = Image1;
    for (int i = 0; i < 9; ++i) Image2[i] = pictures::animationFrame(i);
    for (int i = 0; i < 2; ++i) Image3[i] = pictures::blinkPicture(i);
    setIcon(Image1);

    onLoad = [this] { Startup(); };
    // Closing from the window's control menu or from the task manager is refused, and Alt+Tab
    // hands the focus on. Any other reason to unload removes the icon first.
    onQueryUnload = [this](int& cancel, int mode) {
        if (mode == ui::vbFormControlMenu || mode == ui::vbAppTaskManager) {
            cancel = 1;
            ui::SendKeys("%{TAB}");
            return;
        }
        tray.remove();
    };
    onUnload = [this](int&) {
        CloseDebugLog();
        tray.remove();
    };

    Timer1.onTimer = [this] {
        Tick();
        // A folder that did not exist yet (or went) is looked for again at every tick.
        if (!watch_.active()) watch_.watch(state.currentDir);
    };
    Timer2.onTimer = [this] { AnimateTrayIcon(); };
    Timer3.onTimer = [this] { BlinkTrayIcon(); };

    tray.onMouseDown = [this](int button) {
        // Both buttons open the menu; a middle button does nothing.
        if (button == ui::vbLeftButton)
            TrayEvent(kLeftButtonDown);
        else if (button == ui::vbRightButton)
            TrayEvent(kRightButtonDown);
    };
    tray.onDblClick = [this](int button) {
        if (button == ui::vbLeftButton) TrayEvent(kLeftDoubleClick);
    };

    mnMultiDocMode.onClick = [] { SwitchMultiDocMode(); };
    mnPdfJoin.onClick = [] {
        // A start that fails returns 0, and then there is no id to release.
        int id = launcher().start(StartableProgram(state.installDir + "/mvjoin"), platform::vbNormalFocus);
        if (id) launcher().release(id);
    };
    mnhandbuch.onClick = [this] { WinFunc1::ShellOpen(ManualPath(), platform::vbNormalFocus, "open"); };
    mnQuarn.onClick = [] { WinFunc1::ShellOpen(Texte1::msg(97), platform::vbNormalFocus, "open"); };
    mnMorvaneEinstellungen.onClick = [] {
        int id = launcher().start(StartableProgram(state.converterPath) + " config", platform::vbNormalFocus);
        if (id) launcher().release(id);
    };
    mnMvaSettings.onClick = [this] { OpenSettings(); };
    mnEnd.onClick = [this] {
        // The default button is No, so pressing Enter alone does not end the assistant.
        if (ui::MsgBox(Texte1::msg(27), ui::vbYesNo + ui::vbCritical + ui::vbDefaultButton2,
                       Texte1::msg(3)) == ui::vbYes)
            ui::Unload(*this);
    };
}

Form1::~Form1() {
    if (g_main == this) g_main = nullptr;
    setView(nullptr);
}

void Form1::Startup() {
    using Registery1::ReadRegString;
    using Texte1::msg;
    // The process's working directory is used when nothing set the current folder before load.
    if (state.currentDir.empty()) state.currentDir = fs::current_path().string();

    Texte1::FillMessageTable();
    // A stored language of no known number would leave the message table without a
    // column: English, which the manual's letter already falls back to.
    Texte1::ChooseStartupLanguage(kFallbackLanguage);
    Texte1::SetManualLetter();
    setCaption(msg(3));

    // The lock comes first: the log belongs to the assistant that runs, and a second
    // start must not empty it.
    const bool second = !AcquireInstanceLock();
    if (ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kDebug) == "1") {
        state.debugOn = true;
        // A second instance appends to the existing log. If the log cannot be opened, debugOn is
        // cleared again after the message, and this run goes on without a log.
        if (!(second ? OpenDebugLogKeep() : OpenDebugLog())) {
            ui::MsgBox("Debug Error: Cannot open " + DebugLogPath() + "!", ui::vbExclamation);
            state.debugOn = false;
        }
    }
    Log(VersionLine());
    Log(OsLine());
    Log("001  Morvane Start");

    if (second) {
        Log("002  Vorherige Instanz: Ende");
        // The second instance ends here, after its start lines have gone into the log that the
        // first one keeps.
        ui::End(0);
    }

    state.multiDocMode = false;
    Log("016  Menuesprache setzen ");
    SetMenuCaptions();

    Log("017  Pfad ueberpruefen");
    std::string dir = ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kInstallDir);
    // When the machine-wide settings hold no install folder, a fixed subfolder of the program
    // files directory is used.
    if (!IsSet(dir)) {
        Log("0171 FallBack: Progdir nicht gefunden, Benutze standart");
        dir = WinFunc1::FindProgramFilesDir() + "/morvane";
    }
    state.installDir = ExpandEnvRefs(dir);
    Log("017  Morvane.exe suchen in " + state.installDir);

    state.converterPath = state.installDir + "/morvane";
    // Without a resolvable converter, the assistant shows message 75 and ends with code 1; a
    // missing joiner only disables its menu entry.
    if (platform::resolveProgram(state.converterPath).empty()) {
        ui::MsgBox(msg(75), ui::vbExclamation, state.converterPath);
        ui::End(1);
    }
    if (platform::resolveProgram(state.installDir + "/mvjoin").empty()) mnPdfJoin.setEnabled(false);

    FindWorkingDir();
    Log("003  Arbeitspfad = " + state.currentDir);

    state.refreshTick = 1;
    SetTrayIcon(1);

    Log("019  Step1.ps loeschen, wenn da ");
    // Step files that a previous run left behind are deleted before any watching starts.
    if (jobfiles::exists(PathIn("Step1.ps"))) {
        Log("004  Alte Setp1.ps loeschen");
        jobfiles::removeFile(PathIn("Step1.ps"));
    }
    if (jobfiles::exists(PathIn("Step0.ps"))) {
        Log("005  Alte Setp0.ps loeschen");
        jobfiles::removeFile(PathIn("Step0.ps"));
    }
    // Jobs that an earlier run had to set aside wait for the output folder again.
    std::error_code ec;
    // Each entry pairs a number with a path, so the sort orders the set-aside jobs by their
    // numeric suffix: Step1-2.ps comes before Step1-10.ps, which a sort by name would reverse.
    std::vector<std::pair<long, std::string>> waiting;
    // At most nine digits keeps the number below 2^31, so std::stol cannot overflow even where
    // long has 32 bits.
    static const std::regex kSetAside(R"(Step1-([0-9]{1,9})\.ps)");
    // With the error_code overload, a missing or unreadable folder yields no entries instead of
    // throwing.
    for (const auto& e : fs::directory_iterator(state.currentDir, ec)) {
        std::smatch m;
        std::string name = e.path().filename().string();
        if (std::regex_match(name, m, kSetAside)) waiting.emplace_back(std::stol(m[1]), e.path().string());
    }
    std::sort(waiting.begin(), waiting.end());
    for (auto& w : waiting) state.setAside.push_back(w.second);

    Log("006  MorvaneA Laeuft ");
    // Watching begins only after FindWorkingDir has settled the current folder.
    currentDirChanged();
}

void Form1::SetMenuCaptions() {
    using Texte1::msg;
    mnMultiDocMode.setCaption(msg(state.multiDocMode ? 96 : 89));
    mnhandbuch.setCaption(msg(90));
    mnQuarn.setCaption(msg(91));
    mnMorvaneEinstellungen.setCaption(msg(92));
    mnMvaSettings.setCaption(msg(93));
    mnEnd.setCaption(msg(94));
    mnPdfJoin.setCaption(msg(129));
}

void Form1::SetTrayIcon(int which) {
    Log("015  SetTrayIcon");
    tray.setToolTip(kTip);
    // Any value other than 1 selects Image4.
    tray.setPicture(which == 1 ? Image1 : Image4);
    tray.modify();
    tray.add();
}

void Form1::AnimateTrayIcon() {
    ++state.animSteps;
    if (++state.animFrame >= 9) state.animFrame = 0;
    tray.setToolTip(kTip);
    tray.setPicture(Image2[state.animFrame]);
    tray.modify();
    // The frame index wraps over the nine pictures. After 17 steps, which is about 1.7 seconds at
    // Timer2's 100 ms interval, the timer stops itself and the normal picture comes back.
    if (state.animSteps == 17) {
        state.animSteps = 0;
        Timer2.setEnabled(false);
        tray.setPicture(Image1);
        tray.modify();
        tray.add();
    }
}

void Form1::BlinkTrayIcon() {
    // Each tick swaps between the two pictures of Image3.
    if (++state.blinkFrame >= 2) state.blinkFrame = 0;
    tray.setToolTip(kTip);
    tray.setPicture(Image3[state.blinkFrame]);
    tray.modify();
    tray.add();
}

void Form1::showNormalIcon() {
    tray.setToolTip(kTip);
    tray.setPicture(Image1);
    tray.modify();
}

void Form1::setMultiDocCaption(bool on) {
    mnMultiDocMode.setCaption(Texte1::msg(on ? 96 : 89));
}

void Form1::TrayEvent(int event) {
    switch (event) {
        case kLeftButtonDown:
        case kRightButtonDown:
            SetForeground();
            // Pending events run after the form is brought forward, so that takes effect before
            // the menu opens; a double click only brings the form forward.
            ui::DoEvents();
            PopupMenu(taskmenu);
            break;
        case kLeftDoubleClick:
            SetForeground();
            ui::DoEvents();
            break;
        default:
            break;
    }
}

std::string Form1::ManualPath() const {
    std::string name = "morvane" + Texte1::manualLetter + ".pdf";
    // The manual was looked for in the current directory, with Windows' indifference to
    // letter case ("Morvanee.pdf" is what Setup installs); the install folder, where
    // Setup puts the manuals, is the next place to look.
    for (const std::string& dir : {state.currentDir, state.installDir}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            std::string f = e.path().filename().string();
            // Each entry's characters are lowered before they are compared with name, so an entry
            // that differs only by capitals matches, such as X.PDF for x.pdf. The current folder
            // is searched before the install folder.
            if (f.size() == name.size() && std::equal(f.begin(), f.end(), name.begin(),
                                                      [](char a, char b) { return std::tolower(a) == b; }))
                return e.path().string();
        }
    }
    // When neither folder holds a match, PathIn builds the path from the name unchanged.
    return PathIn(name);
}

void Form1::OpenSettings() {
    // A new settings window is made for each opening and is destroyed when the modal Show returns.
    Form2 settings(this);
    settings.Show(ui::vbModal);
}

void Form1::currentDirChanged() {
    // watch drops the previous folder's watch first, so only one folder is ever watched.
    watch_.watch(state.currentDir);
}

void Form1::WatchTick() {
    // Only a file of exactly this name counts. arrived still drains every pending event, so other
    // arrivals are used up and ignored.
    if (watch_.arrived("Morvane.ps")) PassNow();
}

}  // namespace MorvaneA1
