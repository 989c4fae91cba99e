// The installation's steps, one by one, in a private root.

#include <sys/stat.h>

#include <thread>

#include "common/quit_request.h"
#include "platform/env.h"
#include "setup/desktop_integration.h"
#include "setup/form2.h"
#include "setup_env.h"

namespace setuptest {
namespace {

using namespace mSetup1;

// Runs a step as a program would (message boxes and windows on the desktop).
int step(const std::shared_ptr<ui::HeadlessDesktop>& desk, const std::function<void()>& fn) {
    // Runs fn as the program "setup" on the given desktop and returns the exit code. A step that
    // ends the program returns that code without the rest of fn running, as the MakePrinter test
    // below shows.
    return runProgram(desk, "setup", fn);
}

TEST(CopyFiles, ProgramsManualsAndUninstallerUnderTheirNames) {
    SetupEnv e;
    // With mvjoin missing from the build folder, CopyFiles must not fail; the expected list below
    // simply lacks it.
    fs::remove(e.bin / "mvjoin");  // a missing file is skipped
    // This file lies in the install folder before the copy, and it is absent from the expected
    // list afterwards.
    writeFile(fs::path(e.installDir) / "Dieser Ordner kann gelöscht werden.txt", "x");
    step(quietDesktop(), [] { CopyFiles(); });
    fs::path dir = e.installDir;
    EXPECT_EQ(
        SetupEnv::files(dir),
        (std::vector<std::string>{"Morvaned.pdf", "Morvanee.pdf", "Morvanei.pdf", "Morvanenl.pdf", "gswin32c",
                                  "morvane", "morvane-printui", "morvane-reg", "morvane-uninstall",
                                  "morvanea"}));
    // The uninstaller is a copy of the setup program under another name.
    EXPECT_EQ(readFile(dir / "morvane-uninstall"), readFile(e.bin / "morvane-setup"));
    EXPECT_EQ(readFile(dir / "Morvanei.pdf"), readFile(e.share / "Morvanei.pdf"));
    // The copied programs get mode 0755; perms::all masks off the file-type bits.
    EXPECT_EQ(fs::status(dir / "morvanea").permissions() & fs::perms::all, fs::perms(0755));
    // The printer driver list, which Windows brought along, is placed when it is missing.
    fs::path inf = platform::windowsDir() + "/inf";
    // The driver list comes from share/windows/inf when the Windows folder has none, and
    // msprint.inf is placed next to it.
    EXPECT_EQ(readFile(inf / "ntprint.inf"), readFile(e.share / "windows/inf/ntprint.inf"));
    EXPECT_TRUE(fs::exists(inf / "msprint.inf"));
}

TEST(CopyFiles, AnAdministratorsDriverListStays) {
    SetupEnv e;
    fs::path inf = platform::windowsDir() + "/inf/ntprint.inf";
    // A driver list that is already present must survive CopyFiles byte for byte.
    writeFile(inf, "\"My Driver\" = drv:///x.ppd\n");
    step(quietDesktop(), [] { CopyFiles(); });
    EXPECT_EQ(readFile(inf), "\"My Driver\" = drv:///x.ppd\n");
}

TEST(DeleteOldFiles, TheOldProgramsAndJobLeftoversInAnyLetterCase) {
    SetupEnv e;
    fs::path dir = e.installDir;
    // Names are given in mixed letter case to show that DeleteOldFiles matches them without regard
    // to case.
    for (const char* f : {"STEP1.PS", "Step0.ps", "MORVANED.PDF", "Morvanenl.pdf", "morvane", "Morvanea",
                          "morvane-uninstall", "Morvane.ps", "mvjoin", "notes.txt"})
        writeFile(dir / f, "x");
    step(quietDesktop(), [] { DeleteOldFiles(); });
    // A waiting print job, and files that are not the suite's old ones, stay.
    EXPECT_EQ(SetupEnv::files(dir), (std::vector<std::string>{"Morvane.ps", "mvjoin", "notes.txt"}));
}

// Each case pairs an output folder with what the registry should hold afterwards.
struct OutputCase {
    const char* output;
    const char* registered;  // "" deleted
};

TEST(RegisterFolders, TheDesktopIsNotRegistered) {
    // The desktop, in any letter case, leaves no output value. Any other folder is registered as
    // given.
    const OutputCase cases[] = {{"Desktop", ""}, {"DESKTOP", ""}, {"/srv/pdf", "/srv/pdf"}};
    for (const auto& c : cases) {
        SetupEnv e;
        // The "/old" value is written first, so an empty result proves the value was deleted
        // rather than never written.
        Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kOutputDir, "/old");
        state.outputDir = c.output;
        step(quietDesktop(), [] { RegisterFolders(); });
        EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kOutputDir), c.registered) << c.output;
        // The working and install folders are registered in every case, whatever the output folder
        // is.
        EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kWorkingDir), e.workingDir);
        EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kInstallDir), e.installDir);
    }
}

// Only an installation for all users has a shared working folder, so the test is skipped
// otherwise.
TEST(RegisterFolders, TheSharedWorkingFolderIsRootsAloneForThePortToMakeUsersFolders) {
    SetupEnv e;
    if (!ForAllUsers()) GTEST_SKIP() << "only an installation for all users has a shared working folder";
    fs::create_directories(e.workingDir);
    // The folder starts world-writable with the sticky bit set (01777). RegisterFolders must reset
    // it to 0755, leaving root as the only writer.
    fs::permissions(e.workingDir, fs::perms(01777));  // as an earlier version left it
    step(quietDesktop(), [] { RegisterFolders(); });
    struct stat st {};
    ASSERT_EQ(::stat(e.workingDir.c_str(), &st), 0);
    // Masking with 07777 keeps the permission bits together with the setuid, setgid and sticky
    // bits, so a leftover sticky bit would also fail the check.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(RegisterAssociation, RegistryAndDesktop) {
    SetupEnv e;
    bool all = ForAllUsers();
    // What the desktop opened PostScript with before stays, after the converter.
    writeFile(DesktopIntegration::MimeAppsListPath(all),
              "[Default "
              "Applications]\napplication/postscript=org.gnome.Evince.desktop;\ntext/plain=gedit.desktop;\n");
    step(quietDesktop(), [] { RegisterAssociation(); });
    EXPECT_EQ(SetupEnv::reg("HKCR", ".ps", ""), "Morvane");
    EXPECT_EQ(SetupEnv::reg("HKCR", ".prn", ""), "Morvane");
    // The open command quotes both the program path and the %1 argument.
    EXPECT_EQ(SetupEnv::reg("HKCR", "Morvane\\shell\\open\\command", ""),
              "\"" + e.installDir + "/morvane\" \"%1\"");
    std::string entry = readFile(DesktopIntegration::ConverterEntryPath(all));
    EXPECT_TRUE(has(entry, "Exec=" + e.installDir + "/morvane %f\n")) << entry;
    EXPECT_TRUE(has(entry, "MimeType=application/postscript;\n")) << entry;
    EXPECT_TRUE(has(entry, "NoDisplay=true\n")) << entry;
    // morvane.desktop goes first in the default list, with the earlier handler kept after it. An
    // Added Associations section is appended after a blank line, and the text/plain line is left
    // as it was.
    EXPECT_EQ(readFile(DesktopIntegration::MimeAppsListPath(all)),
              "[Default Applications]\napplication/postscript=morvane.desktop;org.gnome.Evince.desktop;\n"
              "text/plain=gedit.desktop;\n\n[Added Associations]\napplication/postscript=morvane.desktop;\n");
    EXPECT_TRUE(has(readFile(DesktopIntegration::MimePackagePath(all)), "<glob pattern=\"*.prn\"/>"));
    // The converter entry goes in the applications folder under the XDG data directory for an
    // all-users install, and under home/.local/share otherwise.
    EXPECT_EQ(fs::path(DesktopIntegration::ConverterEntryPath(all)).parent_path(),
              fs::path(all ? e.xdgData : e.env.root() / "home/.local/share") / "applications");
}

// Each case holds the file text before, after adding m.desktop under key k, and after removing it
// again.
struct ListCase {
    const char* name;
    const char* before;
    const char* added;
    const char* removed;
};

// AddToMimeList puts the entry first in the key's list and ends every item with ';'. It adds the
// key, and the section if needed, after what is already there. RemoveFromMimeList takes out only
// that entry and keeps the section header, even when the section is left empty. For example,
// "k=a.desktop;m.desktop;b.desktop" becomes "m.desktop;a.desktop;b.desktop;" after adding, with no
// duplicate, and "a.desktop;b.desktop;" after removing.
TEST(MimeAppsList, AddAndRemoveKeepWhatIsNotOurs) {
    const ListCase cases[] = {
        {"empty file", "", "[Default Applications]\nk=m.desktop;\n", "[Default Applications]\n"},
        {"other section only", "[X]\na=b\n", "[X]\na=b\n\n[Default Applications]\nk=m.desktop;\n",
         "[X]\na=b\n\n[Default Applications]\n"},
        {"key with others", "[Default Applications]\nk=a.desktop;m.desktop;b.desktop\n",
         "[Default Applications]\nk=m.desktop;a.desktop;b.desktop;\n",
         "[Default Applications]\nk=a.desktop;b.desktop;\n"},
        {"section without the key", "[Default Applications]\nx=y;\n\n[Other]\n",
         "[Default Applications]\nx=y;\nk=m.desktop;\n\n[Other]\n",
         "[Default Applications]\nx=y;\n\n[Other]\n"},
    };
    // Removal is applied to the result of adding, so each case checks the full round trip.
    for (const auto& c : cases) {
        std::string added =
            DesktopIntegration::AddToMimeList(c.before, "Default Applications", "k", "m.desktop");
        EXPECT_EQ(added, c.added) << c.name;
        EXPECT_EQ(DesktopIntegration::RemoveFromMimeList(added, "Default Applications", "k", "m.desktop"),
                  c.removed)
            << c.name;
    }
}

// A plain path is left unchanged, and a path with a space is wrapped in double quotes. A '$' also
// forces quoting and gets two backslashes before it, and '%' is doubled, so /a$b/100% is written
// as "/a\\$b/100%%" including the quotes.
TEST(ExecArgument, QuotedByTheDesktopEntryRules) {
    EXPECT_EQ(DesktopIntegration::ExecArgument("/opt/morvane/morvane"), "/opt/morvane/morvane");
    EXPECT_EQ(DesktopIntegration::ExecArgument("/my dir/x"), "\"/my dir/x\"");
    // Inside the C++ literal each backslash is written twice.
    EXPECT_EQ(DesktopIntegration::ExecArgument("/a$b/100%"), "\"/a\\\\$b/100%%\"");
}

TEST(RegisterUninstallAndAutostart, ValuesAndTheAutostartEntry) {
    SetupEnv e;
    step(quietDesktop(), [] {
        RegisterUninstall();
        RegisterAutostart();
    });
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kUninstallKey, "UninstallString"),
              e.installDir + "/morvane-uninstall");
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kUninstallKey, "DisplayName"), "Morvane 2.11");
    EXPECT_EQ(SetupEnv::reg("HKLM", Settings::kRunKey, "MorvaneAssistent"), e.installDir + "/morvanea");
    bool all = ForAllUsers();
    fs::path autostart = DesktopIntegration::AutostartEntryPath(all);
    // The autostart entry goes under the XDG config directory for an all-users install, and under
    // the user's config directory otherwise.
    EXPECT_EQ(autostart, fs::path(all ? e.xdgConfig : e.env.configDir()) / "autostart/morvanea.desktop");
    std::string text = readFile(autostart);
    EXPECT_TRUE(has(text, "Exec=" + e.installDir + "/morvanea\n")) << text;
    EXPECT_TRUE(has(text, "Name=Morvane Assistant\n")) << text;
}

// Each case holds a language number, the expected shortcut names in sorted order, and the manual
// file that language's shortcut opens.
struct MenuCase {
    int language;
    std::vector<std::string> names;
    const char* manual;
};

// CopyFiles runs first so the manuals exist. The manual and assistant shortcuts are then found by
// their message-table names, numbers 90 and 3.
TEST(StartMenu, ShortcutsNamedInTheLanguage) {
    const MenuCase cases[] = {
        {1,
         {"Morvane Assistent.desktop", "Morvane Handbuch.desktop", "PDF Dateien Verbinden.desktop"},
         "Morvaned.pdf"},
        {2,
         {"Merge PDF Files.desktop", "Morvane Assistant.desktop", "Morvane Manual.desktop"},
         "Morvanee.pdf"},
        {3,
         {"Assistente Morvane.desktop", "Manuale di Morvane.desktop", "Unisci file PDF.desktop"},
         "Morvanei.pdf"},
        {4,
         {"Morvane Assistent.desktop", "Morvane handleiding.desktop", "PDF bestanden samenvoegen.desktop"},
         "Morvanenl.pdf"},
    };
    for (const auto& c : cases) {
        // A fresh environment is built in each case's language, so the message table and file
        // names follow it.
        SetupEnv e(c.language);
        step(quietDesktop(), [] {
            CopyFiles();
            MakeStartMenu();
        });
        fs::path folder = StartMenuFolder();
        EXPECT_EQ(folder.parent_path(),
                  fs::path(ForAllUsers() ? e.xdgData : e.env.root() / "home/.local/share") / "applications");
        EXPECT_EQ(SetupEnv::files(folder), c.names) << c.language;
        // Every shortcut starts in the install folder, as its Path= line shows.
        for (const auto& name : c.names)
            EXPECT_TRUE(has(readFile(folder / name), "Path=" + e.installDir + "\n")) << name;
        std::string manual = readFile(folder / (Texte1::msg(90) + ".desktop"));
        EXPECT_TRUE(has(manual, e.installDir + "/" + c.manual)) << manual;
        std::string assistant = readFile(folder / (Texte1::msg(3) + ".desktop"));
        EXPECT_TRUE(has(assistant, "Exec=" + e.installDir + "/morvanea\n")) << assistant;
    }
}

TEST(StartMenu, InstallingInAnotherLanguageKeepsTheEarlierShortcuts) {
    SetupEnv e(2);
    step(quietDesktop(), [] { MakeStartMenu(); });
    // After the language changes, the message table and the manual letter are reloaded so the
    // second MakeStartMenu names its shortcuts in the new language.
    Texte1::language = 1;
    Texte1::FillMessageTable();
    Texte1::SetManualLetter();
    step(quietDesktop(), [] { MakeStartMenu(); });
    // The second run adds three new shortcuts and keeps the three earlier ones, giving six in
    // total.
    EXPECT_EQ(SetupEnv::files(StartMenuFolder()).size(), 6u);
}

namespace {

// In place of whatever is at the path: a copy of the built bridge.
void copyBridge(const fs::path& at) {
    // Parent folders are created first, and an existing file at the path is overwritten.
    fs::create_directories(at.parent_path());
    fs::copy_file(testsupport::binDir() / "gswin32c", at, fs::copy_options::overwrite_existing);
}
void withoutGs(SetupEnv& e) {
    // MORVANE_GS points at a path in the private root where nothing is written.
    e.env.set("MORVANE_GS", (e.env.root() / "no-gs").string());
}
void withGs(SetupEnv& e) {
    // withGs writes a program at usr/bin/gs and points MORVANE_GS at it.
    fs::path gs = e.env.root() / "usr/bin/gs";
    writeProgram(gs);
    e.env.set("MORVANE_GS", gs.string());
}

}  // namespace

// A Ghostscript found through the registry, or on disk under a gs7.x folder, counts; gs7.04 passes
// and gs8.00 does not. The exit code is 0 when one is found and 1 otherwise. The debug log must
// hold exactly the search steps taken: registry only, then the disk search, then the not-found
// lines and the download window.
TEST(CheckGhostscript, RegisteredOrFoundBelowASevenZeroFolder) {
    const std::string afpl = "017 GhostScript suchen\r\n0171 AFPL GhostScript suchen\r\n";
    const std::string drives = afpl + "0172 GNU GhostScript suchen\r\n0173 gswin32c.exe suchen\r\n";
    const std::string missing =
        drives + "0174 kein GhostScript gefunden\r\n006 GhostScript Download Form anzeigen\r\n";
    struct Case {
        const char* name;
        std::function<void(SetupEnv&)> prepare;
        bool present;
        std::string log;
    };
    // A registered entry whose program file was removed counts as missing and runs through every
    // search step.
    const Case cases[] = {
        {"AFPL registered", [](SetupEnv& e) { e.registerGhostscript(); }, true, afpl},
        {"GNU registered", [](SetupEnv& e) { e.registerGhostscript(Settings::kGnuGhostscriptKey, "7.06"); },
         true, afpl},
        {"registered but gone",
         [](SetupEnv& e) { fs::remove(e.registerGhostscript().parent_path() / "gswin32c"); }, false, missing},
        {"on the disk in gs7.04",
         [](SetupEnv& e) { writeProgram(e.env.root() / "disk/gs7.04/bin/gswin32c"); }, true, drives},
        {"on the disk in gs8.00",
         [](SetupEnv& e) { writeProgram(e.env.root() / "disk/gs8.00/bin/gswin32c"); }, false, missing},
        {"nowhere", [](SetupEnv&) {}, false, missing},
        // Another installation's bridge counts only while the gs it runs is there.
        {"bridge registered without gs",
         [](SetupEnv& e) {
             // A copy of the built bridge counts only while the gs program it runs exists, whether
             // it is found through the registry or on disk.
             withoutGs(e);
             copyBridge(e.registerGhostscript().parent_path() / "gswin32c");
         },
         false, missing},
        {"bridge on the disk in gs7.04 without gs",
         [](SetupEnv& e) {
             withoutGs(e);
             copyBridge(e.env.root() / "disk/gs7.04/bin/gswin32c");
         },
         false, missing},
        {"bridge registered with gs",
         [](SetupEnv& e) {
             withGs(e);
             copyBridge(e.registerGhostscript().parent_path() / "gswin32c");
         },
         true, afpl},
        {"bridge on the disk in gs7.04 with gs",
         [](SetupEnv& e) {
             withGs(e);
             copyBridge(e.env.root() / "disk/gs7.04/bin/gswin32c");
         },
         true, drives},
    };
    // Each case gets a fresh environment. The debug log is opened before the step and closed
    // before it is read back.
    for (const auto& c : cases) {
        SetupEnv e;
        c.prepare(e);
        // Debug mode is switched on so that the search writes the steps compared below into the
        // log.
        state.debugOn = true;
        ASSERT_TRUE(OpenDebugLog());
        auto desk = quietDesktop();
        int code = step(desk, [] { CheckGhostscript(); });
        CloseDebugLog();
        EXPECT_EQ(code, c.present ? 0 : 1) << c.name;
        EXPECT_EQ(readFile(DebugLogPath()), c.log) << c.name;
        // When nothing is found, one information box is shown and the download window follows it.
        // When something is found, no box is shown.
        EXPECT_EQ(desk->messageBoxes().size(), c.present ? 0u : 1u) << c.name;
        if (!c.present) {
            EXPECT_EQ(desk->messageBoxes()[0].title, "Morvane 2.11");
            EXPECT_EQ(desk->messageBoxes()[0].buttons, ui::vbInformation);
            EXPECT_TRUE(has(journal(*desk), "show gsdownload2")) << c.name;
        }
    }
}

TEST(CheckAssistantCopied, SaysSoAndGoesOn) {
    SetupEnv e;
    auto desk = quietDesktop();
    // A missing morvanea yields one box naming its full path. Once the program exists, a second
    // run shows nothing.
    step(desk, [] { CheckAssistantCopied(); });
    ASSERT_EQ(desk->messageBoxes().size(), 1u);
    EXPECT_EQ(desk->messageBoxes()[0].prompt, e.installDir + "/morvanea not found");
    writeProgram(fs::path(e.installDir) / "morvanea");
    auto quiet = quietDesktop();
    step(quiet, [] { CheckAssistantCopied(); });
    EXPECT_TRUE(quiet->messageBoxes().empty());
}

// A stand-in for a running assistant: takes the job file as the watcher does.
class FakeAssistant {
public:
    // thread_ is declared after folder_ and taken_, so both are built before watch starts on the
    // new thread.
    explicit FakeAssistant(fs::path folder) : folder_(std::move(folder)), thread_([this] { watch(); }) {}
    // Joining here keeps the destructor of a still-joinable std::thread from terminating the
    // process.
    ~FakeAssistant() {
        if (thread_.joinable()) thread_.join();
    }
    // What the job it took said.
    std::string taken() {
        // Joining first means taken_ is read only after the watcher thread is done writing it.
        if (thread_.joinable()) thread_.join();
        return taken_;
    }

private:
    // Tries up to 1000 times, 5 ms apart, which comes to about 5 seconds plus the time of the
    // attempts. The rename fails until Morvane.ps exists, then claims it in a single step. The
    // content is read from the new name.
    void watch() {
        for (int i = 0; i < 1000; ++i) {
            std::error_code ec;
            fs::rename(folder_ / "Morvane.ps", folder_ / "Step1.ps", ec);
            if (!ec) {
                taken_ = readFile(folder_ / "Step1.ps");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    fs::path folder_;
    std::string taken_;
    std::thread thread_;
};

TEST(StopOldAssistant, TheQuitRequestGoesToTheWatchedFolder) {
    SetupEnv e;
    fs::path watched = e.env.root() / "jobs";
    fs::create_directories(watched);
    // The working folder registered under HKCU is where StopOldAssistant sends its request.
    Registery1::WriteRegString("HKCU", Settings::kSuiteKey, Settings::kWorkingDir, watched.string());
    writeProgram(fs::path(e.installDir) / "morvanea");
    FakeAssistant assistant(watched);
    step(quietDesktop(), [] { StopOldAssistant(); });
    // The request file holds kJobLine followed by CRLF. Once the request has been taken, the old
    // morvanea is removed.
    EXPECT_EQ(assistant.taken(), std::string(QuitRequest::kJobLine) + "\r\n");
    EXPECT_FALSE(fs::exists(fs::path(e.installDir) / "morvanea"));
}

TEST(StopOldAssistant, ARequestNobodyTakesIsTakenBackAndAWaitingJobStays) {
    SetupEnv e;
    writeProgram(fs::path(e.installDir) / "morvanea");
    // Nothing registered: the install folder is the folder an assistant watches.
    step(quietDesktop(), [] { StopOldAssistant(); });
    EXPECT_FALSE(fs::exists(fs::path(e.installDir) / "Morvane.ps"));
    EXPECT_FALSE(fs::exists(fs::path(e.installDir) / "morvanea"));

    writeFile(fs::path(e.installDir) / "Morvane.ps", "%!PS a print job\n");
    // With a real job already waiting as Morvane.ps, SendQuitRequest returns false and leaves that
    // job as it was and no other file behind.
    EXPECT_FALSE(SendQuitRequest(e.installDir, 100));
    EXPECT_EQ(readFile(fs::path(e.installDir) / "Morvane.ps"), "%!PS a print job\n");
    EXPECT_EQ(SetupEnv::files(e.installDir), std::vector<std::string>{"Morvane.ps"});
}

TEST(PlaceMailLauncher, InstallFolderOrOutlookExpressFolder) {
    struct Case {
        const char* name;
        const char* client;
        bool msoe;
        const char* where;  // relative to the root; "" none
    };
    // The launcher goes to the install folder by default. It goes to the mail client's own program
    // folder only when the registered client name matches exactly and msoe.dll is there. A
    // matching name without the dll places nothing, while another letter case of the name falls
    // back to the install folder.
    const Case cases[] = {
        {"default", "", false, "opt/morvane"},
        {"Mozilla", "Mozilla", false, "opt/morvane"},
        {"Outlook Express found", "Outlook Express", true, "win/Program Files/Outlook Express"},
        {"Outlook Express nowhere", "Outlook Express", false, ""},
        {"another spelling", "outlook express", true, "opt/morvane"},
    };
    for (const auto& c : cases) {
        SetupEnv e;
        // An empty client name writes no registry value.
        if (*c.client) Registery1::WriteRegString("HKLM", Settings::kMailClientsKey, "", c.client);
        if (c.msoe) writeFile(e.env.root() / "win/Program Files/Outlook Express/msoe.dll", "x");
        step(quietDesktop(), [] { PlaceMailLauncher(); });
        std::string value = SetupEnv::reg("HKLM", Settings::kSuiteKey, Settings::kMvmailer);
        if (*c.where) {
            fs::path target = e.env.root() / c.where / "mvmailer";
            EXPECT_EQ(value, target.string()) << c.name;
            EXPECT_EQ(readFile(target), readFile(e.bin / "mvmailer")) << c.name;
        } else {
            // When nothing is placed, the suite key is not even created.
            EXPECT_FALSE(SetupEnv::keyExists("HKLM", Settings::kSuiteKey)) << c.name;
        }
    }
}

TEST(MakePort, TheLocalPortIsAddedAndTheBackendInstalled) {
    SetupEnv e;
    PrinterSteps p;
    step(quietDesktop(), [&] { MakePort(p); });
    // The port is the working folder joined with Morvane.ps. A port that can be added makes the
    // printer possible.
    EXPECT_EQ(p.portName, e.workingDir + "/Morvane.ps");
    EXPECT_TRUE(p.printerPossible);
    // ListRegStringNames returns each name followed by CRLF.
    EXPECT_TRUE(has(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), p.portName + "\r\n"));
    fs::path backend = e.serverBin / "backend/morvane";
    // The backend is copied from the source tree's lib/cups/backend into the server's backend
    // folder, with mode 0700.
    EXPECT_EQ(readFile(backend), readFile(e.src / "lib/cups/backend/morvane"));
    EXPECT_EQ(fs::status(backend).permissions() & fs::perms::all, fs::perms(0700));
}

TEST(MakePort, AnExistingPortInAnyLetterCaseIsKept) {
    SetupEnv e;
    std::string upper = e.workingDir + "/MORVANE.PS";
    // The port is registered in upper case beforehand. MakePort must recognise it in any letter
    // case and add no second entry.
    Registery1::WriteRegString("HKLM", Settings::kPortsKey, upper, "");
    PrinterSteps p;
    step(quietDesktop(), [&] { MakePort(p); });
    EXPECT_TRUE(p.printerPossible);
    EXPECT_EQ(Registery1::ListRegStringNames("HKLM", Settings::kPortsKey), upper + "\r\n");
}

// Each case sets the OS variable, an optional working folder, and how many manual port windows are
// expected.
struct ManualPortCase {
    const char* name;
    const char* os;          // environment OS
    const char* workingDir;  // "" the default
    int windowsShown;
};

TEST(MakePort, TheManualPortWindowWhenThePortCannotBeAdded) {
    // With Windows_98 the window always appears. With Windows_NT, a relative working folder gets
    // the port refused, so the window appears there too.
    const ManualPortCase cases[] = {
        {"Windows 98 always", "Windows_98", "", 1},
        {"NT family, the port refused, nobody there", "Windows_NT", "relative/jobs", 1},
    };
    for (const auto& c : cases) {
        SetupEnv e;
        e.env.set("OS", c.os);
        if (*c.workingDir) state.workingDir = c.workingDir;
        PrinterSteps p;
        auto desk = quietDesktop();
        step(desk, [&] { MakePort(p); });
        EXPECT_FALSE(p.printerPossible) << c.name;
        std::string j = journal(*desk);
        int shown = 0;
        // Counting begins at the first full match, including the title and "modal". Any later
        // "show MakePort1" adds one more.
        for (auto at = j.find("show MakePort1 \"Local Port Setup\" modal"); at != std::string::npos;
             at = j.find("show MakePort1", at + 1))
            ++shown;
        EXPECT_EQ(shown, c.windowsShown) << c.name << j;
    }
}

TEST(ShowImportantSteps, OnlyWhenThePrinterIsNotPossible) {
    for (bool possible : {true, false}) {
        SetupEnv e;
        PrinterSteps p;
        p.printerPossible = possible;
        auto desk = quietDesktop();
        step(desk, [&] { ShowImportantSteps(p); });
        // The manual-installation window appears only when printerPossible is false.
        EXPECT_EQ(has(journal(*desk), "show form2 \"Manual Printer Installation\" modal"), !possible);
    }
}

TEST(MakePrinter, WithoutAPrintSystemSetupEnds) {
    SetupEnv e;
    PrinterSteps p;
    bool after = false;
    // With no print system, MakePrinter ends the program with code 1, so the line after it never
    // runs.
    int code = step(quietDesktop(), [&] {
        MakePrinter(p);
        after = true;
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(after);
}

TEST(PortName, JoinsTheWorkingFolder) {
    EXPECT_EQ(PortName("/srv/jobs"), "/srv/jobs/Morvane.ps");
    // Surrounding double quotes are removed before "/Morvane.ps" is appended.
    EXPECT_EQ(PortName("\"/srv/my jobs\""), "/srv/my jobs/Morvane.ps");
}

}  // namespace
}  // namespace setuptest
