// The installed Ghostscript as the converter and Setup find it: through Registery1,
// under HKLM "software\afpl ghostscript", in the last version subkey's GS_DLL.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "common/registery1.h"
#include "platform/ghostscript_facts.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using namespace Registery1;

namespace {

// Backslash-separated, as in Windows registry paths.
const char* const kProduct = "software\\afpl ghostscript";

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The converter's reading: last subkey, its GS_DLL cut at "gsdll32.dll", then
// "gswin32c.exe" in its place.
std::string consoleProgramFromRegistry() {
    // The empty value name reads the key's default value; kKeyNotFound is passed back as it is, so
    // the caller sees that the key is absent.
    std::string def = ReadRegString("HKLM", kProduct, "");
    if (def == kKeyNotFound) return def;
    std::string list = ListRegSubkeys("HKLM", kProduct);
    if (list.empty()) return def;
    // Subkey names each end in "\r", as the expectation "9.56\r" below shows. Dropping the last
    // "\r" and taking the text after the previous one gives the last name: "9.52\r9.56\r" becomes
    // "9.52\r9.56" and then "9.56". With a single name rfind gives npos, and npos + 1 wraps to 0,
    // so the whole string is taken.
    list.pop_back();
    std::string last = list.substr(list.rfind('\r') + 1);
    std::string dll = ReadRegString("HKLM", std::string(kProduct) + "\\" + last, "GS_DLL");
    // The match is found in a lowercased copy, which has the same length, so the offset cuts the
    // original: "/opt/gs/bin/gsdll32.dll" becomes "/opt/gs/bin/gswin32c.exe". Without a match the
    // result is empty.
    size_t at = lower(dll).find("gsdll32.dll");
    return at == std::string::npos ? std::string() : dll.substr(0, at) + "gswin32c.exe";
}

std::string realGsVersion() {
    std::string out;
    testsupport::runCommand("gs --version 2>/dev/null", &out);
    // Only the first line of the output is kept; it is empty when gs is missing, because stderr is
    // discarded.
    return out.substr(0, out.find('\n'));
}

// The tests do not lie beside the programs; this provider registers the bridge of
// the build as the built programs see it.
void factsBesideBuiltPrograms(std::vector<platform::RegistryFact>& out) {
    platform::ghostscriptFactsIn(testsupport::binDir().string(), out);
}

// The provider is added before each test and removed after it, so only the fixture's tests see the
// bridge registered from binDir.
class GhostscriptRegistration : public ::testing::Test {
protected:
    void SetUp() override { platform::addRegistryFactProvider(factsBesideBuiltPrograms); }
    void TearDown() override { platform::removeRegistryFactProvider(factsBesideBuiltPrograms); }
};

void makeProgram(const fs::path& p, const std::string& text) {
    testsupport::writeFile(p, text);
    // owner_all gives the owner read, write and execute, which is enough for this process to run
    // the script.
    fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

// The rows show the key as at most the first two dot-separated parts, so "9.56.1" becomes "9.56";
// any empty part, even a later one as in "10..1", or any non-numeric text gives "".
TEST(GhostscriptVersionKey, NamesTheSubkeyAsTheInstallersDid) {
    struct Row {
        const char* name;
        const char* version;
        const char* key;
    } rows[] = {
        {"threeParts", "10.00.0", "10.00"},
        {"pointRelease", "9.56.1", "9.56"},
        {"twoParts", "8.71", "8.71"},
        {"onePart", "10", "10"},
        {"empty", "", ""},
        {"words", "GPL Ghostscript", ""},
        {"trailingDot", "10.", ""},
        {"doubleDot", "10..1", ""},
        {"leadingDot", ".5", ""},
    };
    for (auto& r : rows) EXPECT_EQ(platform::ghostscriptVersionKey(r.version), r.key) << r.name;
}

TEST(GhostscriptBridgeIn, BesideTheProgramThenInLibexec) {
    testsupport::TempEnv env;
    fs::path prefix = env.root() / "prefix";
    fs::path bin = prefix / "bin", libexec = prefix / "libexec/morvane";
    fs::create_directories(bin);
    struct Row {
        const char* name;
        std::vector<fs::path> programs;  // executables to create
        std::vector<fs::path> plain;     // files without the execute bit
        std::string expected;
    } rows[] = {
        {"beside", {bin / "gswin32c", libexec / "gswin32c"}, {}, (bin / "gswin32c").string()},
        {"libexec", {libexec / "gswin32c"}, {}, (libexec / "gswin32c").string()},
        {"notExecutable", {}, {bin / "gswin32c"}, ""},
        {"none", {}, {}, ""},
        {"folderOfThatName", {}, {}, ""},
    };
    for (auto& r : rows) {
        // The rows share one prefix, so every row starts by clearing it; remove_all also deletes
        // the folder made by the folderOfThatName row.
        fs::remove_all(bin / "gswin32c");
        fs::remove_all(libexec);
        for (auto& p : r.programs) makeProgram(p, "#!/bin/sh\n");
        for (auto& p : r.plain) testsupport::writeFile(p, "");
        // A folder named gswin32c must not be taken for a program, even though folders carry
        // execute bits.
        if (std::string(r.name) == "folderOfThatName") fs::create_directories(bin / "gswin32c");
        EXPECT_EQ(platform::ghostscriptBridgeIn(bin.string()), r.expected) << r.name;
    }
}

// Another installation's bridge is known by its content, whatever its folder; a
// Ghostscript of its own under the bridge's name is not a bridge.
TEST(IsGhostscriptBridge, KnownByTheMarkItCarries) {
    testsupport::TempEnv env;
    const std::string mark = platform::kGhostscriptBridgeMark;
    // The rows put the mark around 64 KiB boundaries: with chunk - 5 'x's, the mark's first five
    // bytes end the first 64 KiB and the rest follows, and 3 * chunk - mark.size() makes the mark
    // end exactly at the end of the third.
    const std::size_t chunk = 1 << 16;
    fs::path copied = env.root() / "opt/morvane/gswin32c";
    fs::create_directories(copied.parent_path());
    // A copy in an unrelated folder must still be recognised, so the check goes by content and not
    // by location.
    fs::copy_file(testsupport::binDir() / "gswin32c", copied);
    struct Row {
        const char* name;
        std::string content;  // "" with no file written
        bool bridge;
    } rows[] = {
        {"script", "#!/bin/sh\nexec gs \"$@\"\n", false},
        {"markAtTheStart", mark + std::string(10, 'x'), true},
        {"markAcrossTwoReads", std::string(chunk - 5, 'x') + mark, true},
        {"markAtTheEndOfALaterRead", std::string(3 * chunk - mark.size(), 'x') + mark, true},
        {"markCutShort", std::string(chunk - 5, 'x') + mark.substr(0, mark.size() - 1), false},
        {"missing", "", false},
    };
    for (auto& r : rows) {
        fs::path p = env.root() / r.name / "gswin32c";
        // The "missing" row writes nothing, so its path does not exist.
        if (!r.content.empty()) testsupport::writeFile(p, r.content);
        EXPECT_EQ(platform::isGhostscriptBridge(p.string()), r.bridge) << r.name;
    }
    EXPECT_TRUE(platform::isGhostscriptBridge(copied.string()));
    EXPECT_TRUE(platform::isGhostscriptBridge((testsupport::binDir() / "gswin32c").string()));
    EXPECT_FALSE(platform::isGhostscriptBridge(env.root().string())) << "a folder";
    // A FIFO under the name is not read (and does not hold the search up).
    fs::path fifo = env.root() / "fifo/gswin32c";
    fs::create_directories(fifo.parent_path());
    // Opening a FIFO for reading blocks until a writer appears, so a result here also shows that
    // the check did not wait for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::isGhostscriptBridge(fifo.string()));
}

// A bridge is idle while the gs every bridge would run is missing.
TEST(IsIdleGhostscriptBridge, OnlyWithoutGhostscript) {
    testsupport::TempEnv env;
    fs::path other = env.root() / "opt/morvane/gswin32c";
    fs::create_directories(other.parent_path());
    fs::copy_file(testsupport::binDir() / "gswin32c", other);
    fs::path own = testsupport::binDir() / "gswin32c";
    fs::path script = env.root() / "gs7.04/gswin32c";
    // A program of that name without the mark, which must never count as idle, even when gs is
    // missing.
    makeProgram(script, "#!/bin/sh\nexit 0\n");
    fs::path fakeGs = env.root() / "bin/gs";
    makeProgram(fakeGs, "#!/bin/sh\nexit 0\n");
    struct Row {
        const char* name;
        std::optional<std::string> gs;  // MORVANE_GS
        fs::path program;
        bool idle;
    } rows[] = {
        {"otherInstallationWithoutGs", (env.root() / "no-gs").string(), other, true},
        {"ownWithoutGs", (env.root() / "no-gs").string(), own, true},
        {"aGhostscriptOfItsOwnWithoutGs", (env.root() / "no-gs").string(), script, false},
        {"otherInstallationWithGs", fakeGs.string(), other, false},
        {"ownWithGs", fakeGs.string(), own, false},
    };
    for (auto& r : rows) {
        // Each row sets or clears the gs location; "no-gs" never exists.
        env.set("MORVANE_GS", r.gs);
        EXPECT_EQ(platform::isIdleGhostscriptBridge(r.program.string()), r.idle) << r.name;
    }
}

TEST_F(GhostscriptRegistration, ConverterFindsTheBridgeThroughTheRegistry) {
    testsupport::TempEnv env;
    env.set("MORVANE_GS", std::nullopt);
    std::string version = realGsVersion();
    ASSERT_FALSE(version.empty()) << "gs is not installed";
    std::string bridgeDir = testsupport::binDir().string();
    ASSERT_TRUE(fs::exists(fs::path(bridgeDir) / "gswin32c")) << "the bridge is not built beside the tests";

    // With nothing stored, the key is made up from the gs that runs: exactly one subkey, the
    // version key of the real gs, followed by "\r".
    EXPECT_EQ(ListRegSubkeys("HKLM", kProduct), platform::ghostscriptVersionKey(version) + "\r");
    EXPECT_NE(ReadRegString("HKLM", kProduct, ""), "");
    EXPECT_EQ(ReadRegString("HKLM", std::string(kProduct) + "\\" + platform::ghostscriptVersionKey(version),
                            "GS_DLL"),
              bridgeDir + "/gsdll32.dll");
    // Runs the converter's reading end to end: GS_DLL "<bin>/gsdll32.dll" is cut and gives
    // "<bin>/gswin32c.exe".
    EXPECT_EQ(consoleProgramFromRegistry(), bridgeDir + "/gswin32c.exe");
    // Nothing was stored: the machine store holds no Ghostscript key.
    EXPECT_FALSE(fs::exists(env.machineDir() / "registry.db"));
}

// Written values take precedence over the made-up ones, even an empty default value.
TEST_F(GhostscriptRegistration, StoredValuesWin) {
    testsupport::TempEnv env;
    env.set("MORVANE_GS", std::nullopt);
    std::string key = std::string(kProduct) + "\\" + platform::ghostscriptVersionKey(realGsVersion());
    ASSERT_TRUE(WriteRegString("HKLM", key, "GS_DLL", "/opt/gs/bin/gsdll32.dll"));
    ASSERT_TRUE(WriteRegString("HKLM", kProduct, "", ""));
    EXPECT_EQ(ReadRegString("HKLM", key, "GS_DLL"), "/opt/gs/bin/gsdll32.dll");
    EXPECT_EQ(ReadRegString("HKLM", kProduct, ""), "");
    EXPECT_EQ(consoleProgramFromRegistry(), "/opt/gs/bin/gswin32c.exe");
}

TEST_F(GhostscriptRegistration, FollowsTheGhostscriptThatRuns) {
    // The subkey list expected when the fake is passed over and the real gs answers.
    const std::string realKey = platform::ghostscriptVersionKey(realGsVersion()) + "\r";
    // "{dir}" stands for the folder of the fake gs; the working folder is its parent.
    struct Row {
        const char* name;
        const char* script;  // nullptr: no fake gs
        std::optional<std::string> override;
        std::string path;
        std::string subkeys;
        std::string defaultValue;  // its beginning
    } rows[] = {
        {"overridePath", "#!/bin/sh\necho 9.56.1\n", "{dir}/gs", "/usr/bin:/bin", "9.56\r",
         "Ghostscript 9.56.1 ("},
        {"overrideName", "#!/bin/sh\necho 9.56.1\n", "gs", "{dir}:/usr/bin:/bin", "9.56\r",
         "Ghostscript 9.56.1"},
        {"firstOnPath", "#!/bin/sh\necho 9.52\n", std::nullopt, "{dir}:/usr/bin:/bin", "9.52\r",
         "Ghostscript"},
        {"relativeEntrySkipped", "#!/bin/sh\necho 9.52\n", std::nullopt, "fake-gs:/usr/bin:/bin", realKey,
         "Ghostscript"},
        {"fails", "#!/bin/sh\necho 9.56.1\nexit 1\n", "{dir}/gs", "/usr/bin:/bin", "", kKeyNotFound},
        {"noVersion", "#!/bin/sh\necho usage: gs\n", "{dir}/gs", "/usr/bin:/bin", "", kKeyNotFound},
        {"overrideMissing", nullptr, "{dir}/gs", "/usr/bin:/bin", "", kKeyNotFound},
        {"noneOnPath", nullptr, std::nullopt, "{dir}", "", kKeyNotFound},
    };
    // Each row changes the working folder to its own root so that the relative PATH entry
    // "fake-gs" would reach the fake gs; the row expects that entry to be skipped all the same.
    // The original folder is restored at the end of each row.
    fs::path cwd = fs::current_path();
    for (auto& r : rows) {
        testsupport::TempEnv env;
        fs::path dir = env.root() / "fake-gs";
        fs::create_directories(dir);
        fs::current_path(env.root());
        auto expand = [&](std::string s) {
            // Replaces every "{dir}", not only the first.
            for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir.string());
            return s;
        };
        if (r.script) makeProgram(dir / "gs", r.script);
        env.set("MORVANE_GS", r.override ? std::optional<std::string>(expand(*r.override)) : std::nullopt);
        env.set("PATH", expand(r.path));
        // A gs that exits nonzero or prints no version gives no subkeys and kKeyNotFound; the
        // default value is compared only up to the length of the expected beginning.
        EXPECT_EQ(ListRegSubkeys("HKLM", kProduct), r.subkeys) << r.name;
        EXPECT_EQ(ReadRegString("HKLM", kProduct, "").substr(0, r.defaultValue.size()), r.defaultValue)
            << r.name;
        fs::current_path(cwd);
    }
}

TEST_F(GhostscriptRegistration, ProgramsBesideTheBridgeSeeIt) {
    testsupport::TempEnv env;
    env.set("MORVANE_GS", std::nullopt);
    std::string out;
    // The registry tool runs as a separate program from binDir, so this checks that the
    // registration also reaches programs other than the test.
    std::string cmd =
        "'" + (testsupport::binDir() / "morvane-reg").string() + "' query 'HKLM\\" + kProduct + "' /s";
    ASSERT_EQ(testsupport::runCommand(cmd, &out), 0) << out;
    EXPECT_NE(out.find("GS_DLL"), std::string::npos) << out;
    EXPECT_NE(out.find(testsupport::binDir().string() + "/gsdll32.dll"), std::string::npos) << out;
}

TEST_F(GhostscriptRegistration, TheVersionIsAskedOncePerGhostscriptFile) {
    testsupport::TempEnv env;
    fs::path gs = env.root() / "fake-gs/gs", calls = env.root() / "calls";
    fs::create_directories(gs.parent_path());
    // The fake gs appends a line to calls each time it runs, so the newline count is the number of
    // times the version was asked.
    makeProgram(gs, "#!/bin/sh\necho x >> '" + calls.string() + "'\necho 9.56.1\n");
    env.set("MORVANE_GS", gs.string());
    const std::string query =
        "'" + (testsupport::binDir() / "morvane-reg").string() + "' query 'HKLM\\" + kProduct + "' /s";
    auto asked = [&] {
        std::string out;
        EXPECT_EQ(testsupport::runCommand(query, &out), 0) << out;
        EXPECT_NE(out.find("9.56"), std::string::npos) << out;
        std::string log = testsupport::readFile(calls);
        return std::count(log.begin(), log.end(), '\n');
    };
    // Each query is a program of its own; the answer outlives it.
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(asked(), 1);
    // Another Ghostscript in the file's place is asked again.
    makeProgram(gs, "#!/bin/sh\necho x >> '" + calls.string() + "'\necho 9.56.2\n");
    EXPECT_EQ(asked(), 2);
}
