#include "setup/m_setup1.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <fstream>
#include <iterator>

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
#include "platform/cups_policy.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "setup/api_copy1.h"
#include "setup/desktop_integration.h"
#include "setup/form2.h"
#include "setup/make_port1.h"
#include "setup/user_assistants.h"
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
    installChecks() = InstallChecks{ForAllUsers, PrintServerReachable};
    sayOutput() = nullptr;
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
    for (const std::string& p : {src + "/../lib/cups/backend/morvane", src + "/../libexec/morvane/cups-backend/morvane",
                                 src + "/morvane-backend"}) {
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
    return UserAssistants::SendQuitRequests({folder}, waitMs) == 1;
}

void StopAssistants(const std::string& workingFolder, const std::string& installDir, unsigned waitMs) {
    // Each user's assistant watches that user's own folder; an assistant of an earlier
    // version watches the working folder itself.
    std::vector<std::string> folders = UserAssistants::PortFolders(workingFolder);
    folders.push_back(workingFolder);
    UserAssistants::SendQuitRequests(folders, waitMs);
    // Whoever watches elsewhere (a folder of their own choosing) still runs from our
    // program file and must not outlive it.
    if (int ended = UserAssistants::EndAssistantsRunningFrom(installDir))
        Log("0111 Assistenten beendet: " + std::to_string(ended));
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

// ------------------------------------------------------- speaking to the administrator

std::function<void(const std::string&)>& sayOutput() {
    static std::function<void(const std::string&)> output;
    return output;
}

void Say(const std::string& text) {
    if (!state.silent) return;
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines += '\n';
        } else {
            lines += text[i];
        }
    }
    if (sayOutput()) {
        sayOutput()(lines);
        return;
    }
    std::fputs((lines + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Tell(const std::string& text, int buttons, const std::string& title) {
    if (state.silent)
        Say(text);
    else
        ui::MsgBox(text, buttons, title);
}

// ------------------------------------------------------------- before anything changes

InstallChecks& installChecks() {
    static InstallChecks checks{ForAllUsers, PrintServerReachable};
    return checks;
}

bool PrintServerReachable() {
    std::vector<platform::PrinterInfo> printers;
    if (platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers)) return true;
    return platform::spoolerLastError() != platform::RPC_S_SERVER_UNAVAILABLE;
}

int InstallBlocker() {
    // The printer, the backend and the settings for every user are the administrator's:
    // without those rights every step would fail on its own, and the printer never come.
    if (!installChecks().administrator()) return 130;
    // Asked before anything is written, so that a stopped print server leaves nothing
    // half-installed.
    if (!installChecks().printServer()) return 132;
    return 0;
}

// ------------------------------------------------------------- what the install created

namespace {
constexpr const char* kSetupCreated = "SetupCreated";
}

std::vector<std::string> CreatedByInstall() {
    std::string text = Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, kSetupCreated);
    std::vector<std::string> paths;
    if (!IsSet(text)) return paths;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) paths.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

std::vector<std::string> NotYetThere(const std::string& path) {
    std::vector<std::string> missing;
    for (fs::path p = fs::path(path).lexically_normal(); p.has_relative_path(); p = p.parent_path()) {
        if (exists(p.string())) break;
        missing.push_back(p.string());
    }
    return missing;
}

void NoteCreated(const std::string& path) {
    NoteCreated(NotYetThere(path));
}

void NoteCreated(const std::vector<std::string>& made) {
    std::vector<std::string> paths = CreatedByInstall();
    bool changed = false;
    for (const auto& p : made) {
        if (std::find(paths.begin(), paths.end(), p) == paths.end()) {
            paths.push_back(p);
            changed = true;
        }
    }
    if (!changed) return;
    std::string text;
    for (const auto& p : paths) text += p + "\n";
    Registery1::WriteRegString(Settings::HKLM, Settings::kSuiteKey, kSetupCreated, text);
}

void RemoveCreated(const std::vector<std::string>& paths) {
    std::vector<std::string> deepestFirst = paths;
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& p : deepestFirst) {
        std::error_code ec;
        auto st = fs::symlink_status(p, ec);
        if (ec || !fs::exists(st)) continue;
        if (fs::is_directory(st)) {
            const std::string packages = p + "/packages";
            if (fs::path(p).filename() == "mime" && (!fs::exists(packages, ec) || fs::is_empty(packages, ec)))
                fs::remove_all(p, ec);
            else
                fs::remove(p, ec);  // only when empty
            continue;
        }
        std::string name = fs::path(p).filename().string();
        if (name == "mimeapps.list" || name == "mimeinfo.cache") {
            std::ifstream in(p, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!DesktopIntegration::HoldsOnlyEmptySections(text)) continue;
        }
        fs::remove(p, ec);
    }
}

// -------------------------------------------------------------- the programs on the PATH

std::string ProgramLinkDir() {
    std::string dir = platform::GetEnv("MORVANE_LINK_DIR");
    if (!dir.empty() && dir[0] == '/') return dir;
    return ForAllUsers() ? "/usr/local/bin" : platform::homeDir() + "/.local/bin";
}

namespace {

// Where the link of the program should point.
std::string linkTarget(const std::string& program) {
    if (std::string(program) == "mvmailer") {
        std::string mailer = Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kMvmailer);
        if (IsSet(mailer)) return mailer;
    }
    return state.installDir + "/" + program;
}

bool isInside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

void LinkPrograms() {
    const std::string dir = ProgramLinkDir();
    for (const char* program : kLinkedPrograms) {
        const std::string target = linkTarget(program);
        const std::string link = dir + "/" + program;
        std::error_code ec;
        if (!fs::is_regular_file(target, ec)) continue;
        auto st = fs::symlink_status(link, ec);
        if (fs::exists(st)) {
            // An earlier installation's link is replaced; anything else is the administrator's.
            std::string old = fs::is_symlink(st) ? fs::read_symlink(link, ec).string() : "";
            if (old != target && !isInside(old, state.installDir)) {
                Log("link " + link + " stays: it is not ours");
                continue;
            }
            fs::remove(link, ec);
        }
        NoteCreated(link);
        fs::create_directories(dir, ec);
        fs::create_symlink(target, link, ec);
    }
}

void UnlinkPrograms(const std::string& installDir, const std::string& mailer) {
    const std::string dir = ProgramLinkDir();
    for (const char* program : kLinkedPrograms) {
        const std::string link = dir + "/" + program;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(link, ec))) continue;
        std::string target = fs::read_symlink(link, ec).string();
        if (isInside(target, installDir) || (IsSet(mailer) && target == mailer)) fs::remove(link, ec);
    }
}

bool PrinterWorks(std::string& why) {
    std::vector<platform::PrinterInfo> printers;
    if (!platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers)) {
        why = platform::spoolerLastMessage();
        return false;
    }
    for (const auto& p : printers) {
        if (platform::foldName(p.printerName) != platform::foldName("Morvane")) continue;
        if (p.status & platform::PRINTER_STATUS_PAUSED) {
            why = "the queue \"" + p.printerName + "\" is stopped";
            return false;
        }
        if (p.status & platform::PRINTER_STATUS_NOT_AVAILABLE) {
            why = "the queue \"" + p.printerName + "\" does not accept jobs";
            return false;
        }
        return true;
    }
    why = "there is no queue \"Morvane\"";
    return false;
}

// --------------------------------------------------------------------- the installation

void Install() {
    Log("009 Sub Install");
    progress(15);
    Say(msg(138));
    StopOldAssistant();
    Say(msg(139) + state.installDir);
    DeleteOldFiles();
    CopyFiles();
    Say(msg(140));
    RegisterFolders();
    RegisterAssociation();
    Say(msg(141));
    RegisterUninstall();
    RegisterAutostart();
    Say(msg(142));
    MakeStartMenu();
    InstallIcons();
    Say(msg(143));
    CheckGhostscript();
    CheckAssistantCopied();
    PrinterSteps printer;
    Say(msg(144));
    MakePort(printer);
    Say(msg(145));
    MakePrinter(printer);
    ShowImportantSteps(printer);
    Say(msg(146));
    PlaceMailLauncher();
    LinkPrograms();
    // Unattended, nobody follows the printer instructions: success means a printer that
    // takes jobs now.
    if (state.silent) {
        Say(msg(147));
        std::string why;
        if (!PrinterWorks(why)) {
            Say(msg(136));
            Say(why);
            ui::End(1);
        }
    }
    Finish();
}

void StopOldAssistant() {
    Log("011 Altes Morvanea.exe beenden und löschen");
    std::string assistant = platform::resolveProgram(state.installDir + "/MorvaneA.exe");
    if (assistant.empty()) return;
    // Without a registered working folder the assistant watches the install folder,
    // its default working folder.
    StopAssistants(WatchedFolder(state.installDir), state.installDir, 2000);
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
        {"morvane-reg", "morvane-reg"},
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
        if (exists(target)) continue;
        NoteCreated(target);
        API_COPY1::ShellCopy(SourceFile(std::string("windows/inf/") + list), target);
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
    if (ForAllUsers()) PrepareSharedFolders(withoutQuotes(state.workingDir), state.outputDir);
    progress(30);
}

namespace {

// Only what the suite itself keeps in a working folder: the users' own folders, job
// files, hidden files of the port. A folder that holds anything else is somebody's
// (a home, /tmp) and its rights are not ours to change.
bool holdsOnlyJobFiles(const std::string& folder) {
    static const std::regex kJobNames(R"((Morvane|Step0|Step1|Step1-[0-9]+|[0-9]+)\.ps|\.Morvane\.ps\..*|w9x\.log)",
                                      std::regex::icase);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) {
            struct passwd* owner = ::getpwuid(st.st_uid);
            if (!owner || name != owner->pw_name) return false;
        } else if (!std::regex_match(name, kJobNames)) {
            return false;
        }
    }
    return !ec;
}

}  // namespace

void PrepareSharedFolders(const std::string& workingFolder, const std::string& outputDir) {
    std::error_code ec;
    // The port makes each user's own folder in the working folder; nobody else may make
    // or remove anything there, or one user could squat another's name. A folder of
    // somebody else's is left as it is.
    struct stat st {};
    if (workingFolder != state.installDir && ::lstat(workingFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == 0 && holdsOnlyJobFiles(workingFolder))
        fs::permissions(workingFolder, fs::perms(0755), ec);
    // A shared output folder that Setup made (empty, root's) takes every user's PDFs,
    // as /tmp takes files: nobody may remove another's.
    if (!IsDesktop(outputDir) && ::lstat(outputDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
        (st.st_mode & 07777) != 01777 && fs::is_empty(outputDir, ec))
        fs::permissions(outputDir, fs::perms(01777), ec);
}

void RegisterAssociation() {
    Log("014 Dateierweiterungen registrieren");
    using namespace Settings;
    Registery1::WriteRegString(HKCR, kPsExtKey, "", kProgId);
    Registery1::WriteRegString(HKCR, kPrnExtKey, "", kProgId);
    Registery1::WriteRegString(HKCR, kProgIdCommand, "", "\"" + state.installDir + "/morvane\" \"%1\"");
    const bool all = ForAllUsers();
    for (const std::string& made :
         {DesktopIntegration::ConverterEntryPath(all), DesktopIntegration::MimeAppsListPath(all),
          DesktopIntegration::MimePackagePath(all), DesktopIntegration::MimeInfoCachePath(all)})
        NoteCreated(made);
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
    NoteCreated(DesktopIntegration::AutostartEntryPath(ForAllUsers()));
    DesktopIntegration::RegisterAutostart(state.installDir + "/morvanea", msg(3), ForAllUsers());
    // Without desktops (a print server) the assistants run as services.
    if (ForAllUsers()) UserAssistants::InstallSystemdUnits(state.installDir, withoutQuotes(state.workingDir));
    progress(45);
}

void MakeStartMenu() {
    std::string folder = StartMenuFolder();
    std::error_code ec;
    NoteCreated(folder);
    if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
    for (const Shortcut& s : StartMenuShortcuts(state.installDir))
        shelllink1::CreateShortcut(s.target, folder + "/" + s.linkName, "", "", state.installDir);
    progress(50);
}

void InstallIcons() {
    // Beside the programs as the build and an installed tree have them; without them the
    // entries fall back to the desktop's generic icon.
    const std::string source = SourceFolder() + "/../share/icons/hicolor";
    const bool all = ForAllUsers();
    for (const auto& icon : DesktopIntegration::IconFiles(source))
        NoteCreated(DesktopIntegration::IconThemeDir(all) + "/" + icon);
    DesktopIntegration::InstallIcons(source, all);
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
    Tell(msg(6), ui::vbInformation, msg(5));
    if (!state.silent) {
        gsdownload2 download(Log);
        download.Show(ui::vbModal);
    }
    // Nothing was installed that works without Ghostscript: no success to report.
    ui::End(1);
}

void CheckAssistantCopied() {
    if (platform::resolveProgram(state.installDir + "/MorvaneA.exe").empty())
        Tell(state.installDir + "/morvanea" + msg(64), ui::vbOKOnly, "");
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
    if (!p.printerPossible) return;
    if (!Printer2::PrinterExists()) {
        bool made = false;
        for (const char* driver : kDriverNames)
            if ((made = PrinterAdd1::InstallPrinter("Morvane", driver, p.portName, "", msg(67)))) break;
        if (!made) {
            p.printerPossible = false;
            return;
        }
    } else {
        // A queue made by an earlier version lacks the renderer that a new one gets.
        KeepFontsInPrinter("Morvane");
    }
    SecurePrinter("Morvane");
}

void KeepFontsInPrinter(const std::string& printer) {
    // A printer of another name that Setup found and kept is the administrator's.
    platform::PrinterHandle handle;
    if (!platform::OpenPrinter(printer, handle)) return;
    platform::ClosePrinter(handle);
    std::string error;
    if (platform::applyFontKeepingRenderer(printer, error)) return;
    std::string line = "The printer \"" + printer +
                       "\" may turn the text of documents into pictures, because its renderer could not "
                       "be set: " +
                       error;
    Log("0192 " + line);
    Say(line);
    std::fprintf(stderr, "morvane-setup: %s\n", line.c_str());
}

void SecurePrinter(const std::string& printer) {
    // Only the administrator can change the print server's policies; a printer made
    // by a user for that user's own jobs has nobody else's name to fear.
    if (!ForAllUsers()) return;
    // A printer of another name that Setup found and kept is the administrator's.
    platform::PrinterHandle handle;
    if (!platform::OpenPrinter(printer, handle)) return;
    platform::ClosePrinter(handle);
    std::string error;
    if (platform::applyJobPolicy(printer, error)) return;
    std::string line = "The printer \"" + printer +
                       "\" takes jobs in any user's name, because its policy could not be set: " + error;
    Log("0191 " + line);
    Say(line);
    std::fprintf(stderr, "morvane-setup: %s\n", line.c_str());
}

void ShowImportantSteps(const PrinterSteps& p) {
    // Unattended nobody reads the instructions; the check of the printer says what failed.
    if (p.printerPossible || state.silent) return;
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
    Tell(msg(65), ui::vbInformation, msg(66));
    Log("020 Morvanea.exe starten (Ende des Setup)");
    [[maybe_unused]] int rootEntered = ::chdir("/");
    // A desktop script given to Setup is Setup's own; the assistant starts as at logon.
    ::unsetenv("MORVANE_UI_SCRIPT");
    ::unsetenv("MORVANE_UI_JOURNAL");
    StartAssistant();
    ui::End(0);
}

void StartAssistant() {
    const std::string program = platform::quoteArgumentAlways(state.installDir + "/MorvaneA.exe");
    if (!ForAllUsers()) {
        platform::StartProcess(program, platform::vbNormalFocus);
        return;
    }
    // Root's own assistant would serve nobody: the desktop user who ran Setup gets one,
    // with that user's own folder ready; everybody else's starts at logon (or, on a
    // server, when that user's first job arrives).
    auto user = UserAssistants::InvokingUser();
    if (!user) return;
    std::string own = withoutQuotes(state.workingDir) + "/" + user->name;
    if (::mkdir(own.c_str(), 0700) == 0 && ::chown(own.c_str(), user->uid, user->gid) != 0) ::rmdir(own.c_str());
    platform::StartOptions options;
    options.runAs = *user;
    platform::StartProcess(program, platform::vbNormalFocus, options);
}

}  // namespace mSetup1
