/*
 * Exercises the process layer: splitting and rebuilding command lines by the backslash and quote
 * rules, mapping and resolving program names, and starting children. Start tests launch the probe
 * program, often through a link under another name, with its standard output sent to a file. They
 * then open a handle by pid, wait, read the exit code, close the handle and compare the probe's
 * report. Environment changes go through TempEnv, and MORVANE_PROBE_FIFO holds the probe at a pipe
 * so a test can look at it while it still runs.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "temp_env.h"

using namespace platform;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

constexpr std::uint32_t kLongMs = 120000;  // a safety net only; the waits end when the child does

// The probe as built next to the test binaries; start tests run it directly or through a link made
// by probeAs.
fs::path probe() {
    return testsupport::binDir() / "morvane_process_probe";
}

// The probe under another name (a program of the suite, say) in the test's folder.
fs::path probeAs(const testsupport::TempEnv& env, const std::string& name) {
    // A symbolic link lets the probe run under the given name. create_symlink throws if the link
    // already exists, so each name can be used only once per TempEnv.
    fs::path link = env.root() / "bin" / name;
    fs::create_directories(link.parent_path());
    fs::create_symlink(probe(), link);
    return link;
}

struct Finished {
    std::uint32_t code = 0;
    std::string output;
};

// Runs a command line to its end with standard output sent to out, and returns the exit code and
// that output. It uses EXPECT rather than ASSERT because gtest's fatal assertions work only in
// functions returning void. After a failure it carries on and returns what it has, with code left
// at 0 if it could not be read.
Finished runToEnd(const std::string& commandLine, int style, const fs::path& out) {
    StartResult r = StartProcess(commandLine, style, {out.string(), "", {}});
    EXPECT_TRUE(r.ok()) << r.message;
    ProcessHandle h = OpenProcess(r.pid);
    EXPECT_TRUE(waitForExit(h, kLongMs));
    Finished f;
    EXPECT_TRUE(GetExitCodeProcess(h, f.code));
    CloseHandle(h);
    // The file is read only after the wait, so the child has finished writing it.
    f.output = testsupport::readFile(out);
    return f;
}

// owner_all replaces the mode with read, write and execute for the owner only. That is enough for
// the lookups below to treat the file as a program.
void makeExecutable(const fs::path& p, const std::string& text = "#!/bin/sh\n") {
    testsupport::writeFile(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

// A quoted program ends at its closing quote, even with an argument glued on, and a bare one ends
// at the first blank or tab. The tail is the raw text after the program, with leading blanks
// removed and trailing ones kept. In arguments, 2n backslashes before a quote give n backslashes
// and the quote opens or closes quoting. 2n+1 backslashes give n backslashes and a literal quote.
// A doubled quote inside quotes gives one quote.
TEST(CommandLine, SplitsTheWindowsWay) {
    struct Case {
        const char* name;
        std::string line, program, tail;
        Args args;
    } cases[] = {
        {"bare program", "prog a b", "prog", "a b", {"a", "b"}},
        {"quoted program with blanks",
         "\"/opt/my dir/Morvane.exe\" \"x y.ps\" /a",
         "/opt/my dir/Morvane.exe",
         "\"x y.ps\" /a",
         {"x y.ps", "/a"}},
        {"blanks and tabs around the program", " \t prog \t a", "prog", "a", {"a"}},
        {"tail keeps its trailing blank",
         "mvjoin /m \"o.pdf\" \"a.pdf\" ",
         "mvjoin",
         "/m \"o.pdf\" \"a.pdf\" ",
         {"/m", "o.pdf", "a.pdf"}},
        {"program only", "prog", "prog", "", {}},
        {"empty line", "", "", "", {}},
        {"unclosed quote takes the rest as program", "\"prog a b", "prog a b", "", {}},
        {"argument right after the program's quote", "\"a b\"c d", "a b", "c d", {"c", "d"}},
        {"empty argument", "p a \"\" b", "p", "a \"\" b", {"a", "", "b"}},
        {"only an empty argument", "p \"\"", "p", "\"\"", {""}},
        {"doubled quote inside quotes", "p \"a\"\"b\"", "p", "\"a\"\"b\"", {"a\"b"}},
        {"escaped quote", "p a\\\"b", "p", "a\\\"b", {"a\"b"}},
        {"two backslashes before a quote", "p \"a\\\\\" b", "p", "\"a\\\\\" b", {"a\\", "b"}},
        {"three backslashes before a quote", "p a\\\\\\\"b", "p", "a\\\\\\\"b", {"a\\\"b"}},
        {"backslashes elsewhere are literal", "p C:\\dir\\f.ps", "p", "C:\\dir\\f.ps", {"C:\\dir\\f.ps"}},
        {"quotes in the middle of a word", "p a\"b c\"d", "p", "a\"b c\"d", {"ab cd"}},
        {"unclosed quote in an argument", "p \"a b", "p", "\"a b", {"a b"}},
        {"several blanks count as one", "p a    b", "p", "a    b", {"a", "b"}},
    };
    for (auto& c : cases) {
        CommandLineParts parts = splitCommandLine(c.line);
        EXPECT_EQ(parts.program, c.program) << c.name;
        EXPECT_EQ(parts.tail, c.tail) << c.name;
        EXPECT_EQ(parts.args, c.args) << c.name;
    }
}

// Only arguments that are empty or hold blanks or quotes are quoted, except that every name after
// /m or /M is quoted; the /q /o form stays plain. Inside quotes a quote is escaped with a
// backslash. A trailing backslash is doubled only when the argument is quoted, so it cannot escape
// the closing quote.
TEST(CommandLine, RebuildsShellArgumentsAsTheProgramsExpect) {
    struct Case {
        const char* name;
        Args args;
        std::string text;
    } cases[] = {
        {"no arguments", {}, ""},
        {"one file", {"file.ps"}, "file.ps"},
        {"file with blanks and /a", {"my file.ps", "/a"}, "\"my file.ps\" /a"},
        {"config", {"config"}, "config"},
        {"merge names are quoted", {"/m", "out.pdf", "a.pdf", "b.pdf"}, "/m \"out.pdf\" \"a.pdf\" \"b.pdf\""},
        {"merge with capital M", {"/M", "o.pdf"}, "/M \"o.pdf\""},
        {"quiet form stays plain", {"/q", "/o", "out.pdf", "in.ps"}, "/q /o out.pdf in.ps"},
        {"setup", {"setup"}, "setup"},
        {"empty argument", {""}, "\"\""},
        {"quote inside", {"a\"b"}, "\"a\\\"b\""},
        {"trailing backslash, plain", {"dir\\"}, "dir\\"},
        {"trailing backslash, quoted", {"my dir\\"}, "\"my dir\\\\\""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(joinArguments(c.args), c.text) << c.name;
        // Splitting the joined text must give back the same list, so the reader undoes every
        // quoting choice made above.
        EXPECT_EQ(splitArguments(joinArguments(c.args)), c.args) << c.name << ": reads back";
    }
}

// commandLine takes the text in MORVANE_CMDLINE only when splitting it yields exactly argv[1]
// onward, and then keeps its blanks verbatim. Otherwise, or when the variable is absent, it
// rebuilds the text with joinArguments, which is why the stale text in the second case gives y.ps.
TEST(CommandLine, UsesTheSendersTextOnlyWhenItMatchesTheArguments) {
    testsupport::TempEnv env;
    struct Case {
        const char* name;
        const char* sent;  // nullptr: not started by one of ours
        Args argv;
        std::string expected;
    } cases[] = {
        {"verbatim text with its blanks", "\"x.ps\"  /a ", {"x.ps", "/a"}, "\"x.ps\"  /a "},
        {"stale text is ignored", "\"x.ps\" /a", {"y.ps"}, "y.ps"},
        {"no text: rebuilt", nullptr, {"my file.ps", "/a"}, "\"my file.ps\" /a"},
        {"empty text, no arguments", "", {}, ""},
    };
    for (auto& c : cases) {
        env.set("MORVANE_CMDLINE", c.sent ? std::optional<std::string>(c.sent) : std::nullopt);
        // argv[0] is a program name that the result leaves out. storage owns the strings and argv
        // points into them, so storage must stay alive and unchanged until the call returns.
        std::vector<std::string> storage = {"morvane"};
        storage.insert(storage.end(), c.argv.begin(), c.argv.end());
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        EXPECT_EQ(commandLine(int(argv.size()), argv.data()), c.expected) << c.name;
    }
}

// Folders and the .exe ending are dropped and letters are compared without case. Setup and
// uninstall get prefixed native names, and any name not in the table, including a native name,
// gives an empty string.
TEST(ProgramNames, MapIgnoringLetterCase) {
    struct Case {
        const char* name;
        std::string windows, native;
    } cases[] = {
        {"converter", "Morvane.exe", "morvane"},
        {"assistant, upper case", "MORVANEA.EXE", "morvanea"},
        {"joiner with folder", "/opt/morvane/mvJoin.exe", "mvjoin"},
        {"mailer", "mvmailer.exe", "mvmailer"},
        {"setup", "Setup.exe", "morvane-setup"},
        {"uninstall", "uninstall.exe", "morvane-uninstall"},
        {"ghostscript bridge", "GSWIN32C.exe", "gswin32c"},
        {"not ours", "notepad.exe", ""},
        {"a native name is not a Windows name", "morvane", ""},
    };
    for (auto& c : cases) EXPECT_EQ(nativeProgramName(c.windows), c.native) << c.name;
}

TEST(ProgramNames, ResolveInTheFolderOrAlongPath) {
    testsupport::TempEnv env;
    fs::path dir = env.root() / "opt" / "morvane", path = env.root() / "path";
    makeExecutable(dir / "morvane");
    makeExecutable(dir / "Mixed-Case");
    testsupport::writeFile(dir / "doc.txt", "text");
    makeExecutable(path / "probe-tool");
    testsupport::writeFile(path / "plain-file", "not a program");
    env.set("PATH", path.string());
    // With a folder, a table name maps to its native name in that folder, and any other name
    // matches a file there in any letter case, executable or not. A bare name is looked up along
    // PATH, also in any case, and only executable files count there. No match gives an empty
    // string.
    struct Case {
        const char* name;
        std::string program, expected;
    } cases[] = {
        {"table name keeps the folder", (dir / "Morvane.exe").string(), (dir / "morvane").string()},
        {"table name in capitals", (dir / "MORVANE.EXE").string(), (dir / "morvane").string()},
        {"other letter case", (dir / "mixed-case").string(), (dir / "Mixed-Case").string()},
        {"a file with a folder need not be executable", (dir / "doc.txt").string(),
         (dir / "doc.txt").string()},
        {"missing file", (dir / "missing").string(), ""},
        {"bare name along PATH", "probe-tool", (path / "probe-tool").string()},
        {"bare name along PATH, other case", "Probe-Tool", (path / "probe-tool").string()},
        {"along PATH only programs count", "plain-file", ""},
    };
    for (auto& c : cases) EXPECT_EQ(resolveProgram(c.program), c.expected) << c.name;
}

TEST(ProgramNames, RelativePathEntriesAreNotSearched) {
    testsupport::TempEnv env;
    makeExecutable(env.root() / "here-tool");
    makeExecutable(env.root() / "rel" / "rel-tool");
    // Empty entries, rel and . are all relative, so neither tool is found even though the working
    // directory holds both.
    env.set("PATH", "::rel:.");
    fs::path before = fs::current_path();
    // Moving into the test folder makes the relative entries point at the tools, so the empty
    // results show those entries were skipped.
    fs::current_path(env.root());
    EXPECT_EQ(resolveProgram("here-tool"), "");
    EXPECT_EQ(resolveProgram("rel-tool"), "");
    // This line is reached after failed EXPECTs, which do not leave the test; an exception thrown
    // above would skip it.
    fs::current_path(before);
}

// The name MvJoin.exe in the link's folder resolves to the mvjoin link, a suite program. So the
// probe gets the sender's tail verbatim, with its double blank and trailing blank, and it gets the
// style passed in.
TEST(StartProcess, SuiteProgramSeesTheSendersTextAndStyle) {
    testsupport::TempEnv env;
    fs::path joiner = probeAs(env, "mvjoin");
    std::string tail = "/m \"out file.pdf\"  \"a.pdf\" ";
    Finished f = runToEnd("\"" + (joiner.parent_path() / "MvJoin.exe").string() + "\" " + tail,
                          vbMinimizedNoFocus, env.root() / "out.txt");
    EXPECT_EQ(f.code, 0u);
    EXPECT_EQ(f.output,
              "cmdline=[" + tail + "]\nstyle=6\ninherited=0\narg=[/m]\narg=[out file.pdf]\narg=[a.pdf]\n");
}

// A link named probe is not in the name table, so the values set here must not reach it. It
// reports a command line rebuilt from its arguments, with the blank run between them collapsed,
// and the style it reads when none was sent.
TEST(StartProcess, OtherProgramGetsArgumentsButNoSuiteVariables) {
    testsupport::TempEnv env;
    fs::path other = probeAs(env, "probe");
    env.set("MORVANE_CMDLINE", "a  b c");  // inherited from a program that started us
    env.set("MORVANE_WINDOW_STYLE", "0");
    Finished f = runToEnd(other.string() + " \"a  b\"   c", vbHide, env.root() / "out.txt");
    EXPECT_EQ(f.output, "cmdline=[\"a  b\" c]\nstyle=1\ninherited=0\narg=[a  b]\narg=[c]\n");
}

TEST(StartProcess, ChildInheritsNoneOfOurFiles) {
    testsupport::TempEnv env;
    // The probe counts open descriptors above 2, so inherited=0 shows that a descriptor lacking
    // close-on-exec still does not reach the child.
    int fd = open((env.root() / "held-open").c_str(), O_CREAT | O_WRONLY, 0600);  // without close-on-exec
    ASSERT_GE(fd, 0);
    Finished f = runToEnd(probe().string(), vbHide, env.root() / "out.txt");
    // Closed only after the child has ended, so the descriptor was open for the whole run.
    close(fd);
    EXPECT_NE(f.output.find("inherited=0\n"), std::string::npos) << f.output;
}

// The probe blocks opening the fifo for reading until a writer opens it, so it is still alive for
// the first checks.
TEST(StartProcess, ExitCodeIsStillActiveUntilTheEndThenTheRealCode) {
    testsupport::TempEnv env;
    fs::path fifo = env.root() / "gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    env.set("MORVANE_PROBE_FIFO", fifo.string());
    env.set("MORVANE_PROBE_EXIT", "7");
    StartResult r = StartProcess(probe().string(), vbHide, {(env.root() / "out.txt").string(), "", {}});
    ASSERT_TRUE(r.ok()) << r.message;
    ProcessHandle h = OpenProcess(r.pid);
    ASSERT_TRUE(h.valid());

    std::uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, code));
    EXPECT_EQ(code, STILL_ACTIVE);  // it waits for the gate, which stays shut
    // A zero timeout only polls, and it fails while the child runs.
    EXPECT_FALSE(waitForExit(h, 0));

    // Opening for writing blocks until the child has the read end open. Closing it at once gives
    // the child end of file, and the child then exits with the 7 from MORVANE_PROBE_EXIT.
    int gate = open(fifo.c_str(), O_WRONLY);  // meets the child's open
    ASSERT_GE(gate, 0);
    close(gate);
    EXPECT_TRUE(waitForExit(h, kLongMs));
    ASSERT_TRUE(GetExitCodeProcess(h, code));
    EXPECT_EQ(code, 7u);
    ProcessHandle second = OpenProcess(r.pid);  // still known while a handle is open
    EXPECT_TRUE(second.valid());
    CloseHandle(second);
    CloseHandle(h);
    // CloseHandle also marks h itself invalid.
    EXPECT_FALSE(h.valid());
    EXPECT_FALSE(OpenProcess(r.pid).valid());  // forgotten with the last handle
}

// No writer ever opens the fifo, so the probe stays blocked until it is killed. A child ended by a
// signal reports 128 plus the signal number, 137 for SIGKILL.
TEST(StartProcess, KilledChildReportsTheSignal) {
    testsupport::TempEnv env;
    fs::path fifo = env.root() / "gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    env.set("MORVANE_PROBE_FIFO", fifo.string());
    StartResult r = StartProcess(probe().string(), vbHide);
    ASSERT_TRUE(r.ok()) << r.message;
    ProcessHandle h = OpenProcess(r.pid);
    ASSERT_EQ(kill(r.pid, SIGKILL), 0);
    EXPECT_TRUE(waitForExit(h, kLongMs));
    std::uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, code));
    EXPECT_EQ(code, 128u + SIGKILL);
    CloseHandle(h);
}

TEST(StartProcess, AShortProgramCanBeOpenedAfterItEnded) {
    testsupport::TempEnv env;
    env.set("MORVANE_PROBE_EXIT", "3");
    StartResult r = StartProcess(probe().string(), vbHide, {(env.root() / "out.txt").string(), "", {}});
    ASSERT_TRUE(r.ok());
    // Let it end (without collecting it here) and be collected before anyone opens it.
    siginfo_t info{};
    // WNOWAIT returns once the child has ended but leaves its status uncollected. That way
    // reapChildren is what collects it, and OpenProcess must then find the status it kept.
    ASSERT_EQ(waitid(P_PID, id_t(r.pid), &info, WEXITED | WNOWAIT), 0);
    reapChildren();
    ProcessHandle h = OpenProcess(r.pid);
    ASSERT_TRUE(h.valid());
    EXPECT_TRUE(waitForExit(h, kLongMs));
    std::uint32_t code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, code));
    EXPECT_EQ(code, 3u);
    CloseHandle(h);
}

// A failed start puts errno in error and the program, as read from the command line, in program.
// Its message holds both the system's text for that errno and the program. A bare name missing
// from PATH and an empty line both give ENOENT; a file without execute permission gives EACCES.
TEST(StartProcess, FailureNamesTheProgramAndTheReason) {
    testsupport::TempEnv env;
    testsupport::writeFile(env.root() / "doc.txt", "not a program");
    struct Case {
        const char* name;
        std::string line, program;
        int error;
        std::string reason;
    } cases[] = {
        {"no such program", "/nonexistent/dir/Prog.exe a", "/nonexistent/dir/Prog.exe", ENOENT,
         "No such file or directory"},
        {"not on PATH", "no-such-program-here x", "no-such-program-here", ENOENT,
         "No such file or directory"},
        {"not executable", (env.root() / "doc.txt").string(), (env.root() / "doc.txt").string(), EACCES,
         "Permission denied"},
        {"empty command line", "", "", ENOENT, "No such file or directory"},
    };
    for (auto& c : cases) {
        StartResult r = StartProcess(c.line, vbNormalFocus);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.program, c.program) << c.name;
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << c.name << ": " << r.message;
        // The empty line has no program to look for in the message.
        if (!c.program.empty()) {
            EXPECT_NE(r.message.find(c.program), std::string::npos) << c.name;
        }
    }
}

// Only children that StartProcess made can be opened, not this process and not pid 0. A default
// handle makes both queries fail rather than block.
TEST(StartProcess, ProcessesWeDidNotStartCannotBeOpened) {
    EXPECT_FALSE(OpenProcess(getpid()).valid());
    EXPECT_FALSE(OpenProcess(0).valid());
    ProcessHandle none;
    std::uint32_t code = 0;
    EXPECT_FALSE(GetExitCodeProcess(none, code));
    EXPECT_FALSE(waitForExit(none, 0));
}

// Only root may switch user; otherwise the start fails with EPERM and the test stops there. As
// root, the child must run with the given ids, in the given home, and with exactly the environment
// listed.
TEST(StartProcess, AsAnotherUserWithOnlyTheEnvironmentGiven) {
    testsupport::TempEnv env;
    fs::path out = env.root() / "who.txt";
    platform::RunAs nobody;
    nobody.uid = nobody.gid = 65534;
    nobody.name = "nobody";
    nobody.home = "/";
    nobody.environment = {"HOME=/nonexistent", "ONLY=this"};
    platform::StartOptions options;
    options.runAs = nobody;
    options.stdoutPath = out.string();
    // The folder is opened up to every user, since the child runs under another uid.
    fs::permissions(env.root(), fs::perms(0777));
    platform::StartResult r =
        platform::StartProcess("/bin/sh -c \"id -u; id -g; pwd; env | sort\"", platform::vbHide, options);
    if (::geteuid() != 0) {
        EXPECT_FALSE(r.ok()) << "only root starts a program as another user";
        EXPECT_EQ(r.error, EPERM);
        return;
    }
    ASSERT_TRUE(r.ok()) << r.message;
    platform::ProcessHandle h = platform::OpenProcess(r.pid);
    ASSERT_TRUE(platform::waitForExit(h, 10000));
    std::uint32_t code = 1;
    EXPECT_TRUE(platform::GetExitCodeProcess(h, code));
    platform::CloseHandle(h);
    EXPECT_EQ(code, 0u);
    std::string text = testsupport::readFile(out);
    // pwd prints the home from RunAs, not the HOME entry in the environment.
    EXPECT_TRUE(text.starts_with("65534\n65534\n/\n")) << text;
    EXPECT_TRUE(text.find("ONLY=this\n") != std::string::npos) << text;
    EXPECT_EQ(text.find("TMPDIR="), std::string::npos) << "nothing of ours: " << text;
}
