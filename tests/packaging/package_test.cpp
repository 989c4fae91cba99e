// The Debian package made by cpack from this build tree: its name, what it holds and with
// which rights, its dependencies, its maintainer scripts, and that the unpacked tree is one
// Setup can install from. Made once into a temporary folder; never installed on this machine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "setup/m_setup1.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using testsupport::runCommand;

namespace {

// The build tree cpack packages from, set at compile time.
const fs::path kBuild = MORVANE_BUILD_DIR;

// Single-quotes a string for the shell, turning each ' into '\''. For example, it's becomes
// 'it'\''s'.
std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Drops trailing newlines and spaces from command output, so "amd64\n" compares as "amd64".
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// command -v exits 0 only when the shell can find the tool.
bool haveTool(const char* name) {
    return runCommand(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

// The package is built once per suite, in SetUpTestSuite, and every test reads the shared static
// results. SetUp then skips each test when a tool is missing, or fails it with cpack's log when no
// package was made.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning before mkdtemp leaves dir_ empty, so TearDownTestSuite has nothing to remove.
        for (const char* tool : {"cpack", "dpkg-deb", "dpkg", "dpkg-shlibdeps"})
            if (!haveTool(tool)) {
                skip_ = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
                return;
            }
        // mkdtemp fills in the XXXXXX in place, which is why it gets the string's writable buffer.
        // Without a folder there is nowhere to build, so the run aborts.
        std::string tmpl = (fs::temp_directory_path() / "morvane-deb-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        std::string arch;
        runCommand("dpkg --print-architecture", &arch);
        // The expected file name is the configured package name, "_", the trimmed dpkg
        // architecture, then ".deb".
        deb_ = dir_ / (std::string(MORVANE_PACKAGE_FILE) + "_" + trimmed(arch) + ".deb");
        // Only the package in a folder of its own: the build tree stays as it is.
        made_ =
            runCommand("cd " + shq(kBuild.string()) + " && cpack -G DEB -B " + shq(dir_.string()) + " 2>&1",
                       &makeLog_) == 0 &&
            fs::exists(deb_);
        // After a failed build the listing and info stay empty, and SetUp reports makeLog_ to each
        // test.
        if (!made_) return;
        // Exit codes here are not checked; each test judges the output it needs: listing, control
        // info, the unpacked tree in root and the control files in control.
        runCommand("dpkg-deb -c " + shq(deb_.string()), &listing_);
        runCommand("dpkg-deb -I " + shq(deb_.string()), &info_);
        runCommand("dpkg-deb -x " + shq(deb_.string()) + " " + shq((dir_ / "root").string()));
        runCommand("dpkg-deb -e " + shq(deb_.string()) + " " + shq((dir_ / "control").string()));
    }
    // The error_code overload keeps a failed cleanup from throwing at the end of the suite.
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // A missing tool skips the test before the build result is asserted, so such machines report
    // skips rather than failures.
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(made_) << "cpack did not make " << deb_ << ":\n" << makeLog_;
    }

    // Path in the package ("/usr/bin/morvane") -> its mode and owner as dpkg-deb lists them.
    static std::map<std::string, std::string> entries() {
        // Each listing line reads as mode, owner, size, date, time and path. "./usr/bin/morvane"
        // becomes "/usr/bin/morvane", "./usr/" becomes "/usr", and "./" becomes "/".
        std::map<std::string, std::string> m;
        std::istringstream in(listing_);
        std::string perms, owner, size, date, time, path;
        while (in >> perms >> owner >> size >> date >> time >> path) {
            std::string rest;
            // Consumes the rest of the line, such as a link's target, so the next read starts at
            // the next entry.
            std::getline(in, rest);  // " -> target" of a link
            if (path.rfind("./", 0) == 0) path.erase(0, 1);
            // The size check keeps the root entry as "/" rather than emptying it.
            if (path.size() > 1 && path.back() == '/') path.pop_back();
            m[path] = perms + " " + owner;
        }
        return m;
    }
    // Reads one control field, such as Version, with trailing whitespace removed.
    static std::string field(const std::string& name) {
        std::string out;
        runCommand("dpkg-deb -f " + shq(deb_.string()) + " " + name, &out);
        return trimmed(out);
    }

    // Static inline members hold the state that SetUpTestSuite fills and every test shares.
    static inline std::string skip_, makeLog_, listing_, info_;
    static inline fs::path dir_, deb_;
    static inline bool made_ = false;
};

}  // namespace

// The version is fixed here, so changing the project version means changing this test.
TEST_F(Package, NamedAfterTheProjectAndTheMachine) {
    std::string arch;
    runCommand("dpkg --print-architecture", &arch);
    EXPECT_EQ(field("Package"), "morvane");
    EXPECT_EQ(field("Version"), "2.11.0");
    EXPECT_EQ(field("Architecture"), trimmed(arch));
    EXPECT_EQ(deb_.filename().string(), "morvane_2.11.0_" + trimmed(arch) + ".deb");
}

TEST_F(Package, HoldsWhatSetupInstallsWithItsRights) {
    struct Case {
        const char* path;
        const char* perms;  // "" for any
    } cases[] = {
        {"/usr/bin/morvane", "-rwxr-xr-x root/root"},
        {"/usr/bin/morvanea", "-rwxr-xr-x root/root"},
        {"/usr/bin/mvjoin", "-rwxr-xr-x root/root"},
        {"/usr/bin/mvmailer", "-rwxr-xr-x root/root"},
        {"/usr/bin/morvane-setup", "-rwxr-xr-x root/root"},
        {"/usr/bin/morvane-uninstall", "-rwxr-xr-x root/root"},
        {"/usr/bin/morvane-reg", "-rwxr-xr-x root/root"},
        {"/usr/bin/morvane-printui", "-rwxr-xr-x root/root"},
        {"/usr/libexec/morvane/gswin32c", "-rwxr-xr-x root/root"},
        // CUPS runs a backend that others may not execute as root; it must stay 0700.
        {"/usr/libexec/morvane/cups-backend/morvane", "-rwx------ root/root"},
        {"/usr/share/morvane/Morvaned.pdf", "-rw-r--r-- root/root"},
        {"/usr/share/morvane/Morvanee.pdf", ""},
        {"/usr/share/morvane/Morvanei.pdf", ""},
        {"/usr/share/morvane/Morvanenl.pdf", ""},
        {"/usr/share/morvane/DruckNTe.txt", ""},
        {"/usr/share/morvane/Druck95nl.txt", ""},
        {"/usr/share/morvane/windows/inf/ntprint.inf", ""},
        {"/usr/share/morvane/windows/inf/msprint.inf", ""},
        {"/usr/share/icons/hicolor/scalable/apps/morvane.svg", "-rw-r--r-- root/root"},
        {"/usr/share/icons/hicolor/16x16/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/22x22/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/24x24/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/32x32/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/48x48/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/64x64/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/128x128/apps/morvane.png", ""},
        {"/usr/share/icons/hicolor/256x256/apps/morvane.png", ""},
    };
    // Parsed once per test; a missing entry is reported with the full listing.
    const auto listed = entries();
    for (const Case& c : cases) {
        auto it = listed.find(c.path);
        if (it == listed.end()) {
            ADD_FAILURE() << c.path << " is not in the package:\n" << listing_;
            continue;
        }
        // An empty perms value only requires the path to be present.
        if (*c.perms) {
            EXPECT_EQ(it->second, c.perms) << c.path;
        }
    }
}

// Every systemd unit in data/systemd, by its extension, must be installed under
// /usr/lib/systemd/system.
TEST_F(Package, HoldsTheSystemdUnitsOfTheSourceTree) {
    std::vector<std::string> units;
    std::error_code ec;
    // The error_code overload turns a missing data/systemd folder into an empty list, which skips
    // the test rather than throwing.
    for (const auto& e : fs::directory_iterator(testsupport::sourceDir() / "data/systemd", ec)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".service" || ext == ".path" || ext == ".socket" || ext == ".timer")
            units.push_back(e.path().filename().string());
    }
    if (units.empty()) GTEST_SKIP() << "no systemd units in data/systemd";
    const auto listed = entries();
    for (const std::string& unit : units)
        EXPECT_TRUE(listed.count("/usr/lib/systemd/system/" + unit)) << unit << " is not in the package";
}

// Every entry except the archive's own "/" must lie under /usr, not under /usr/local, and be owned
// by root.
TEST_F(Package, HoldsNothingButTheSuiteUnderItsPrefix) {
    for (const auto& [path, perms] : entries()) {
        SCOPED_TRACE(path);
        if (path == "/") continue;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(path.rfind("/usr", 0), 0u) << "outside the package's prefix";
        EXPECT_EQ(path.rfind("/usr/local", 0), std::string::npos)
            << "/usr/local belongs to the administrator";
        EXPECT_NE(perms.find(" root/root"), std::string::npos) << perms;
        // Build tools and tests stay in the build tree.
        for (const char* word : {"test", "morvane-manual", "icon-render", "bench"})
            EXPECT_EQ(path.find(word), std::string::npos) << word;
    }
    // Stripped: debugging information does not belong in every installation.
    for (const char* program :
         {"bin/morvane", "bin/morvane-setup", "libexec/morvane/cups-backend/morvane", "libexec/morvane/gswin32c"}) {
        std::string out;
        runCommand("file " + shq((dir_ / "root/usr" / program).string()), &out);
        // file prints ", stripped" for binaries without debug symbols.
        EXPECT_NE(out.find(", stripped"), std::string::npos) << out;
    }
}

// Every name in Depends must be a required package and one dpkg knows.
TEST_F(Package, DependsOnTheDistributionsPackagesOnly) {
    const std::string depends = field("Depends");
    std::set<std::string> names;
    std::istringstream in(depends);
    // Splits at commas, then at '|', and takes each alternative's first word: " libc6 (>= 2.34)"
    // gives "libc6", and ">>" skips the leading space.
    for (std::string item; std::getline(in, item, ',');) {
        // "libc6 (>= 2.34)" or "a | b": every alternative names a package.
        std::istringstream alternatives(item);
        for (std::string alt; std::getline(alternatives, alt, '|');) {
            std::istringstream words(alt);
            std::string name;
            words >> name;
            names.insert(name);
        }
    }
    // What the suite starts by name, and what the programs link, found by dpkg-shlibdeps.
    for (const char* needed : {"ghostscript", "cups", "cups-client", "cups-filters", "poppler-utils",
                               "xdg-utils", "libqt6widgets6", "libqt6gui6", "libsqlite3-0", "libcups2",
                               "libstdc++6"})
        EXPECT_TRUE(names.count(needed)) << needed << " missing from Depends: " << depends;
    // Anything built by hand has no package the distribution knows.
    for (const std::string& name : names)
        EXPECT_EQ(runCommand("dpkg-query -W " + shq(name) + " >/dev/null 2>&1"), 0)
            << name << " is not a package dpkg knows";
}

// Each script must be listed in the control info, executable at 0755, and parse with sh -n.
TEST_F(Package, CarriesItsMaintainerScripts) {
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        SCOPED_TRACE(script);
        EXPECT_NE(info_.find(std::string(" ") + script), std::string::npos) << info_;
        const fs::path path = dir_ / "control" / script;
        ASSERT_TRUE(fs::exists(path));
        // Masking with perms::all compares the permission bits alone.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0755));
        std::string text = testsupport::readFile(path), out;
        EXPECT_EQ(runCommand("sh -n " + shq(path.string()) + " 2>&1", &out), 0) << out;
        // They run the installed programs, not the build tree's.
        EXPECT_EQ(text.find(kBuild.string()), std::string::npos);
    }
    for (const char* script : {"postinst", "prerm"})
        EXPECT_NE(testsupport::readFile(dir_ / "control" / script).find("\nprefix=/usr\n"), std::string::npos)
            << script;
}

// What Setup copies, looked for as Setup looks for it, from the unpacked package's bin/.
TEST_F(Package, UnpackedTreeIsASourceFolderForSetup) {
    // Setup is pointed at the unpacked bin/ folder; the cases show it mapping Windows-style names
    // onto the tree's layout.
    testsupport::TempEnv env;
    const fs::path usr = dir_ / "root/usr";
    env.set("MORVANE_SETUP_SOURCE", (usr / "bin").string());
    struct Case {
        const char* name;   // as Setup asks for it
        const char* found;  // under usr/
    } cases[] = {
        {"Morvane.exe", "bin/morvane"},
        {"MorvaneA.exe", "bin/morvanea"},
        {"mvjoin.exe", "bin/mvjoin"},
        {"mvmailer.exe", "bin/mvmailer"},
        {"setup.exe", "bin/morvane-setup"},
        {"rundll32", "bin/morvane-printui"},
        {"gswin32c.exe", "libexec/morvane/gswin32c"},
        {"Morvanee.pdf", "share/morvane/Morvanee.pdf"},
        {"Morvanenl.pdf", "share/morvane/Morvanenl.pdf"},
        {"DruckNTd.txt", "share/morvane/DruckNTd.txt"},
        {"windows/inf/ntprint.inf", "share/morvane/windows/inf/ntprint.inf"},
    };
    // The expected path is lexically normalized, so SourceFile must return one without "." or ".."
    // parts.
    for (const Case& c : cases)
        EXPECT_EQ(mSetup1::SourceFile(c.name), (usr / c.found).lexically_normal().string()) << c.name;
    // The backend is looked up separately from the other files, in libexec.
    EXPECT_EQ(mSetup1::SourceBackend(), (usr / "libexec/morvane/cups-backend/morvane").string());
}

// The unpacked programs load with the distribution's libraries alone, and one of them runs.
TEST_F(Package, UnpackedProgramsStart) {
    // ldd prints "not found" for each missing library; a build-tree path in its output would mean
    // the program loads libraries from the build tree.
    const fs::path usr = dir_ / "root/usr";
    for (const char* program :
         {"bin/morvane", "bin/morvanea", "bin/mvjoin", "bin/mvmailer", "bin/morvane-setup", "bin/morvane-reg",
          "bin/morvane-printui", "libexec/morvane/gswin32c", "libexec/morvane/cups-backend/morvane"}) {
        std::string out;
        EXPECT_EQ(runCommand("ldd " + shq((usr / program).string()) + " 2>&1", &out), 0) << program << out;
        EXPECT_EQ(out.find("not found"), std::string::npos) << program << ":\n" << out;
        EXPECT_EQ(out.find(kBuild.string()), std::string::npos) << program << " loads from the build tree:\n"
                                                                << out;
    }
    // The registry tool runs inside a TempEnv, as the other tests here run registry code.
    testsupport::TempEnv env;
    const std::string reg = shq((usr / "bin/morvane-reg").string());
    std::string out;
    // A value is written, then read back, to prove the unpacked program actually runs.
    EXPECT_EQ(runCommand(reg + " add \"HKCU\\software\\quarn\\morvane\" /v Probe /d packaged /f 2>&1", &out),
              0)
        << out;
    out.clear();
    EXPECT_EQ(runCommand(reg + " query \"HKCU\\software\\quarn\\morvane\" /v Probe 2>&1", &out), 0) << out;
    // The query output is matched with its exact spacing: name, type and data separated by four
    // spaces.
    EXPECT_NE(out.find("Probe    REG_SZ    packaged"), std::string::npos) << out;
}
