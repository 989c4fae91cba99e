#include "setup/form1.h"

#include <unistd.h>

#include <filesystem>

#include "common/os_version1.h"
#include "common/printer2.h"
#include "common/printer_add1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "platform/process.h"
#include "setup/api_copy1.h"
#include "setup/desktop_integration.h"
#include "setup/form3.h"
#include "setup/pictures.h"
#include "setup/z_modul.h"

namespace mSetup1 {

namespace fs = std::filesystem;
using Texte1::msg;

namespace {

// A folder that cannot be entered stays as it is; the caller ignores that.
void enter(const std::string& folder) {
    [[maybe_unused]] int ignored = ::chdir(folder.c_str());
}

std::string currentDir() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

}  // namespace

Form1::Form1() : ui::Form("Form1") {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    setIcon(SetupPictures::ProgramIcon());
    Move(0, 0, 6390, 3540);

    // The special settings stay covered until Command8 uncovers them; the two folder
    // boxes are never shown.
    for (ui::Control* c : std::initializer_list<ui::Control*>{&Label2, &Text2, &Command6, &Command4,
                                                              &Command2, &Command1, &Text0, &Text1})
        c->setVisible(false);
    Frame1.setBorderStyle(0);
    Frame2.setBorderStyle(0);
    Frame2.setVisible(false);

    ui::PictureBox* flags[] = {&Picture1, &Picture3, &Picture4, &Picture5};
    const char* tips[] = {"German", "English", "Italian", "Dutch"};
    for (int i = 0; i < 4; ++i) {
        flags[i]->setPicture(SetupPictures::Flag(i + 1));
        flags[i]->setToolTipText(tips[i]);
        flags[i]->setMousePointer(ui::vbCustom);
        flags[i]->setBorderStyle(0);
        flags[i]->onClick = [this, i] { FlagClicked(i + 1); };
    }
    Picture2.setPicture(SetupPictures::Logo());
    Picture2.setBorderStyle(0);
    Label4.setFontSize(9.75);
    Label4.setFontBold(true);

    Shape1.setFillStyle(ui::vbFSSolid);
    Shape2.setBorderStyle(0);
    Shape2.setFillStyle(ui::vbFSSolid);
    Shape2.setFillColor(ui::RGB(0, 0, 255));

    onLoad = [this] { FormLoad(); };
    Picture2.onClick = [this] { StartSetup(); };
    Command7.onClick = [this] { StartSetup(); };
    Command8.onClick = [this] { ShowSpecialSettings(); };
    Command6.onClick = [this] { Text2.setText("Desktop"); };
    Command4.onClick = [this] { BrowseOutputFolder(); };
    Command1.onClick = [this] { SetupClicked(); };
    Command2.onClick = [] { ui::End(0); };
    Command9.onClick = [] { ui::End(0); };
}

Form1::~Form1() {
    if (&view() == this) setView(nullptr);
}

Form3& Form1::form3() {
    if (!form3_) form3_ = std::make_unique<Form3>();
    return *form3_;
}

void Form1::centre() {
    Move((ui::Screen::Width() - Width()) / 2, (ui::Screen::Height() - Height()) / 2);
}

void Form1::FormLoad() {
    setView(this);
    // Setup takes its files from the folder it was started in.
    enter(SourceFolder());

    Texte1::ChooseStartupLanguage(2, Settings::kLanguageSetup);

    if (Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kDebugSetup) == "1") {
        state.debugOn = true;
        if (!OpenDebugLog()) {
            ui::MsgBox("Debug Error: Cannot open " + DebugLogPath() + "!", ui::vbExclamation | ui::vbOKOnly);
            state.debugOn = false;
        }
    }
    if (state.debugOn) {
        Log(VersionLine());
        Log("OS = " + OS_Version1::WindowsVersionName());
        Log("001 Morvane Setup Start");
    }

    ShowTexts();

    // The folders are in place before the window can be used: it takes clicks from the
    // moment it is shown, also while a Ghostscript installer runs.
    Text0.setText(DefaultInstallDir());
    Text1.setText(DefaultWorkingDir());
    Text2.setText("Desktop");

    Log("003 Fenster Aufbauen");
    Frame1.Move(0, 0);
    Move(Left(), Top(), 6390, 3540);
    centre();
    Show();
    ui::DoEvents();

    // A Ghostscript installer shipped beside Setup runs when no Ghostscript is there.
    std::string installer = ZModul::FindGhostscriptInstaller(currentDir());
    if (!installer.empty()) {
        Log("017 GhostScript suchen");
        Log("0171 AFPL GhostScript suchen");
        bool present = ZModul::NamesExistingFile(ZModul::FindGhostscript());
        if (!present) {
            Log("0172 GNU GhostScript suchen");
            present = ZModul::NamesExistingFile(ZModul::FindGnuGhostscript());
        }
        if (!present)
            ZModul::ShellAndWait(platform::quoteArgumentAlways(currentDir() + "/" + installer),
                                 platform::vbNormalFocus);
    }

    if (ui::Command() != "setup") {
        Uninstall();
        ui::End(0);
    }
}

void Form1::ShowTexts() {
    Log("002 Texte Anzeigen");
    setCaption(msg(98));
    Label4.setCaption(msg(5));
    Label2.setCaption(msg(101));
    Command4.setCaption(msg(102));
    Command6.setCaption(msg(105));
    Command2.setCaption(msg(106));
    Command9.setCaption(msg(106));
    Command1.setCaption(msg(107));
    Command7.setCaption(msg(107));
    Command8.setCaption(msg(116));
}

void Form1::FlagClicked(int language) {
    Texte1::ChangeLanguage(language, Settings::kLanguageSetup);
    ShowTexts();
    Texte1::SetManualLetter();
}

void Form1::ShowSpecialSettings() {
    Frame1.setVisible(false);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&Label2, &Text2, &Command6, &Command4, &Command2, &Command1})
        c->setVisible(true);
    Move(Left(), Top(), 8700, 5000);
    centre();
    Show();
    ui::DoEvents();
}

void Form1::BrowseOutputFolder() {
    const std::string rememberedDir = currentDir();
    const std::string rememberedText = Text2.Text();
    // The chooser opens in the folder the box names (a drive of its own is no matter
    // here: there is one tree).
    enter(Text2.Text());
    form3().Show(ui::vbModal);
    Text2.setText(state.chosenDir);
    if (Text2.Text().empty()) Text2.setText(rememberedText);
    enter(rememberedDir);
}

void Form1::StartSetup() {
    Command7.setEnabled(false);
    Command8.setEnabled(false);
    ui::DoEvents();
    SetupClicked();
}

void Form1::SetupClicked() {
    Texte1::SetManualLetter();
    state.installDir = Text0.Text();
    state.workingDir = Text1.Text();
    state.outputDir = Text2.Text();
    for (ui::TextBox* box : {&Text0, &Text1}) {
        if (!API_COPY1::MakeDirectory(box->Text())) {
            ui::MsgBox(msg(72), ui::vbOKOnly);
            return;
        }
    }
    if (!IsDesktop(state.outputDir) && !API_COPY1::MakeDirectory(Text2.Text())) {
        ui::MsgBox(msg(72), ui::vbOKOnly);
        Text2.SetFocus();
        return;
    }
    state.installDir = Text0.Text();
    state.workingDir = Text1.Text();
    state.outputDir = Text2.Text();
    ShowProgressView();
    SetProgress(10);
    setEnabled(false);
    Install();
}

void Form1::ShowProgressView() {
    state.progressFullWidth = Shape2.Width();
    Frame1.setVisible(false);
    // What the progress frame covers.
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&Label2, &Text2, &Command6, &Command4, &Command2, &Command1})
        c->setVisible(false);
    Frame2.Move(0, 0);
    Frame2.setVisible(true);
    Move(Left(), Top(), 6390, 3540);
    centre();
    Show();
    ui::DoEvents();
}

void Form1::SetProgress(int percent) {
    Shape2.setWidth(percent * state.progressFullWidth / 100);
    ui::DoEvents();
    ui::Sleep(50);
}

void Form1::Uninstall() {
    using namespace Settings;
    state.installDir = Registery1::ReadRegString(HKLM, kSuiteKey, kInstallDir);
    Hide();
    if (ui::MsgBox(msg(59), ui::vbYesNoCancel | ui::vbCritical | ui::vbDefaultButton3, msg(60)) != ui::vbYes)
        return;

    // The files of the install folder go only when the folder is known: an unset value
    // would otherwise name the root folder.
    const bool installDirKnown = IsSet(state.installDir) && state.installDir[0] == '/' &&
                                 fs::path(state.installDir).lexically_normal() != "/";
    std::error_code ec;

    // The Start-menu folder.
    std::string menu = StartMenuFolder();
    for (const auto& e : fs::directory_iterator(menu, ec))
        if (!e.is_directory(ec)) fs::remove(e.path(), ec);
    fs::remove(menu, ec);

    // The running assistant ends; it watches the registered working folder, else the
    // install folder.
    if (installDirKnown) SendQuitRequest(WatchedFolder(state.installDir), 3000);

    enter("/");

    // The printer; a print system that cannot be asked has none to delete.
    if (auto printer = Printer2::printerExistsStatus(); printer && *printer)
        platform::StartProcess(PrinterAdd1::PrintUIDeleteCommand("Morvane"), platform::vbMinimizedFocus);

    // Every file of the install folder, the running uninstaller too: its folder stays.
    if (installDirKnown) {
        for (const auto& e : fs::directory_iterator(state.installDir, ec)) {
            std::string name = e.path().filename().string();
            if (!name.empty() && name[0] != '.' && !e.is_directory(ec)) fs::remove(e.path(), ec);
        }
    }

    std::string mailer = Registery1::ReadRegString(HKLM, kSuiteKey, kMvmailer);
    if (IsSet(mailer)) fs::remove(mailer, ec);

    Registery1::DeleteRegEntry(HKLM, kSuiteKey, kMvmailer);
    Registery1::DeleteRegEntry(HKLM, kUninstallKey, "");
    for (const char* key : {kProgIdCommand, kProgIdOpen, kProgIdShell, kProgId, kPsExtKey, kPrnExtKey})
        Registery1::DeleteRegEntry(HKCR, key, "");
    Registery1::DeleteRegKeyWithValues(HKLM, kSuiteKey);
    Registery1::DeleteRegEntry(HKLM, kMakerKey, "");
    Registery1::DeleteRegKeyWithValues(HKCU, kSuiteKey);
    Registery1::DeleteRegEntry(HKCU, kMakerKey, "");

    // What the installation made in the desktop: nothing may be left that starts a
    // program that is gone.
    DesktopIntegration::UnregisterAssociation(ForAllUsers());
    DesktopIntegration::UnregisterAutostart(ForAllUsers());

    ui::MsgBox(msg(61), ui::vbInformation, "Morvane");
}

}  // namespace mSetup1
