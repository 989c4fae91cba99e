#include "mvjoin/form1.h"

#include <cmath>
#include <filesystem>
#include <iterator>

#include "common/cmdlg1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "mvjoin/merge.h"
#include "mvjoin/pictures.h"
#include "platform/process.h"

namespace mvjoin {

namespace {

const std::string kAddFilter("PostScript + PDF Files\0*.ps;*.pdf;", 34);
const std::string kSaveFilter("PDF File\0*.pdf;", 15);

// The resize rule takes these from the window for the list; a side without room beyond
// them gives no list at all.
constexpr double kListMarginHeight = 700;
constexpr double kListMarginWidth = 1000;
// X11 window sides are 16-bit signed pixel counts.
constexpr double kLargestSidePixels = 32767;

// A stored side the window can open at. A value that is no number reads as 0 and
// lands here too: opened at it the window is gone, and closing it would store that.
bool usableSide(double twips, double margin, int twipsPerPixel) {
    return std::isfinite(twips) && twips > margin && twips <= kLargestSidePixels * twipsPerPixel;
}

}  // namespace

std::string HelpText() {
    const char* lines[] = {
        "Choose PDF files to merge and select the order (1st file up). Then press the save button!",
        "",
        "The files will be merged by Morvane (min. version 2.10)",
        "",
        "- You can merge PDF files by yourself by running Morvane.exe with the following command:",
        "",
        "  morvane /m \"/tmp/Outputfile.pdf\" \"/home/1st.pdf\" \"/home/2nd.pdf\" \"/tmp/3rd.pdf\"",
        "________________________________________________________________________________________________",
        "",
        "Öffnen Sie die PDF Dateien, die Sie verbinden wollen und sortieren Sie diese in der richtigen "
        "Reihenfolge (erst Datei oben).",
        "",
        "Drücken Sie dann den Speichern Knopf. Die Dateien werden von Morvane.exe (ab 2.10) umgewandelt.",
        "",
        "- Sie können Morvane auch selbst ansteuern, wenn Sie die Folgende Syntax verwenden:",
        "",
        "  morvane /m \"/tmp/Neues PDF.pdf\" \"/home/1.pdf\" \"/home/2.pdf\" \"/tmp/3.pdf\"",
    };
    std::string text = lines[0];
    for (std::size_t i = 1; i < std::size(lines); ++i) text += "\r\n" + std::string(lines[i]);
    return text;
}

Form1::Form1() : ui::Form("Form1") {
    setCaption(kCaption);
    setIcon(JoinIcon());
    setBorderStyle(ui::vbSizable);
    Move(Left(), Top(), 10725, 6780);

    const std::pair<ui::CommandButton*, ui::Picture> pictured[] = {{&Command1, AddPicture()},
                                                                   {&Command2, UpPicture()},
                                                                   {&Command5, RemovePicture()},
                                                                   {&Command3, DownPicture()},
                                                                   {&Command4, SavePicture()}};
    for (auto& [button, picture] : pictured) {
        button->setStyle(ui::vbButtonGraphical);
        button->setPicture(picture);
    }
    List1.setOLEDropMode(ui::vbOLEDropManual);

    onLoad = [this] { Form_Load(); };
    onUnload = [this](int&) { Form_Unload(); };
    onResize = [this] { Form_Resize(); };
    // Every button hands the keyboard focus on once it has done its work.
    const std::pair<ui::CommandButton*, void (Form1::*)()> actions[] = {
        {&Command1, &Form1::Add},  {&Command2, &Form1::MoveUp}, {&Command3, &Form1::MoveDown},
        {&Command4, &Form1::Save}, {&Command5, &Form1::Remove}, {&Command6, &Form1::Help}};
    for (auto& [button, action] : actions)
        button->onClick = [this, action = action] {
            (this->*action)();
            ui::SendKeys("{TAB}");
        };
    List1.onKeyDown = [this](int keyCode, int) {
        if (keyCode == ui::vbKeyDelete) Remove();
    };
    List1.onOLEDragDrop = [this](const std::vector<std::string>& files, int, double, double) {
        AddDropped(files);
    };
}

void Form1::Form_Load() {
    std::string size = Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kPDFJoinSize);
    if (auto s = ParseSize(size)) {
        // Each on its own: a number the window cannot take leaves that side as it is.
        if (usableSide(s->height, kListMarginHeight, ui::Screen::TwipsPerPixelY())) setHeight(s->height);
        if (usableSide(s->width, kListMarginWidth, ui::Screen::TwipsPerPixelX())) setWidth(s->width);
    }
}

void Form1::Form_Unload() {
    // A size the next start would refuse is not worth keeping over the one stored.
    if (!usableSide(Height(), kListMarginHeight, ui::Screen::TwipsPerPixelY()) ||
        !usableSide(Width(), kListMarginWidth, ui::Screen::TwipsPerPixelX()))
        return;
    Registery1::WriteRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kPDFJoinSize,
                               SizeText(Height(), Width()));
}

void Form1::Form_Resize() {
    // Each step on its own: on a window made very small a size the list cannot take is
    // refused, and the steps after it work with what the list has.
    List1.setTop(120);
    List1.setLeft(120);
    List1.setHeight(Height() - 700);
    List1.setWidth(Width() - 1000);
    for (ui::CommandButton* b : {&Command1, &Command2, &Command3, &Command4, &Command5, &Command6})
        b->setLeft(List1.Width() + 240);
    Command6.setTop(List1.Height() + 120 - Command6.Height());
    Command4.setTop(Command6.Top() - Command4.Height() - 60);
    Command5.setTop((Command4.Top() - Command1.Top()) / 2 + Command5.Height() / 2);
    Command2.setTop(Command5.Top() - Command2.Height() - 60);
    Command3.setTop(Command5.Top() + Command5.Height() + 60);
}

void Form1::Add() {
    std::string path = CMDLG1::OpenFileDialog(kAddFilter, "");
    if (!path.empty()) List1.AddItem(path);
}

void Form1::AddDropped(const std::vector<std::string>& files) {
    for (const auto& file : files) {
        std::error_code ec;
        if (file.empty() || std::filesystem::is_directory(file, ec)) continue;
        List1.AddItem(file);
    }
}

void Form1::swapWith(int index, int other) {
    // The list takes no clicks while its entries change places.
    List1.setEnabled(false);
    std::string moved = List1.List(index);
    List1.setList(index, List1.List(other));
    List1.setList(other, moved);
    List1.setListIndex(other);
    List1.setEnabled(true);
}

void Form1::MoveUp() {
    int i = List1.ListIndex();
    if (i > 0) swapWith(i, i - 1);
}

void Form1::MoveDown() {
    int i = List1.ListIndex();
    if (i >= 0 && i < List1.ListCount() - 1) swapWith(i, i + 1);
}

void Form1::Remove() {
    int i = List1.ListIndex();
    if (i < 0) return;
    List1.RemoveItem(i);
    int n = List1.ListCount();
    List1.setListIndex(i < n ? i : n - 1);
}

void Form1::Save() {
    std::string converter =
        ConverterPath(Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kInstallDir));
    std::string output = CMDLG1::SaveFileDialog(kSaveFilter, "*.pdf", "", kProposedName);
    if (output.empty()) return;
    if (converter.empty() || platform::resolveProgram(converter).empty()) {
        ui::MsgBox(kNotFound, ui::vbCritical, kNotFoundTitle);
        return;
    }
    if (!OutputNameCanTravel(output)) {
        ui::MsgBox(kNoQuotes + std::string("\r\n") + output, ui::vbCritical, kNotFoundTitle);
        return;
    }
    platform::StartResult started =
        platform::StartProcess(MergeCommandLine(converter, output, List1.items()), platform::vbNormalFocus);
    if (!started.ok())
        ui::MsgBox(kNotFound + std::string("\r\n\r\n") + started.message, ui::vbCritical, kNotFoundTitle);
}

void Form1::Help() {
    ui::MsgBox(HelpText(), ui::vbInformation, kProgramName);
}

}  // namespace mvjoin
