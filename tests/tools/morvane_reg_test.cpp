/*
 * Tests the morvane-reg tool, which speaks the reg command's syntax and output for add, query and
 * delete. It covers the stores, the error messages, concurrent writers and the machine store's
 * permissions. Most checks call regtool::run in process with string streams and then read the
 * stores directly through Registery1. The concurrency and permission tests instead run the built
 * binary from binDir through the shell. Each test holds its own TempEnv, so the stores live in a
 * private folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/registery1.h"
#include "temp_env.h"
#include "tools/reg_tool.h"

namespace fs = std::filesystem;

namespace {

// Exit code and both captured streams of one in-process run.
struct Result {
    int code;
    std::string out, err;
};

// input becomes the tool's standard input, which answers the overwrite question. Empty input gives
// no answer at all.
Result reg(std::vector<std::string> args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    int code = regtool::run(args, out, err, in);
    return {code, out.str(), err.str()};
}

std::string shq(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(MorvaneReg, AddQueryDeleteInRegLayout) {
    testsupport::TempEnv env;
    const std::string key = "HKLM\\software\\quarn\\morvane";
    EXPECT_EQ(reg({"add", key, "/v", "TerminalServer", "/d", "1"}).out, "The operation completed successfully.\n");
    // /ve addresses the key's default value, which query lists as (Default).
    EXPECT_EQ(reg({"add", key, "/ve", "/d", "scratch"}).code, 0);
    EXPECT_EQ(reg({"add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "0x10"}).code, 0);
    // /f with no value only creates the subkey, which query then lists as its own block without
    // values.
    EXPECT_EQ(reg({"add", key + "\\Sub", "/f"}).code, 0);
    // The key and the value name are read back in a different case than they were written, so
    // names match without regard to case.
    EXPECT_EQ(Registery1::ReadRegString("HKLM", "SOFTWARE\\quarn\\morvane", "terminalserver"), "1");

    Result q = reg({"query", key});
    EXPECT_EQ(q.code, 0);
    // The root is spelled out, the path keeps the case used in the command, and values appear in
    // the order written. The DWORD given as 0x10 is listed back the same way.
    EXPECT_EQ(q.out,
              "\nHKEY_LOCAL_MACHINE\\software\\quarn\\morvane\n"
              "    TerminalServer    REG_SZ    1\n"
              "    (Default)    REG_SZ    scratch\n"
              "    Count    REG_DWORD    0x10\n"
              "\nHKEY_LOCAL_MACHINE\\software\\quarn\\morvane\\Sub\n");
    // A /v query in another case prints the stored name TerminalServer, followed by a blank line.
    EXPECT_EQ(reg({"query", key, "/v", "terminalSERVER"}).out,
              "\nHKEY_LOCAL_MACHINE\\software\\quarn\\morvane\n    TerminalServer    REG_SZ    1\n\n");

    // An existing value is replaced only when the administrator agrees (or /f).
    EXPECT_EQ(reg({"add", key, "/v", "TerminalServer", "/d", "0"}, "no\n").code, 0);
    // key.substr(5) drops "HKLM\" to leave the path under the hive. The "no" answer left the value
    // at 1.
    EXPECT_EQ(Registery1::ReadRegString("HKLM", key.substr(5), "TerminalServer"), "1");
    EXPECT_EQ(reg({"add", key, "/v", "TerminalServer", "/d", "0"}, "yes\n").code, 0);
    EXPECT_EQ(Registery1::ReadRegString("HKLM", key.substr(5), "TerminalServer"), "0");

    EXPECT_EQ(reg({"delete", key, "/v", "Count", "/f"}).code, 0);
    // Querying a deleted value exits with 1.
    EXPECT_EQ(reg({"query", key, "/v", "Count"}).code, 1);
    EXPECT_EQ(reg({"delete", "HKLM\\software\\quarn", "/f"}).code, 0) << "deletes the whole tree";
    // After the tree is deleted, ReadRegString answers with its not-found marker.
    EXPECT_EQ(Registery1::ReadRegString("HKLM", key.substr(5), "TerminalServer"), "nicht gefunden");
}

TEST(MorvaneReg, ClearErrors) {
    testsupport::TempEnv env;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"no arguments", {}, "Usage"},
        {"unknown operation", {"copy", "HKLM\\a"}, "Invalid operation"},
        {"unknown root", {"query", "HKXX\\a"}, "Invalid key name"},
        {"missing key", {"query", "HKCU\\no\\such"}, "unable to find"},
        {"bad dword", {"add", "HKCU\\a", "/v", "x", "/t", "REG_DWORD", "/d", "ten"}, "Invalid DWORD"},
        {"bad type", {"add", "HKCU\\a", "/v", "x", "/t", "REG_FOO"}, "Invalid type"},
        {"missing /v name", {"query", "HKCU\\a", "/v"}, "/v needs"},
    };
    // Every error must exit with 1 and put its phrase in the error stream. The phrase is found as
    // a substring, so the rest of the message may differ.
    for (auto& c : cases) {
        Result r = reg(c.args);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
}

// Five programs writing at once lose no write: the busy timeout makes them wait their turn.
TEST(MorvaneReg, FiveProcessesWritingAtOnceLoseNothing) {
    // The user's store keeps a write-ahead log, the machine's a rollback journal: both must hold.
    for (std::string hive : {"HKCU", "HKLM"}) {
        SCOPED_TRACE(hive);
        // A TempEnv per hive, so the two runs use separate stores.
        testsupport::TempEnv env;
        std::string bin = (testsupport::binDir() / "morvane-reg").string();
        std::string script;
        // Five background subshells each add 40 values named p<process>_<i>, 200 in all. A failed
        // add prints FAIL instead of stopping, and wait holds the script until all five are done.
        for (int p = 0; p < 5; ++p)
            script += "(for i in $(seq 1 40); do " + shq(bin) + " add \"" + hive + "\\load\" /v p" +
                      std::to_string(p) + "_$i /d $i /f >/dev/null || echo FAIL; done) & ";
        script += "wait";
        std::string output;
        ASSERT_EQ(testsupport::runCommand("bash -c " + shq(script) + " 2>&1", &output), 0);
        EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
        std::string names = Registery1::ListRegStringNames(hive, "load");
        size_t count = 0;
        // Each name is followed by CR LF, so counting separators counts names: 5 × 40 = 200.
        for (size_t pos = 0; (pos = names.find("\r\n", pos)) != std::string::npos; pos += 2) ++count;
        EXPECT_EQ(count, 200u);
        // p3_17 holds 17, the value that process 3 wrote on its 17th pass.
        EXPECT_EQ(Registery1::ReadRegString(hive, "load", "p3_17"), "17");
    }
}

// An ordinary user reads the machine settings but may not change them; its own work.
TEST(MorvaneReg, UnprivilegedUserReadsButCannotWriteTheMachineStore) {
    // Switching to another user needs root, and setpriv performs the switch. Without either, the
    // test is skipped rather than failed.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    if (testsupport::runCommand("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv missing";
    testsupport::TempEnv env;
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", "software\\quarn\\morvane", "InstallDir", "/opt/morvane"));
    // The test root is private to root; let the other user through to its parts.
    fs::permissions(env.root(), fs::perms::others_exec, fs::perm_options::add);
    // The machine folder gets read and search rights for others, and no write right is added.
    fs::permissions(env.machineDir(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::path userHome = env.root() / "nobody";
    fs::create_directories(userHome);
    // The home is handed to the id the commands run as, so that user's own HKCU store can be
    // created there.
    ASSERT_EQ(chown(userHome.c_str(), 65534, 65534), 0);

    std::string bin = (testsupport::binDir() / "morvane-reg").string();
    auto asNobody = [&](const std::string& args, std::string* out) {
        // env -i empties the environment, so only the three variables given reach the tool. HKCU
        // then lands in the user's home and HKLM in the test's machine folder.
        std::string cmd = "setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME=" + userHome.string() +
                          " XDG_CONFIG_HOME=" + (userHome / ".config").string() +
                          " MORVANE_MACHINE_DIR=" + env.machineDir().string() + " " + shq(bin) + " " + args +
                          " 2>&1";
        return testsupport::runCommand(cmd, out);
    };
    std::string out;
    EXPECT_EQ(asNobody("query 'HKLM\\software\\quarn\\morvane' /v InstallDir", &out), 0) << out;
    EXPECT_NE(out.find("/opt/morvane"), std::string::npos) << out;
    out.clear();
    // The refused write exits with 1 and prints the reg-style message. The value read back
    // afterwards is unchanged.
    EXPECT_EQ(asNobody("add 'HKLM\\software\\quarn\\morvane' /v InstallDir /d /tmp/evil /f", &out), 1);
    EXPECT_NE(out.find("Access is denied"), std::string::npos) << out;
    EXPECT_EQ(Registery1::ReadRegString("HKLM", "software\\quarn\\morvane", "InstallDir"), "/opt/morvane");
    out.clear();
    // Writing to its own HKCU store succeeds for the same user.
    EXPECT_EQ(asNobody("add 'HKCU\\software\\quarn\\morvane' /v Debug /d 1", &out), 0) << out;
    out.clear();
    EXPECT_EQ(asNobody("query 'HKCU\\software\\quarn\\morvane' /v Debug", &out), 0) << out;
    EXPECT_NE(out.find("REG_SZ    1"), std::string::npos) << out;
}
