#include "setup/m_setup1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/debug_log.h"
#include "common/find_file1.h"
#include "common/gsdownload2.h"
#include "common/os_version1.h"
#include "common/printer2.h"
#include "common/printer_add1.h"
#include "common/quit_request.h"
#include "common/registery1.h"
#include "common/replace1.h"
#include "common/settings_layout.h"
#include "common/shelllink1.h"
#include "common/texte1.h"
#include "common/win_func1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "setup/api_copy1.h"
#include "setup/desktop_integration.h"
#include "setup/form2.h"
#include "setup/make_port1.h"
#include "setup/z_modul.h"
#include "ui/application.h"
#include "ui/backend.h"
#include "ui/msgbox.h"
#include "ui/runtime.h"

#ifndef MORVANE_VERSION_TEXT
#define MORVANE_VERSION_TEXT "0.0.0"
#endif

namespace mSetup1 {

namespace fs = std::filesystem;
using Texte1::msg;

State state;

namespace {

DebugLogFile g_log;
SetupView g_noView;
SetupView* g_view = nullptr;

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Pending window events run before each progress value.
void progress(int percent) {
    ui::DoEvents();
    view().SetProgress(percent);
}

// Whether anybody (a person, or a test's script) can still act in a window.
bool someoneCanAnswer() {
    auto& backend = ui::detail::Runtime::get().backend();
    return backend.interactive() || backend.pendingInput();
}

// Deletes the entries of the folder whose names equal the name without regard to letter
// case (the file names of Windows); a program of the suite by its native name.
void deleteIgnoringCase(const std::string& folder, const std::string& name) {
    std::string native = platform::nativeProgramName(name);
    std::string wanted = platform::foldName(native.empty() ? name : native);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (platform::foldName(e.path().filename().string()) != wanted) continue;
        if (!e.is_directory(ec)) fs::remove(e.path(), ec);
    }
}

// The file of that name in the folder in whatever letter case it has, else the name
// as given.
std::string existingIgnoringCase(const std::string& folder, const std::string& name) {
    std::error_code ec;
    if (exists(folder + "/" + name)) return folder + "/" + name;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (platform::foldName(e.path().filename().string()) == platform::foldName(name))
            return e.path().string();
    return folder + "/" + name;
}

std::string withoutQuotes(const std::string& dir) {
    if (!dir.empty() && dir.front() == '"') return dir.size() >= 2 ? dir.substr(1, dir.size() - 2) : "";
    return dir;
}

}  // namespace

void resetState() {
    CloseDebugLog();
    state = State{};
    fileSearch() = FileSearch{FindFile1::FindFileOnDrives, FindFile1::SearchDriveForFile};
    g_view = nullptr;
}

// ---------------------------------------------------------------------------- debug log

std::string DebugLogPath() {
    return platform::logDir() + "/Morvanes.log";
}

bool OpenDebugLog() {
    return g_log.open(DebugLogPath());
}

void CloseDebugLog() {
    g_log.close();
}

void Log(const std::string& line) {
    if (state.debugOn) g_log.write(line);
}

std::string VersionLine() {
    return msg(5) + std::string(10, ' ') + MORVANE_VERSION_TEXT;
}

// ------------------------------------------------------------------------ source folder

std::string SourceFolder() {
    if (const char* s = std::getenv("MORVANE_SETUP_SOURCE"); s && *s) return s;
    return platform::exeDir();
}

std::string SourceFile(const std::string& name) {
    std::string native = platform::nativeProgramName(name);
    std::string file = native.empty() ? name : native;
    const std::string src = SourceFolder();
    for (const std::string& dir : {src, src + "/../share/morvane", src + "/../libexec/morvane"}) {
        fs::path p = fs::path(dir) / file;
        if (exists(p.string())) return p.lexically_normal().string();
    }
    return src + "/" + file;
}

std::string SourceBackend() {
    const std::string src = SourceFolder();
    for (const std::string& p : {src + "/../lib/cups/backend/morvane", src + "/morvane-backend"}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return fs::path(p).lexically_normal().string();
    }
    return "";
}

FileSearch& fileSearch() {
    static FileSearch search{FindFile1::FindFileOnDrives, FindFile1::SearchDriveForFile};
    return search;
}

SetupView& view() {
    return g_view ? *g_view : g_noView;
}

void setView(SetupView* window) {
    g_view = window;
}

// ------------------------------------------------------------------- folders and names

std::string DefaultInstallDir() {
    return WinFunc1::FindProgramFilesDir() + "/morvane";
}

bool ForAllUsers() {
    return ::geteuid() == 0;
}

std::string DefaultWorkingDir() {
    return ForAllUsers() ? platform::machineDir() + "/jobs" : DefaultInstallDir();
}

std::string PortName(const std::string& workingDir) {
    return withoutQuotes(workingDir) + "/Morvane.ps";
}

bool IsDesktop(const std::string& outputDir) {
    return lower(outputDir) == "desktop";
}

bool IsSet(const std::string& registryText) {
    return !registryText.empty() && registryText != Registery1::kKeyNotFound;
}

// ------------------------------------------------------------------------ quit request

std::string WatchedFolder(const std::string& fallback) {
    for (const char* hive : {Settings::HKLM, Settings::HKCU}) {
        std::string dir = Registery1::ReadRegString(hive, Settings::kSuiteKey, Settings::kWorkingDir);
        if (IsSet(dir)) return dir;
    }
    std::string env = platform::GetEnv(Settings::kWorkingDir);
    return env.empty() ? fallback : env;
}

bool SendQuitRequest(const std::string& folder, unsigned waitMs) {
    if (folder.empty()) return false;
    const std::string job = folder + "/Morvane.ps";
    // A print job waiting there is the assistant's to take, never ours to replace.
    if (exists(job) && !ui::waitUntil([&] { return !exists(job); }, waitMs, 50)) return false;

    std::string tmp = folder + "/.Morvane.ps.quit.XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::string line = std::string(QuitRequest::kJobLine) + "\r\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    struct stat mine {};
    written = ::fstat(fd, &mine) == 0 && written;
    ::close(fd);
    // Linked into place, so a job file that arrived meanwhile is not replaced either.
    bool placed = written && ::link(tmp.c_str(), job.c_str()) == 0;
    ::unlink(tmp.c_str());
    if (!placed) return false;

    auto stillOurs = [&] {
        struct stat st {};
        return ::lstat(job.c_str(), &st) == 0 && st.st_ino == mine.st_ino && st.st_dev == mine.st_dev;
    };
    if (ui::waitUntil([&] { return !stillOurs(); }, waitMs, 50)) return true;
    // Nobody took it: an assistant started later must not end on it.
    if (stillOurs()) ::unlink(job.c_str());
    return false;
}

// --------------------------------------------------------------------------- shortcuts

std::string StartMenuFolder() {
    std::string programs = shelllink1::SpecialFolderPath(shelllink1::CSIDL_COMMON_PROGRAMS);
    if (programs.empty()) programs = shelllink1::SpecialFolderPath(shelllink1::CSIDL_PROGRAMS);
    return programs + "/Morvane";
}

std::vector<Shortcut> StartMenuShortcuts(const std::string& installDir) {
    std::string manual = "morvane" + Texte1::manualLetter + ".pdf";
    return {
        {msg(3) + ".lnk", installDir + "/MorvaneA.exe"},
        {msg(129) + ".lnk", installDir + "/mvjoin.exe"},
        {Replace1::ReplaceText(msg(90), "&", "", 1, 2147483647, 0) + ".lnk",
         existingIgnoringCase(installDir, manual)},
    };
}

// --------------------------------------------------------------------- the installation

void Install() {
    Log("009 Sub Install");
    progress(15);
    StopOldAssistant();
    DeleteOldFiles();
    CopyFiles();
    RegisterFolders();
    RegisterAssociation();
    RegisterUninstall();
    RegisterAutostart();
    MakeStartMenu();
    CheckGhostscript();
    CheckAssistantCopied();
    PrinterSteps printer;
    MakePort(printer);
    MakePrinter(printer);
    ShowImportantSteps(printer);
    PlaceMailLauncher();
    Finish();
}

void StopOldAssistant() {
    Log("011 Altes Morvanea.exe beenden und löschen");
    std::string assistant = platform::resolveProgram(state.installDir + "/MorvaneA.exe");
    if (assistant.empty()) return;
    // Without a registered working folder the assistant watches the install folder,
    // its default working folder.
    SendQuitRequest(WatchedFolder(state.installDir), 2000);
    std::error_code ec;
    fs::remove(assistant, ec);
    ui::Sleep(300);
}

void DeleteOldFiles() {
    // "Morvane.ps" is not among them: an unanswered quit request was taken back already,
    // and any other "Morvane.ps" there is a print job.
    for (const char* name : {"Step1.ps", "Step0.ps", "morvaned.pdf", "morvanee.pdf", "morvanei.pdf",
                             "morvanenl.pdf", "morvane.exe", "morvanea.exe", "uninstall.exe"})
        deleteIgnoringCase(state.installDir, name);
    progress(20);
}

void CopyFiles() {
    Log("012 Dateien kopieren");
    struct Copy {
        const char* source;
        const char* target;
    };
    // The table's files, then what the programs need beside them here: the Ghostscript
    // bridge beside the converter, and the printer installation that the removal starts.
    static const Copy files[] = {
        {"Morvane.exe", "morvane"},         {"Morvaned.pdf", "Morvaned.pdf"},
        {"Morvanee.pdf", "Morvanee.pdf"},   {"Morvanei.pdf", "Morvanei.pdf"},
        {"Morvanenl.pdf", "Morvanenl.pdf"}, {"MorvaneA.exe", "morvanea"},
        {"mvjoin.exe", "mvjoin"},           {"setup.exe", "morvane-uninstall"},
        {"gswin32c.exe", "gswin32c"},       {"rundll32", "morvane-printui"},
    };
    for (const Copy& f : files) {
        API_COPY1::ShellCopy(SourceFile(f.source), state.installDir + "/" + f.target);
        ui::DoEvents();
    }
    std::error_code ec;
    fs::remove(state.installDir + "/Dieser Ordner kann gelöscht werden.txt", ec);
    // The run-time library: Qt and the C++ run time come from the distribution, nothing
    // to place. The printer driver list is what Windows brought along: placed only when
    // it is not there yet.
    for (const char* list : {"ntprint.inf", "msprint.inf"}) {
        std::string target = platform::GetEnv("windir") + "/inf/" + list;
        if (!exists(target)) API_COPY1::ShellCopy(SourceFile(std::string("windows/inf/") + list), target);
    }
    progress(25);
}

void RegisterFolders() {
    Log("013 WorkingDir und OutputDir registrieren");
    using namespace Settings;
    Registery1::WriteRegString(HKLM, kSuiteKey, kWorkingDir, state.workingDir);
    if (IsDesktop(state.outputDir))
        Registery1::DeleteRegEntry(HKLM, kSuiteKey, kOutputDir);
    else
        Registery1::WriteRegString(HKLM, kSuiteKey, kOutputDir, state.outputDir);
    Registery1::WriteRegString(HKLM, kSuiteKey, kInstallDir, state.installDir);
    // A working folder shared by every user's printer jobs is a drop folder as /tmp is:
    // everybody may add files, nobody may take another's.
    if (ForAllUsers() && withoutQuotes(state.workingDir) != state.installDir) {
        std::error_code ec;
        fs::permissions(withoutQuotes(state.workingDir), fs::perms(01777), ec);
    }
    progress(30);
}

void RegisterAssociation() {
    Log("014 Dateierweiterungen registrieren");
    using namespace Settings;
    Registery1::WriteRegString(HKCR, kPsExtKey, "", kProgId);
    Registery1::WriteRegString(HKCR, kPrnExtKey, "", kProgId);
    Registery1::WriteRegString(HKCR, kProgIdCommand, "", "\"" + state.installDir + "/morvane\" \"%1\"");
    DesktopIntegration::RegisterAssociation(state.installDir + "/morvane", ForAllUsers());
    progress(35);
}

void RegisterUninstall() {
    Log("015 Uninstall Registrieren");
    using namespace Settings;
    Registery1::WriteRegString(HKLM, kUninstallKey, kUninstallString,
                               state.installDir + "/morvane-uninstall");
    Registery1::WriteRegString(HKLM, kUninstallKey, kDisplayName, msg(5));
    progress(40);
}

void RegisterAutostart() {
    Log("016 Autostart Eintrag setzen");
    using namespace Settings;
    Registery1::WriteRegString(HKLM, kRunKey, kRunValue, state.installDir + "/morvanea");
    DesktopIntegration::RegisterAutostart(state.installDir + "/morvanea", msg(3), ForAllUsers());
    progress(45);
}

void MakeStartMenu() {
    std::string folder = StartMenuFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    for (const Shortcut& s : StartMenuShortcuts(state.installDir))
        shelllink1::CreateShortcut(s.target, folder + "/" + s.linkName, "", "", state.installDir);
    progress(50);
}

bool CheckGhostscript() {
    Log("017 GhostScript suchen");
    Log("0171 AFPL GhostScript suchen");
    if (ZModul::NamesExistingFile(ZModul::FindGhostscript())) return true;
    Log("0172 GNU GhostScript suchen");
    if (ZModul::NamesExistingFile(ZModul::FindGnuGhostscript())) return true;
    Log("0173 gswin32c.exe suchen");
    std::string found = fileSearch().onDrives("gswin32c.exe");
    if (!found.empty() && ZModul::AcceptDriveSearchResult(found)) return true;
    Log("0174 kein GhostScript gefunden");
    ui::MsgBox(msg(6), ui::vbInformation, msg(5));
    gsdownload2 download(Log);
    download.Show(ui::vbModal);
    // Nothing was installed that works without Ghostscript: no success to report.
    ui::End(1);
}

void CheckAssistantCopied() {
    if (platform::resolveProgram(state.installDir + "/MorvaneA.exe").empty())
        ui::MsgBox(state.installDir + "/morvanea" + msg(64), ui::vbOKOnly);
}

void MakePort(PrinterSteps& p) {
    Log("018 Port erstellen");
    progress(60);
    p.portName = PortName(state.workingDir);
    p.printerPossible = true;
    // The port's program: jobs printed to the port reach the file through it.
    DesktopIntegration::InstallCupsBackend(SourceBackend());
    if (Printer2::JobPortExists(state.workingDir, Log)) return;
    if (!OS_Version1::IsNtFamily()) {
        p.printerPossible = false;
        MakePort1 window(p.portName);
        window.Show(ui::vbModal);
        return;
    }
    if (platform::AddPortEx("", 1, p.portName, "Local Port")) return;
    if (platform::AddPortEx("", 1, p.portName, "Lokaler Anschluss")) return;
    for (;;) {
        MakePort1 window(p.portName);
        window.Show(ui::vbModal);
        if (Printer2::JobPortExists(state.workingDir, Log)) return;
        // Where nobody can add the port (a desktop without anybody at it) showing the
        // window again would never end: the printer is left to the instructions.
        if (!someoneCanAnswer()) {
            p.printerPossible = false;
            return;
        }
    }
}

void MakePrinter(PrinterSteps& p) {
    Log("019 Drucker installieren");
    progress(70);
    if (!p.printerPossible || Printer2::PrinterExists()) return;
    for (const char* driver : kDriverNames)
        if (PrinterAdd1::InstallPrinter("Morvane", driver, p.portName, "", msg(67))) return;
    p.printerPossible = false;
}

void ShowImportantSteps(const PrinterSteps& p) {
    if (p.printerPossible) return;
    form2 window;
    window.Show(ui::vbModal);
}

std::string FindOutlookExpressDir() {
    // The Windows drive's root is the root here.
    const std::string root = "/";
    std::string shortPath = root + "progra~1/outlook express";
    if (exists(shortPath + "/msoe.dll")) return shortPath;
    std::string found = fileSearch().inTree(root, "Msoe.Dll");
    auto at = lower(found).find("/msoe.dll");
    return at == std::string::npos ? "" : found.substr(0, at);
}

void PlaceMailLauncher() {
    progress(90);
    std::string mailDir =
        Registery1::ReadRegString(Settings::HKLM, Settings::kMailClientsKey, "") == "Outlook Express"
            ? FindOutlookExpressDir()
            : state.installDir;
    if (mailDir.empty()) return;
    API_COPY1::ShellCopy(SourceFile("mvmailer.exe"), mailDir + "/mvmailer");
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kMvmailer,
                               mailDir + "/mvmailer");
}

void Finish() {
    progress(100);
    ui::MsgBox(msg(65), ui::vbInformation, msg(66));
    Log("020 Morvanea.exe starten (Ende des Setup)");
    [[maybe_unused]] int rootEntered = ::chdir("/");
    // A desktop script given to Setup is Setup's own; the assistant starts as at logon.
    ::unsetenv("MORVANE_UI_SCRIPT");
    ::unsetenv("MORVANE_UI_JOURNAL");
    platform::StartProcess(platform::quoteArgumentAlways(state.installDir + "/MorvaneA.exe"),
                           platform::vbNormalFocus);
    ui::End(0);
}

}  // namespace mSetup1
