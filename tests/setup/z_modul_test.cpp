// ZModul: the registered Ghostscript, the drive search's rule, the installer hook.

#include "setup/z_modul.h"

#include "setup_env.h"

namespace setuptest {
namespace {

using namespace ZModul;

// Root keys of the two Ghostscript distributions; each registry case below writes under one or
// both of them in HKLM.
const std::string AFPL = Settings::kAfplGhostscriptKey;
const std::string GNU = Settings::kGnuGhostscriptKey;

// Registers one installed version as an installer does: a version subkey whose GS_DLL value names
// the library. The expectations show the lookups turning that path into gswin32c.exe in the same
// folder, with the folder's letter case kept.
void gsDll(const std::string& key, const std::string& version, const std::string& value) {
    Registery1::WriteRegString("HKLM", key + "\\" + version, Settings::kGsDll, value);
}
// Writing an empty default value creates the key itself with no version subkeys or values below
// it.
void emptyKey(const std::string& key) {
    Registery1::WriteRegString("HKLM", key, "", "");
}

// One registry layout, with what each of the two lookups must return for that same registry.
struct LookupCase {
    const char* name;
    std::function<void()> registry;
    const char* afpl;  // FindGhostscript
    const char* gnu;   // FindGnuGhostscript
};

TEST(FindGhostscript, RegistryEntriesAsTheInstallersWroteThem) {
    // Three outcomes are told apart: "nicht gefunden" when nothing is registered, "" when a key
    // exists but yields no program, and otherwise a path. With 7.04 and 8.00 both registered, 8.00
    // is the one chosen.
    const LookupCase cases[] = {
        {"nothing registered", [] {}, "nicht gefunden", "nicht gefunden"},
        {"the last version wins",
         [] {
             gsDll(AFPL, "7.04", "C:\\gs\\gs7.04\\bin\\gsdll32.dll");
             gsDll(AFPL, "8.00", "C:\\gs\\gs8.00\\bin\\gsdll32.dll");
         },
         "C:\\gs\\gs8.00\\bin\\gswin32c.exe", "nicht gefunden"},
        {"the library name in capitals", [] { gsDll(AFPL, "7.04", "C:\\GS\\GS7.04\\BIN\\GSDLL32.DLL"); },
         "C:\\GS\\GS7.04\\BIN\\gswin32c.exe", "nicht gefunden"},
        {"AFPL without versions, GNU registered",
         [] {
             emptyKey(AFPL);
             gsDll(GNU, "7.06", "/g/gsdll32.dll");
         },
         "", "/g/gswin32c.exe"},
        {"AFPL version without GS_DLL, GNU registered",
         [] {
             // A version subkey without GS_DLL lets FindGhostscript go on to the GNU registration.
             // In the case before, an AFPL key with no versions at all gives "" instead.
             emptyKey(AFPL + "\\8.00");
             gsDll(GNU, "7.06", "/g/gsdll32.dll");
         },
         "/g/gswin32c.exe", "/g/gswin32c.exe"},
        {"AFPL version without GS_DLL, GNU not registered", [] { emptyKey(AFPL + "\\8.00"); }, "",
         "nicht gefunden"},
        {"GS_DLL without the library", [] { gsDll(AFPL, "8.00", "/gs/bin/other.dll"); }, "",
         "nicht gefunden"},
        {"GNU key without versions", [] { emptyKey(GNU); }, "", ""},
    };
    for (const auto& c : cases) {
        // A new SetupEnv for each case, so every layout starts from an empty store, as the
        // "nothing registered" case requires.
        SetupEnv e;
        c.registry();
        EXPECT_EQ(FindGhostscript(), c.afpl) << c.name;
        EXPECT_EQ(FindGnuGhostscript(), c.gnu) << c.name;
    }
}

TEST(FindGhostscript, ARegisteredProgramCountsOnlyWhenItIsThere) {
    SetupEnv e;
    fs::path gs = e.registerGhostscript();
    EXPECT_EQ(FindGhostscript(), gs.string());
    EXPECT_TRUE(NamesExistingFile(FindGhostscript()));
    // The registry entry stays and only the file on disk goes, so FindGhostscript still answers,
    // but its answer no longer names a file.
    fs::remove(gs.parent_path() / "gswin32c");
    EXPECT_FALSE(NamesExistingFile(FindGhostscript()));
    // The not-found marker, the empty string, a bare program name and a drive-letter path all
    // count as no existing file here.
    for (const char* text : {"", "nicht gefunden", "gswin32c.exe", "C:\\gs\\gswin32c.exe"})
        EXPECT_FALSE(NamesExistingFile(text)) << text;
}

TEST(AcceptDriveSearchResult, OnlyBelowASevenZeroFolder) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"/gs/gs7.04/bin/gswin32c", true},  {"/gs/gs7.00/bin/gswin32c", true},
        {"/gs/gs8.00/bin/gswin32c", false}, {"/gs/GS7.0X/bin/gswin32c", true},
        {"/opt/gs7.1/gswin32c", false},     {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AcceptDriveSearchResult(c.path), c.accepted) << c.path;
}

TEST(FindGhostscriptInstaller, TheFirstMatchingFileByName) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* found;
    };
    // Only gs….run files count, in any letter case; setup.run does not. Among several matches the
    // first in name order wins, so gs800.run beats gs900.run although it was written second. "" is
    // returned when nothing matches.
    const Case cases[] = {
        {"none", {"gswin32c", "morvane", "setup.run"}, ""},
        {"one", {"gs800linux.run", "gswin32c"}, "gs800linux.run"},
        {"letter case", {"GS900.RUN"}, "GS900.RUN"},
        {"first by name", {"gs900.run", "gs800.run"}, "gs800.run"},
    };
    for (const auto& c : cases) {
        SetupEnv e;
        fs::path dir = e.env.root() / "dir";
        // writeFile creates dir on the first file, so each case builds its folder from its own
        // file list.
        for (const auto& f : c.files) writeFile(dir / f, "x");
        EXPECT_EQ(FindGhostscriptInstaller(dir.string()), c.found) << c.name;
    }
}

TEST(ShellAndWait, ReturnsWhenTheProgramHasEnded) {
    SetupEnv e;
    fs::path marker = e.env.root() / "done";
    fs::path installer = e.env.root() / "gs800.run";
    // The program sleeps before it writes the marker, so a marker that exists right after
    // ShellAndWait returns shows the call waited for the program to end.
    writeProgram(installer, "sleep 0.3\necho done > '" + marker.string() + "'\n");
    ui::HeadlessDesktop::Options o;
    auto desk = std::make_shared<ui::HeadlessDesktop>(o);
    runProgram(desk, "setup", [&] { ShellAndWait("\"" + installer.string() + "\"", 1); });
    EXPECT_TRUE(fs::exists(marker));
    // A file that is no program is not waited for.
    writeFile(e.env.root() / "gs900.run", "not a program");
    // Only that this call returns is checked, because a file that cannot run must not leave
    // ShellAndWait waiting.
    runProgram(desk, "setup", [&] { ShellAndWait("\"" + (e.env.root() / "gs900.run").string() + "\"", 1); });
}

}  // namespace
}  // namespace setuptest
