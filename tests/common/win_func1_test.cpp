/*
 * Tests three helpers. fillCommand puts a file into a command's %1 placeholder as one argument.
 * ShellOpen starts a document, folder or address through the registry's shell\open\command
 * entries, or else through xdg-open. FindProgramFilesDir picks a program folder from the
 * programfiles variable or the htmlfile handler. ShellOpen's starts are observed through recorder
 * scripts found on PATH: each writes its own name and its arguments to $REC_OUT. The recorder
 * writes to a .part file and renames it, so recorded() never reads a half-written result.
 */
#include "common/win_func1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/registery1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "temp_env.h"

using namespace WinFunc1;
namespace fs = std::filesystem;

namespace {

// A program that writes its name and arguments to $REC_OUT (complete or not at all).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ basename \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$REC_OUT.part\"\n"
    "mv \"$REC_OUT.part\" \"$REC_OUT\"\n";

// The owner needs execute permission, or neither the registry command nor the PATH lookup of
// xdg-open could start the script.
void makeRecorder(const fs::path& p) {
    testsupport::writeFile(p, kRecorder);
    fs::permissions(p, fs::perms::owner_all);
}

// What a started recorder wrote; the program runs on its own, so wait for its file.
std::string recorded(const fs::path& out) {
    // The program runs detached, so this polls up to 6000 × 10 ms, 60 s in all, until the file
    // appears, then reaps children before reading.
    for (int i = 0; i < 6000 && !fs::exists(out); ++i) usleep(10000);
    platform::reapChildren();
    return testsupport::readFile(out);
}

}  // namespace

TEST(WinFunc1, FillCommandKeepsTheFileOneArgument) {
    struct Case {
        const char* name;
        std::string command, file, expected;
    } cases[] = {
        {"quoted placeholder", "\"/usr/bin/viewer\" \"%1\"", "/tmp/a b.pdf",
         "\"/usr/bin/viewer\" \"/tmp/a b.pdf\""},
        {"bare placeholder, plain file", "viewer %1", "/tmp/a.pdf", "viewer /tmp/a.pdf"},
        {"bare placeholder, file with blanks", "viewer %1", "/tmp/a b.pdf", "viewer \"/tmp/a b.pdf\""},
        {"quote in the file, quoted placeholder", "v \"%1\"", "a\"b", "v \"a\\\"b\""},
        {"quote in the file, bare placeholder", "v %1", "a\"b", "v \"a\\\"b\""},
        {"backslash before the closing quote", "v \"%1\"", "dir\\", "v \"dir\\\\\""},
        {"no placeholder", "v -x", "/tmp/a.pdf", "v -x"},
        {"two placeholders", "v %1 \"%1\"", "a b", "v \"a b\" \"a b\""},
    };
    // Each case is checked twice: against the exact text, and by splitting the filled line back
    // up, where the first entry of args must be the file unchanged. For "dir\" in quotes, the
    // backslash is doubled so it cannot escape the closing quote.
    for (auto& c : cases) {
        std::string filled = fillCommand(c.command, c.file);
        EXPECT_EQ(filled, c.expected) << c.name;
        // With no placeholder the file never reaches the line, so only the text is compared.
        if (c.command.find("%1") != std::string::npos) {
            EXPECT_EQ(platform::splitCommandLine(filled).args.at(0), c.file) << c.name;
        }
    }
}

TEST(WinFunc1, ShellOpenFollowsAssociationsElseTheDesktop) {
    testsupport::TempEnv env;
    fs::path bin = env.root() / "bin", docs = env.root() / "my docs";
    makeRecorder(bin / "rec-assoc");
    makeRecorder(bin / "xdg-open");
    // The test's bin comes first, so the recorder named xdg-open is the one found instead of the
    // system's.
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    for (auto name : {"brief 1.tst", "UPPER.TST", "other.zzz"}) testsupport::writeFile(docs / name, "x");
    // .tst maps to TestFile, whose command quotes %1 and adds "extra". The "UPPER.TST" case
    // expects the same command, so the extension must match regardless of case.
    ASSERT_TRUE(Registery1::WriteRegString("HKCR", ".tst", "", "TestFile"));
    ASSERT_TRUE(Registery1::WriteRegString("HKCR", "TestFile\\shell\\open\\command", "",
                                           "\"" + (bin / "rec-assoc").string() + "\" \"%1\" extra"));
    ASSERT_TRUE(Registery1::WriteRegString("HKCR", "testscheme\\shell\\open\\command", "",
                                           (bin / "rec-assoc").string() + " %1"));
    struct Case {
        const char* name;
        std::string file, verb;
        bool ok;
        std::string recorded;  // "" when nothing is to be started
    } cases[] = {
        {"associated document with blanks", (docs / "brief 1.tst").string(), "open", true,
         "rec-assoc\n[" + (docs / "brief 1.tst").string() + "]\n[extra]\n"},
        {"extension in capitals", (docs / "UPPER.TST").string(), "open", true,
         "rec-assoc\n[" + (docs / "UPPER.TST").string() + "]\n[extra]\n"},
        {"no association: the desktop opens it", (docs / "other.zzz").string(), "open", true,
         "xdg-open\n[" + (docs / "other.zzz").string() + "]\n"},
        {"folder: the desktop opens it", docs.string(), "open", true, "xdg-open\n[" + docs.string() + "]\n"},
        {"web address without handler", "https://example.org/a b?x=1&y=2", "open", true,
         "xdg-open\n[https://example.org/a b?x=1&y=2]\n"},
        {"scheme with a handler", "testscheme:item one", "open", true, "rec-assoc\n[testscheme:item one]\n"},
        {"missing file", (docs / "gone.tst").string(), "open", false, ""},
        {"other verb without association", (docs / "other.zzz").string(), "print", false, ""},
    };
    int n = 0;
    for (auto& c : cases) {
        // Each case gets its own output file, so a late write from an earlier start cannot be read
        // as this case's result.
        fs::path out = env.root() / ("out" + std::to_string(n++));
        env.set("REC_OUT", out.string());
        EXPECT_EQ(ShellOpen(c.file, 1, c.verb), c.ok) << c.name;
        // Failing cases start nothing, so there is no file to wait for; waiting would only run
        // into the 60 s limit.
        if (!c.recorded.empty()) {
            EXPECT_EQ(recorded(out), c.recorded) << c.name;
        }
    }
}

TEST(WinFunc1, ProgramFilesFolder) {
    testsupport::TempEnv env;
    const std::string key = "htmlfile\\shell\\open\\command";
    const std::string home = platform::homeDir();
    struct Case {
        const char* name;
        std::optional<std::string> handler;  // nullopt: the platform's own
        std::string env, expected;
    } cases[] = {
        {"variable wins, unchanged", std::nullopt, "D:\\Programme\\", "D:\\Programme\\"},
        {"the platform's handler", std::nullopt, "", platform::programFilesDir()},
        {"handler under /opt", "\"/opt/firefox/firefox\" \"%1\"", "", "/opt"},
        {"handler in the user's program folder", home + "/.local/opt/browser/browser %1", "",
         home + "/.local/opt"},
        {"handler among the system's programs", "/usr/lib/firefox/firefox %1", "",
         platform::programFilesDir()},
        {"handler without a folder", "browser %1", "", platform::programFilesDir()},
        {"empty handler", "", "", platform::programFilesDir()},
    };
    // Registry writes persist across cases, so the nullopt rows must come before the first handler
    // is written; later rows overwrite the same key.
    for (auto& c : cases) {
        // An empty value makes the variable lose and the handler decide, as every row after the
        // first expects.
        env.set("programfiles", c.env);
        if (c.handler) {
            ASSERT_TRUE(Registery1::WriteRegString("HKCR", key, "", *c.handler));
        }
        EXPECT_EQ(FindProgramFilesDir(), c.expected) << c.name;
    }
}
