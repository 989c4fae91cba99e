/*
 * Builds the converter's options window and runs the program's start-up from its load handler.
 * Start-up loads the settings, finds Ghostscript or offers a download, and fills the controls from
 * the shared state; an automatic start can follow after a countdown the user can stop. Each option
 * button and check box writes its choice straight into the shared state, and some also write
 * stored settings, so the conversion reads choices from there. The form registers itself with
 * setView, and the conversion reaches the bar, progress text and output window through the
 * OptionsView methods at the end.
 */
#include "converter/form1.h"

#include "common/gsdownload2.h"
#include "common/os_version1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "converter/command_line.h"
#include "converter/ghostscript.h"
#include "converter/output1.h"
#include "converter/run_conversion.h"
#include "converter/settings.h"

namespace Morvane1 {

using Texte1::msg;

Form1::Form1() : ui::Form("Form1") {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    // The window's size, 6960 x 4230, as its client area: with this desktop's caption
    // on top of it the button row would be cut off.
    setClientSize(6960, 4230);

    Label1.setForeColor(ui::vbBlue);
    Label1.setBackStyle(ui::vbTransparent);
    Label2.setFontSize(12);
    Label2.setBackStyle(ui::vbTransparent);
    Check2.setForeColor(ui::vbBlack);
    // One bold copy of Frame4's font is given to the quality frame and its three options.
    ui::Font bold = Frame4.font();
    bold.Bold = true;
    for (ui::Control* c : std::initializer_list<ui::Control*>{&Frame4, &Option10, &Option11, &Option12})
        c->setFont(bold);
    // balken1 is the white bordered trough, and balken2 is the bar drawn inside it with Label3
    // centred on top. All three stay hidden until the countdown or a conversion shows them.
    balken1.setBackColor(ui::vbWhite);
    balken1.setBorderStyle(1);
    balken1.setVisible(false);
    balken2.setBackColor(kBarBlue);
    balken2.setVisible(false);
    Label3.setForeColor(ui::vbBlack);
    Label3.setAlignment(ui::vbCenter);
    Label3.setBackStyle(ui::vbTransparent);
    Label3.setVisible(false);
    // The design's choices, before any handler is there to react.
    Option5.setValue(true);
    Option8.setValue(true);
    Option12.setValue(true);

    // Each option stores the text the Ghostscript command line takes: Option5 yields -r600 and
    // Option8 -dCompatibilityLevel#1.3.
    Option4.onClick = [] { state.PdfFontRes = "300"; };
    Option5.onClick = [] { state.PdfFontRes = "600"; };
    Option6.onClick = [] { state.PdfFontRes = "1200"; };
    Option7.onClick = [] { state.PdfVersion = "1.2"; };
    Option8.onClick = [] { state.PdfVersion = "1.3"; };
    Option9.onClick = [] { state.PdfVersion = "1.4"; };
    // The quality options answer the mouse only: a keyboard selection moves the dot
    // and changes nothing else.
    Option10.onMouseDown = [this](int, int, double, double) { qualityPressed(10); };
    Option11.onMouseDown = [this](int, int, double, double) { qualityPressed(11); };
    Option12.onMouseDown = [this](int, int, double, double) { qualityPressed(12); };

    // Check1 and Check5 exclude each other, since ticking either unticks the other. Each also
    // writes the stored output switch at once, without waiting for Command3.
    Check1.onClick = [this] {
        if (Check1.Value() == ui::vbChecked) {
            state.Openpdf = "true";
            Check5.setValue(ui::vbUnchecked);
            WriteSetting(Settings::kOutputDisable, "1");
        } else {
            state.Openpdf = "false";
        }
    };
    // Any click, ticking or unticking, hides the bar and restores its colours. Countdown polls
    // balken2's visibility and stops as soon as it is hidden.
    Check2.onClick = [this] {
        state.AutoRun = Check2.Value() == ui::vbChecked ? "true" : "false";
        balken1.setVisible(false);
        balken2.setBackColor(kBarBlue);
        balken2.setVisible(false);
        Check2.setForeColor(ui::vbButtonText);
        Label3.setVisible(false);
    };
    Check3.onClick = [this] { state.DelPs = Check3.Value() == ui::vbChecked ? "true" : "false"; };
    Check4.onClick = [this] { state.NotKillPDF = Check4.Value() == ui::vbChecked ? "true" : "false"; };
    Check5.onClick = [this] {
        if (Check5.Value() != ui::vbChecked) return;
        Check1.setValue(ui::vbUnchecked);
        WriteSetting(Settings::kOutputDisable, "0");
        WriteSetting(Settings::kOpenpdf, "0");
    };

    // The three buttons stay disabled from here on. Command3 reads Command1's state to decide
    // whether to exit after saving.
    Command1.onClick = [this] {
        Command1.setEnabled(false);
        Command2.setEnabled(false);
        Command3.setEnabled(false);
        Log("010 PDF erstellen");
        RunConversion();
    };
    Command2.onClick = [] { ui::End(kExitOk); };
    // Saving leaves the window open before a conversion. It exits once Command1 is disabled, which
    // happens after a conversion has started or in config mode.
    Command3.onClick = [this] {
        SaveSettings(Check5.Value() == ui::vbChecked);
        if (!Command1.Enabled()) ui::End(kExitOk);
    };
    Command4.onClick = [] { ui::MsgBox(msg(9), ui::vbInformation, msg(5)); };

    onLoad = [this] { Form_Load(); };
    onUnload = [](int&) { ui::End(kExitOk); };
    // view() in the conversion code reaches this form from here. The destructor clears it only if
    // it still points here.
    setView(this);
}

Form1::~Form1() {
    if (&view() == this) setView(nullptr);
}

void Form1::SetCaptions() {
    struct Text {
        ui::Control* control;
        int caption;  // 0: none from the table
        int toolTip;
    };
    // A caption of 0 keeps the design's caption, and a tooltip of 0 sets none. Label1 and Label2
    // get only tips here.
    const Text texts[] = {
        {&Label1, 0, 53},    {&Command4, 0, 21},  {&Label2, 0, 52},   {&Frame3, 32, 33},
        {&Option4, 38, 39},  {&Option5, 36, 37},  {&Option6, 34, 35}, {&Frame2, 40, 41},
        {&Option7, 46, 47},  {&Option8, 44, 45},  {&Option9, 42, 43}, {&Check4, 31, 74},
        {&Check1, 19, 20},   {&Check5, 121, 122}, {&Check2, 17, 18},  {&Frame4, 24, 25},
        {&Option10, 30, 0},  {&Option11, 28, 0},  {&Option12, 26, 0}, {&Command2, 48, 49},
        {&Command3, 22, 23}, {&Command1, 50, 51}, {&Check3, 16, 0},
    };
    for (const Text& t : texts) {
        if (t.caption) {
            // Frames, option buttons, check boxes and command buttons each have their own
            // setCaption, so the control is tried against each type.
            if (auto* f = dynamic_cast<ui::Frame*>(t.control)) f->setCaption(msg(t.caption));
            if (auto* o = dynamic_cast<ui::OptionButton*>(t.control)) o->setCaption(msg(t.caption));
            if (auto* c = dynamic_cast<ui::CheckBox*>(t.control)) c->setCaption(msg(t.caption));
            if (auto* b = dynamic_cast<ui::CommandButton*>(t.control)) b->setCaption(msg(t.caption));
        }
        if (t.toolTip) t.control->setToolTipText(msg(t.toolTip));
    }
    // The quality options explain themselves with their frame's tip.
    for (ui::OptionButton* o : {&Option10, &Option11, &Option12}) o->setToolTipText(Frame4.ToolTipText());
}

// Option10 also selects 300 dpi and level 1.2; the others select 600 dpi and 1.3. Option10's
// quality is "screen" when the Ghostscript path contains "gs8." and "default" otherwise.
void Form1::qualityPressed(int which) {
    if (which == 10) {
        Option4.setValue(true);
        Option7.setValue(true);
        state.PdfQuality = state.gswin32c.find("gs8.") != std::string::npos ? "screen" : "default";
    } else {
        Option5.setValue(true);
        Option8.setValue(true);
        state.PdfQuality = which == 11 ? "printer" : "prepress";
    }
}

void Form1::ShowSettings() {
    // Each line only ticks controls that match the state. A value that matches nothing leaves the
    // constructor's defaults: 600 dpi, 1.3 and prepress. Check5 is ticked unless the stored output
    // switch is "1".
    if (state.Openpdf == "true") Check1.setValue(ui::vbChecked);
    if (ReadSetting(Settings::kOutputDisable) != "1") Check5.setValue(ui::vbChecked);
    if (state.NotKillPDF == "true") Check4.setValue(ui::vbChecked);
    if (state.AutoRun == "true") Check2.setValue(ui::vbChecked);
    if (state.DelPs == "true") Check3.setValue(ui::vbChecked);
    if (state.PdfFontRes == "300") Option4.setValue(true);
    if (state.PdfFontRes == "600") Option5.setValue(true);
    if (state.PdfFontRes == "1200") Option6.setValue(true);
    if (state.PdfVersion == "1.2") Option7.setValue(true);
    if (state.PdfVersion == "1.3") Option8.setValue(true);
    if (state.PdfVersion == "1.4") Option9.setValue(true);
    if (state.PdfQuality == "printer") Option11.setValue(true);
    if (state.PdfQuality == "prepress") Option12.setValue(true);
    // "screen" and "default" show only this way.
    if (Option4.Value() && Option7.Value()) Option10.setValue(true);
}

void Form1::Form_Load() {
    // The order matters: LoadSettings must fill the state before CheckGhostscript reads
    // state.gswin32c and before ShowSettings mirrors it.
    state.language = Texte1::ChooseStartupLanguage(1);
    SetCaptions();
    setCaption(msg(5));

    if (ReadSetting(Settings::kDebug) == "1") {
        state.debugOn = true;
        // If the debug log cannot be opened, debugging is turned off after the warning and
        // start-up continues.
        if (!OpenDebugLog()) {
            ui::MsgBox("Debug Error: Cannot open " + DebugLogPath() + "!", ui::vbExclamation + ui::vbOKOnly,
                       "Morvane");
            state.debugOn = false;
        }
    }
    Log(VersionLine());
    Log("OS = " + OS_Version1::WindowsVersionName());

    Log("001 Einstellungen laden");
    LoadSettings();
    Log("002 Testen auf fehlenden GSwin32C.exe");
    // Without Ghostscript nothing can be converted, so once the download dialog closes the program
    // ends instead of showing the form.
    if (!CheckGhostscript()) {
        ui::MsgBox(msg(6), ui::vbInformation, msg(5));
        gsdownload2 download([](const std::string& line) { Log(line); });
        download.Show(ui::vbModal);
        ui::End(kExitOk);
    }

    Log("003 Einstellungen übernehmen");
    ShowSettings();

    const std::string& c = state.commandLine;
    Log("004 Parameter auswerten: " + c);
    // The command line sets the mode. Quiet locks Check1 and Check3, forceAutoRun ticks Check2,
    // and config disables Command1 so that Command3 saves and exits.
    StartMode mode = StartModeFor(c);
    Label1.setCaption(mode.label);
    if (mode.quiet) {
        Check1.setEnabled(false);
        Check3.setEnabled(false);
    }
    if (mode.forceAutoRun) {
        state.AutoRun = "true";
        Check2.setValue(ui::vbChecked);
    }
    if (mode.config) Command1.setEnabled(false);

    Log("005 Programm anzeigen");
    // The form is shown and given a round of events before the countdown starts, so the bar is
    // visible and Check2 can be clicked.
    Show();
    ui::DoEvents();
    BringToFront(*this);

    Log("006 Autorun auswerten. Autorun = " + state.AutoRun);
    if (state.AutoRun == "true" && c != "config") {
        if (StartsWithoutCountdown(c)) {
            ui::Sleep(250);
            ui::DoEvents();
        } else {
            Countdown();
        }
        // AutoRun is checked again because unticking Check2 during the countdown sets it to
        // "false".
        if (state.AutoRun == "true") Command1.setValue(true);
    }
}

void Form1::Countdown() {
    ZOrder(0);
    balken1.setVisible(true);
    balken2.setBackColor(kBarRed);
    balken2.setVisible(true);
    Check2.setForeColor(ui::vbRed);
    Label3.setVisible(true);
    const double w = balken2.Width();
    // The loop runs 100 steps of 25 ms, about 2.5 s plus event handling. Each step shrinks the bar
    // by a hundredth: 6630 twips becomes 3315 at step 50 and 0 at step 100.
    for (int i = 1; i <= 100; ++i) {
        ui::DoEvents();
        ui::Sleep(25);
        ui::DoEvents();
        // Unticking Check2 hides the bar: the user has stopped the automatic start.
        if (!balken2.Visible()) break;
        balken2.setWidth(w - i * w / 100);
    }
    // The bar is reset to blue and hidden whether the countdown ran out or was stopped. Its width
    // is left as it is, and showProgress sets it again.
    balken1.setVisible(false);
    balken2.setBackColor(kBarBlue);
    balken2.setVisible(false);
    Label3.setVisible(false);
}

// ---- What the conversion needs of the window ----

void Form1::tickCheck5() {
    Check5.setValue(ui::vbChecked);
}

void Form1::showProgress() {
    balken1.setVisible(true);
    // RunAndWait takes this width as its full span. It starts the bar at 5670/50 = 113 twips, adds
    // 113 on each poll, and starts over once the width reaches 5620.
    balken2.setWidth(5670);
    balken2.setVisible(true);
    Label3.setVisible(true);
}

void Form1::hideProgress() {
    balken1.setVisible(false);
    balken2.setVisible(false);
    Label3.setVisible(false);
}

int Form1::barWidth() {
    // The twip width is truncated to an int for the conversion's bar arithmetic.
    return int(balken2.Width());
}

void Form1::setBarWidth(int twips) {
    balken2.setWidth(twips);
}

void Form1::setProgressText(const std::string& text) {
    // While Ghostscript runs, RunAndWait puts the growing PDF's size here, such as "123 kB".
    Label3.setCaption(text);
}

void Form1::setLabel1(const std::string& text) {
    Label1.setCaption(text);
}

void Form1::showOutputWindow() {
    // The window is hidden, not unloaded, because unloading ends the program. output_ owns the new
    // Output1 and destroys any earlier one it replaces.
    Hide();
    output_ = std::make_unique<Output1>();
    output_->Show();
}

}  // namespace Morvane1
