#include "setup/form1.h"

#include <unistd.h>

#include <filesystem>

#include "common/os_version1.h"
#include "common/printer2.h"
#include "common/printer_add1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "platform/cups_policy.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "setup/api_copy1.h"
#include "setup/desktop_integration.h"
#include "setup/form3.h"
#include "setup/user_assistants.h"
#include "setup/pictures.h"
#include "setup/setup_command.h"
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

// Another queue than the one the removal deleted still prints through our backend (a
// local port is a queue with our device URI).
bool BackendStillUsed() {
    std::vector<platform::PrinterInfo> printers;
    if (!platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers)) return false;
    for (const auto& p : printers)
        if (!p.portName.empty() && p.portName[0] == '/') return true;
    return false;
}

// The removal deletes the files of the install folder: a folder that holds anything else
// than an earlier installation is not given to it.
bool CanBeInstallFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) return true;
    if (!fs::is_directory(dir, ec)) return false;
    return fs::is_empty(dir, ec) || fs::exists(fs::path(dir) / "morvane-uninstall", ec);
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
    const SetupCommand command = ParseSetupCommand(ui::Command());
    state.silent = command.silent;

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

    // Everything that stops Setup is said before anything is changed.
    if (command.mode == SetupCommand::Mode::Invalid) {
        ui::MsgBox(msg(134) + command.problem + "\r\n" + msg(135), ui::vbCritical, msg(98));
        ui::End(2);
    }
    if (state.noDisplay && !state.silent) {
        // Nobody could see the window or answer its questions: an installation would never
        // start and a removal would be cancelled unseen.
        ui::MsgBox(msg(133), ui::vbCritical, msg(98));
        ui::End(1);
    }
    if (command.mode == SetupCommand::Mode::Install) {
        if (int blocker = InstallBlocker()) {
            Tell(msg(blocker), ui::vbCritical, msg(98));
            ui::End(1);
        }
        if (!command.installDir.empty() && !CanBeInstallFolder(command.installDir)) {
            Tell(msg(137) + command.installDir, ui::vbCritical, msg(98));
            ui::End(1);
        }
    } else if (!installChecks().administrator() &&
               IsSet(Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kInstallDir))) {
        // An installation for all users is the administrator's to remove; anybody else
        // would remove only their own settings and be told that all went.
        Tell(msg(131), ui::vbCritical, msg(60));
        ui::End(1);
    }

    ShowTexts();

    // The folders are in place before the window can be used: it takes clicks from the
    // moment it is shown, also while a Ghostscript installer runs.
    Text0.setText(DefaultInstallDir());
    Text1.setText(DefaultWorkingDir());
    Text2.setText("Desktop");
    if (!command.installDir.empty()) {
        Text0.setText(command.installDir);
        if (!ForAllUsers()) Text1.setText(command.installDir);
    }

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

    if (command.mode != SetupCommand::Mode::Install) {
        Uninstall();
        ui::End(0);
    }
    // Unattended: the Setup button with the defaults; it comes back only when a folder
    // cannot be made.
    if (state.silent) {
        SetupClicked();
        ui::End(1);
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
    // The install folder goes with the removal when Setup made it.
    const std::vector<std::string> newFolders =
        !Text0.Text().empty() && Text0.Text()[0] == '/' ? NotYetThere(Text0.Text()) : std::vector<std::string>{};
    for (ui::TextBox* box : {&Text0, &Text1}) {
        if (!API_COPY1::MakeDirectory(box->Text())) {
            Tell(state.silent ? msg(72) + "\r\n" + box->Text() : msg(72), ui::vbOKOnly, "");
            return;
        }
    }
    if (!IsDesktop(state.outputDir) && !API_COPY1::MakeDirectory(Text2.Text())) {
        Tell(state.silent ? msg(72) + "\r\n" + Text2.Text() : msg(72), ui::vbOKOnly, "");
        Text2.SetFocus();
        return;
    }
    state.installDir = Text0.Text();
    state.workingDir = Text1.Text();
    state.outputDir = Text2.Text();
    NoteCreated(newFolders);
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
    // /S is the answer Yes given in advance.
    if (!state.silent &&
        ui::MsgBox(msg(59), ui::vbYesNoCancel | ui::vbCritical | ui::vbDefaultButton3, msg(60)) != ui::vbYes)
        return;
    // What the installation recorded goes with the settings: read first.
    const std::vector<std::string> created = CreatedByInstall();
    const std::string workingDir = Registery1::ReadRegString(HKLM, kSuiteKey, kWorkingDir);

    // The files of the install folder go only when the folder is known: an unset value
    // would otherwise name the root folder.
    const bool installDirKnown = IsSet(state.installDir) && state.installDir[0] == '/' &&
                                 fs::path(state.installDir).lexically_normal() != "/";
    std::error_code ec;

    // The Start-menu folder.
    Say(msg(148));
    std::string menu = StartMenuFolder();
    for (const auto& e : fs::directory_iterator(menu, ec))
        if (!e.is_directory(ec)) fs::remove(e.path(), ec);
    fs::remove(menu, ec);

    // Every user's running assistant ends; they watch their folders in the registered
    // working folder, else in the install folder. The services that start them go too,
    // and the hidden files of jobs that nobody will finish.
    if (installDirKnown) {
        std::string working = WatchedFolder(state.installDir);
        StopAssistants(working, state.installDir, 3000);
        if (ForAllUsers()) UserAssistants::RemoveSystemdUnits();
        UserAssistants::ClearDeadJobFiles(working);
    }

    enter("/");

    // The printer; a print system that cannot be asked has none to delete. Its deletion
    // runs from the install folder, which is emptied next, and the backend goes after it:
    // waited for.
    Say(msg(149));
    if (auto printer = Printer2::printerExistsStatus(); printer && *printer) {
        platform::StartResult started =
            platform::StartProcess(PrinterAdd1::PrintUIDeleteCommand("Morvane"), platform::vbMinimizedFocus);
        if (started.ok()) {
            platform::ProcessHandle h = platform::OpenProcess(started.pid);
            platform::waitForExit(h, 60000);
            platform::CloseHandle(h);
        }
    }
    // The printer's policy in the server's configuration (no printer uses it now).
    if (std::string error; ForAllUsers() && !platform::removeJobPolicy(error))
        Log("0611 " + error);

    // Every file of the install folder, the running uninstaller too (a running program
    // whose file is gone runs on), and then the folder when nothing else is in it.
    std::string mailer = Registery1::ReadRegString(HKLM, kSuiteKey, kMvmailer);
    if (installDirKnown) {
        Say(msg(150) + state.installDir);
        UnlinkPrograms(state.installDir, mailer);
        for (const auto& e : fs::directory_iterator(state.installDir, ec)) {
            std::string name = e.path().filename().string();
            if (!name.empty() && name[0] != '.' && !e.is_directory(ec)) fs::remove(e.path(), ec);
        }
        fs::remove(state.installDir, ec);
    }

    if (IsSet(mailer)) fs::remove(mailer, ec);

    Say(msg(151));
    Registery1::DeleteRegEntry(HKLM, kSuiteKey, kMvmailer);
    Registery1::DeleteRegEntry(HKLM, kUninstallKey, "");
    for (const char* key : {kProgIdCommand, kProgIdOpen, kProgIdShell, kProgId, kPsExtKey, kPrnExtKey})
        Registery1::DeleteRegEntry(HKCR, key, "");
    Registery1::DeleteRegKeyWithValues(HKLM, kSuiteKey);
    Registery1::DeleteRegEntry(HKLM, kMakerKey, "");
    Registery1::DeleteRegKeyWithValues(HKCU, kSuiteKey);
    Registery1::DeleteRegEntry(HKCU, kMakerKey, "");
    // Nothing may be left that starts a program that is gone, nor a port that no printer
    // writes to.
    Registery1::DeleteRegEntry(HKLM, kRunKey, kRunValue);
    if (IsSet(workingDir)) Registery1::DeleteRegEntry(HKLM, kPortsKey, PortName(workingDir));

    // What the installation made in the desktop and the print system.
    DesktopIntegration::UnregisterAssociation(ForAllUsers());
    DesktopIntegration::UnregisterAutostart(ForAllUsers());
    DesktopIntegration::RemoveIcons(ForAllUsers());
    if (!BackendStillUsed()) DesktopIntegration::RemoveCupsBackend();
    RemoveCreated(created);

    Tell(msg(61), ui::vbInformation, "Morvane");
}

}  // namespace mSetup1
