// The package's maintainer scripts as dpkg runs them, with stand-ins for Setup: what they
// start for each dpkg action, and that nothing Setup reports ever fails the dpkg transaction.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "temp_env.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::writeFile;

namespace {

const fs::path kScripts = MORVANE_PACKAGE_SCRIPTS;

std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A copy of the built script whose installed tree is `prefix` and whose machine folder is
// `machine`, so that it runs the stand-ins and tidies a folder of the test's own.
fs::path scriptUnder(const std::string& name, const fs::path& dir, const fs::path& prefix,
                     const fs::path& machine) {
    std::string text = readFile(kScripts / name);
    text = std::regex_replace(text, std::regex("\nprefix=/usr\n"), "\nprefix=" + prefix.string() + "\n");
    text = std::regex_replace(text, std::regex("/var/lib/morvane"), machine.string());
    fs::path copy = dir / name;
    writeFile(copy, text);
    fs::permissions(copy, fs::perms(0755));
    return copy;
}

// A stand-in that notes how it was started and ends with the given code.
void standIn(const fs::path& program, const fs::path& record, int code) {
    writeFile(program, "#!/bin/sh\necho \"$(basename \"$0\") $* MORVANE_UI=$MORVANE_UI\" >> " +
                           shq(record.string()) + "\necho 'stand-in: a line of its own'\nexit " +
                           std::to_string(code) + "\n");
    fs::permissions(program, fs::perms(0755));
}

}  // namespace

TEST(MaintainerScripts, AreStrictPosixShell) {
    for (const char* name : {"postinst", "prerm", "postrm"}) {
        SCOPED_TRACE(name);
        fs::path script = kScripts / name;
        ASSERT_TRUE(fs::exists(script)) << script;
        std::string text = readFile(script);
        EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
        EXPECT_NE(text.find("\nset -e\n"), std::string::npos);
        EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder left unconfigured";
        std::string out;
        EXPECT_EQ(runCommand("sh -n " + shq(script.string()) + " 2>&1", &out), 0) << out;
        // dash is Debian's /bin/sh; a bash-only construct fails there even when bash accepts it.
        if (fs::exists("/bin/dash")) {
            EXPECT_EQ(runCommand("dash -n " + shq(script.string()) + " 2>&1", &out), 0) << out;
        }
    }
}

TEST(MaintainerScripts, StartSetupOnlyWhereDpkgExpectsIt) {
    struct Case {
        const char* name;
        const char* script;
        const char* action;
        int setupCode;        // what the stand-in ends with; -1: the program is missing
        const char* started;  // what the stand-in was started as; "" for not at all
        const char* says;     // a line the script must print; "" for none of its own
    } cases[] = {
        {"install", "postinst", "configure", 0, "morvane-setup setup /S MORVANE_UI=headless", ""},
        {"install, CUPS not running", "postinst", "configure", 1,
         "morvane-setup setup /S MORVANE_UI=headless", "sudo morvane-setup setup /S"},
        {"install without Setup", "postinst", "configure", -1, "", "was not set up"},
        {"aborted upgrade", "postinst", "abort-upgrade", 0, "", ""},
        {"removal", "prerm", "remove", 0, "morvane-uninstall /S MORVANE_UI=headless", ""},
        {"removal that cannot finish", "prerm", "remove", 1, "morvane-uninstall /S MORVANE_UI=headless",
         "removed all the same"},
        {"removal without the uninstaller", "prerm", "remove", -1, "", "may still be there"},
        {"upgrade keeps the printer", "prerm", "upgrade", 0, "", ""},
        {"deconfigure", "prerm", "deconfigure", 0, "", ""},
        {"after removal", "postrm", "remove", 0, "", ""},
        {"purge", "postrm", "purge", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempEnv env;
        env.set("MORVANE_UI", std::nullopt);  // the script's own choice is what is checked
        const fs::path prefix = env.root() / "usr";
        const fs::path record = env.root() / "started";
        fs::create_directories(prefix / "bin");
        if (c.setupCode >= 0)
            for (const char* program : {"morvane-setup", "morvane-uninstall"})
                standIn(prefix / "bin" / program, record, c.setupCode);
        fs::path script = scriptUnder(c.script, env.root(), prefix, env.machineDir());

        std::string out;
        EXPECT_EQ(runCommand(shq(script.string()) + " " + c.action + " 2>&1", &out), 0) << out;
        std::string started = fs::exists(record) ? readFile(record) : "";
        EXPECT_EQ(started, *c.started ? std::string(c.started) + "\n" : "") << out;
        if (*c.says) {
            EXPECT_NE(out.find(c.says), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("morvane:"), std::string::npos) << out;
        }
        if (*c.started) {
            EXPECT_NE(out.find("stand-in: a line of its own"), std::string::npos)
                << "Setup's lines reach dpkg";
        }
    }
}

TEST(MaintainerScripts, PurgeKeepsWhatPeopleMade) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // under the machine folder before the purge
        std::vector<const char*> kept;   // still there after it; "" is the folder itself
        std::vector<const char*> gone;
    } cases[] = {
        {"nothing left by anyone", {}, {}, {"jobs", ""}},
        {"administrator's settings", {"registry.db"}, {"registry.db"}, {"jobs"}},
        {"a job still waiting", {"jobs/Letter"}, {"jobs/Letter"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempEnv env;
        const fs::path machine = env.root() / "var-lib-morvane";
        fs::create_directories(machine / "jobs");
        for (const char* f : c.files) writeFile(machine / f, "x");
        fs::path script = scriptUnder("postrm", env.root(), env.root() / "usr", machine);
        std::string out;
        EXPECT_EQ(runCommand(shq(script.string()) + " purge 2>&1", &out), 0) << out;
        for (const char* f : c.kept) EXPECT_TRUE(fs::exists(machine / f)) << f;
        for (const char* f : c.gone) EXPECT_FALSE(fs::exists(machine / f)) << f;
    }
}
