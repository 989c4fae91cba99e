// The built launcher with real processes: xdg-email handing the mail to a recording
// mail program (MAILER), a stand-in Thunderbird, and the converter's delete after
// mailing. Every program a test starts runs under a timeout.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "common/registery1.h"
#include "mvmailer/host.h"
#include "platform/mail_facts.h"
#include "platform/process.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// permissions replaces the mode, so the script ends up readable, writable and executable by its
// owner only.
void makeProgram(const fs::path& p, const std::string& text) {
    testsupport::writeFile(p, text);
    fs::permissions(p, fs::perms::owner_all);
}

// Turns each "%" followed by two hex digits into that byte. A '%' with fewer than two characters
// after it is kept, and '+' is left as is.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "mailto:?subject=...&attach=..." as field -> values.
std::multimap<std::string, std::string> mailtoFields(const std::string& url) {
    // The result stays empty unless the URL starts with "mailto:" and has a '?'. Repeated keys
    // such as to and attach are kept in the order they appear.
    std::multimap<std::string, std::string> fields;
    size_t q = url.find('?');
    if (url.rfind("mailto:", 0) != 0 || q == std::string::npos) return fields;
    std::string rest = url.substr(q + 1);
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(start, end - start);
        size_t eq = pair.find('=');
        fields.emplace(pair.substr(0, eq), percentDecoded(pair.substr(eq + 1)));
        // Steps past the '&' to the next pair; the loop ends after the last pair.
        start = end + 1;
    }
    return fields;
}

// Waits (at most a minute) for a file a detached program writes last.
bool appears(const fs::path& p) {
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(p)) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Polls every 20 ms until the file exists or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A user's world for the built launcher: xdg-email goes to a recording mail program,
// whatever desktop the machine has, and no browser is ever tried.
struct LauncherWorld {
    testsupport::TempEnv env;
    // File the recording mailer writes its first argument to; it exists only once that program has
    // run.
    fs::path record;
    fs::path out;
    // mailerExit is the exit code the recording mailer returns, for testing failed hand-overs.
    LauncherWorld(int mailerExit = 0) {
        record = env.root() / "mailer.record";
        out = env.root() / "Desktop";
        fs::create_directories(out);
        // The script writes to a .tmp file and then moves it into place, so the record file never
        // appears half written.
        makeProgram(env.root() / "mailer", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() +
                                               ".tmp' && mv '" + record.string() + ".tmp' '" +
                                               record.string() + "'\nexit " + std::to_string(mailerExit) +
                                               "\n");
        env.set("MAILER", (env.root() / "mailer").string());
        env.set("DE", "generic");
        // Set to nullopt, which unsets each variable for the launcher.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "BROWSER", "DISPLAY", "WAYLAND_DISPLAY",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
            env.set(name, std::nullopt);
        // A UTF-8 locale, so file names with umlauts survive the trip.
        env.set("LC_ALL", "C.UTF-8");
        // Per the messages test, boxes then end up as lines on stderr.
        env.set("MORVANE_UI", "headless");
    }
    // The launcher as the converter starts it: its path, a blank and the arguments,
    // waited for (here at most a minute). Its messages (stderr) into *messages.
    int run(const std::string& arguments, std::string* messages = nullptr) {
        platform::StartOptions options;
        options.stderrPath = (env.root() / "stderr").string();
        // The launcher path is always quoted, as the converter does, so a path with blanks stays
        // one program.
        std::string line = platform::quoteArgumentAlways((testsupport::binDir() / "mvmailer").string());
        if (!arguments.empty()) line += " " + arguments;
        platform::StartResult started = platform::StartProcess(line, platform::vbNormalFocus, options);
        if (!started.ok()) return -1;
        platform::ProcessHandle handle = platform::OpenProcess(started.pid);
        std::uint32_t code = 0;
        bool ended = platform::waitForExit(handle, 60000);
        // After 60 s the launcher is killed and reaped, and the run counts as -1 rather than its
        // exit code.
        if (!ended) {
            ::kill(started.pid, SIGKILL);
            platform::waitForExit(handle, 60000);
        }
        platform::GetExitCodeProcess(handle, code);
        platform::CloseHandle(handle);
        // stderr is read even after a kill, so a hung run still shows what it printed.
        if (messages) *messages = testsupport::readFile(options.stderrPath);
        return ended ? int(code) : -1;
    }
};

}  // namespace

// Each row mails a PDF with binary bytes and then deletes it. The attachment named in the mailto
// URL must still hold the same bytes afterwards.
TEST(Launcher, MailsThePdfAndTheAttachmentOutlivesTheConvertersDelete) {
    struct Row {
        const char* name;
        const char* file;
    } rows[] = {{"plain", "Brief.pdf"}, {"blanks", "Mein Brief.pdf"}, {"umlauts", "Grüße an Jörg.pdf"}};
    for (auto& r : rows) {
        LauncherWorld world;
        // No mail program registered: Simple MAPI, that is xdg-email.
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", ""));
        fs::path pdf = world.out / r.file;
        // The length 10 keeps the NUL byte, which a plain literal would end at. The row name makes
        // each row's bytes differ.
        std::string bytes = std::string("%PDF-1.4\n") + std::string("\0\x01\xff binary", 10) + r.name;
        testsupport::writeFile(pdf, bytes);

        std::string messages;
        // The path is quoted because file names hold blanks.
        EXPECT_EQ(world.run("\"" + pdf.string() + "\"", &messages), 0) << r.name;
        // The converter deletes its PDF as soon as the launcher has ended.
        fs::remove(pdf);

        EXPECT_EQ(messages, "") << r.name;
        auto fields = mailtoFields(testsupport::readFile(world.record));
        ASSERT_EQ(fields.count("subject"), 1u) << r.name;
        EXPECT_EQ(fields.find("subject")->second, std::string("Morvane: ") + r.file) << r.name;
        ASSERT_EQ(fields.count("attach"), 1u) << r.name;
        fs::path attachment = fields.find("attach")->second;
        EXPECT_EQ(attachment.filename(), r.file) << r.name;
        EXPECT_EQ(testsupport::readFile(attachment), bytes) << "still readable after the delete: " << r.name;
        EXPECT_FALSE(fs::exists(pdf)) << r.name;
        // The file-only call yields only subject and attach fields.
        EXPECT_EQ(fields.count("to") + fields.count("cc") + fields.count("bcc") + fields.count("body"), 0u)
            << r.name;
    }
}

// All five arguments are given: a file list, the message, the recipients, cc and bcc. The '&' and
// '?' in the message have to arrive percent-encoded to come back whole.
TEST(Launcher, AllFiveArgumentsReachTheMailProgram) {
    LauncherWorld world;
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", ""));
    testsupport::writeFile(world.out / "a.pdf", "a");
    testsupport::writeFile(world.out / "b.pdf", "b");
    std::string files = (world.out / "a.pdf").string() + ";" + (world.out / "b.pdf").string();
    EXPECT_EQ(world.run("\"" + files + "\" \"Hallo & tschüss?\" \"to@x.de; to2@x.de\" cc@x.de bcc@x.de"), 0);
    auto fields = mailtoFields(testsupport::readFile(world.record));
    auto all = [&](const char* key) {
        Strings v;
        for (auto [it, end] = fields.equal_range(key); it != end; ++it) v.push_back(it->second);
        return v;
    };
    // With several files the subject is the fixed prefix alone.
    EXPECT_EQ(all("subject"), Strings{"Morvane: "}) << "a list names no single file";
    EXPECT_EQ(all("body"), Strings{"Hallo & tschüss?"});
    EXPECT_EQ(all("to"), (Strings{"to@x.de", "to2@x.de"}));
    EXPECT_EQ(all("cc"), Strings{"cc@x.de"});
    EXPECT_EQ(all("bcc"), Strings{"bcc@x.de"});
    Strings attached = all("attach");
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(testsupport::readFile(attached[0]), "a");
    EXPECT_EQ(testsupport::readFile(attached[1]), "b");
}

TEST(Launcher, MessagesAndExitCode) {
    struct Row {
        const char* name;
        std::string defaultMailClient;
        int mailerExit;
        std::string messages;  // what the message boxes left on stderr
        int exitCode;          // 1: nothing was handed over, so the caller keeps its file
    } rows[] = {
        {"mailProgramFails", "", 1, "Error: Error: Email Program not found!\n", 1},
        {"outlookExpressFailsQuietly", "Outlook Express", 1, "", 1},
        {"lotusNotes", "Lotus Notes", 0, "Error: Error: Lotus Notes is not available on this computer!\n", 1},
        {"mozillaNotRegistered", "Mozilla", 0, "Error: Error: Email Program not found!\n", 1},
        {"handedOver", "", 0, "", 0},
    };
    for (auto& r : rows) {
        // A fresh world for each row, with the mailer exiting as the row says.
        LauncherWorld world(r.mailerExit);
        testsupport::writeFile(world.env.home() / "Brief.pdf", "%PDF");
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", r.defaultMailClient));
        // Never the machine's own Thunderbird.
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMozillaCommandKey, "", ""));
        std::string messages;
        EXPECT_EQ(world.run("\"" + (world.env.home() / "Brief.pdf").string() + "\"", &messages), r.exitCode)
            << r.name;
        // Only the box's line: the details before it are for whoever reads stderr.
        size_t box = messages.find("Error: ");
        // Everything before the first "Error: " is dropped; no such text counts as no box.
        EXPECT_EQ(box == std::string::npos ? "" : messages.substr(box), r.messages)
            << r.name << ": " << messages;
    }
}

// With no arguments the launcher prints its usage line to stderr, exits 0 and never runs the
// mailer.
TEST(Launcher, UsageWithoutCommandLine) {
    LauncherWorld world;
    std::string messages;
    EXPECT_EQ(world.run("", &messages), 0);
    EXPECT_EQ(messages.rfind("mvMailer: Call     \"mvmailer.exe file message Reciptient cc bcc\"", 0), 0u)
        << messages;
    EXPECT_FALSE(fs::exists(world.record));
}

TEST(Launcher, ThunderbirdGetsTheComposeLineAndTheOutboxCopy) {
    LauncherWorld world;
    fs::path record = world.env.root() / "thunderbird.record";
    fs::path bin = world.env.root() / "bin";
    // Registered the way the platform registers a Thunderbird found on PATH.
    makeProgram(bin / "thunderbird", "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" +
                                         record.string() + ".tmp' && mv '" + record.string() + ".tmp' '" +
                                         record.string() + "'\n");
    // bin comes first, so this thunderbird is the one found by name.
    world.env.set("PATH", bin.string() + ":/usr/bin:/bin");
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", "Mozilla"));
    fs::path pdf = world.out / "Mein Brief.pdf";
    testsupport::writeFile(pdf, "%PDF-1.4 mozilla");

    EXPECT_EQ(world.run("\"" + pdf.string() + "\""), 0);
    fs::remove(pdf);
    // Thunderbird is not waited for, so the record is polled for instead of being read straight
    // away.
    ASSERT_TRUE(appears(record));
    std::string lines = testsupport::readFile(record);
    const std::string head = "-compose\nsubject=Morvane: Mein Brief.pdf,attachment=file://";
    ASSERT_EQ(lines.rfind(head, 0), 0u) << lines;
    // Drops the trailing newline after the last argument.
    fs::path copy = lines.substr(head.size(), lines.size() - head.size() - 1);
    EXPECT_EQ(copy.filename(), "Mein Brief.pdf");
    EXPECT_EQ(testsupport::readFile(copy), "%PDF-1.4 mozilla");
    EXPECT_FALSE(fs::exists(world.record)) << "xdg-email was not used";
}

// sh -c prints each argument followed by '|', with "sh" as its $0. The output must equal the
// arguments, the empty one included, and the $(touch ...) text must create no file, showing
// nothing was read by a shell.
TEST(StartProgram, ArgumentsTravelUninterpreted) {
    testsupport::TempEnv env;
    fs::path out = env.root() / "args";
    Strings args{"a b", "$(touch " + (env.root() / "pwned").string() + ")", "\"q\"", "x;y", "*", ""};
    Strings argv{"timeout", "30", "sh", "-c", "for a; do printf '%s|' \"$a\"; done > '" + out.string() + "'",
                 "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    // true waits for the program, so the output file is complete when it is read.
    mvmailer::Launch l = mvmailer::startProgram(argv, true);
    ASSERT_TRUE(l.started) << l.error;
    EXPECT_EQ(l.exitCode, 0);
    std::string expected;
    for (auto& a : args) expected += a + "|";
    EXPECT_EQ(testsupport::readFile(out), expected);
    EXPECT_FALSE(fs::exists(env.root() / "pwned"));
}

// The rows expect a killed program to report 128 plus the signal number. A program that is
// missing, or a file written without execute permission, is not started and reports exit code -1.
TEST(StartProgram, OutcomeOfAProgramWaitedFor) {
    testsupport::TempEnv env;
    testsupport::writeFile(env.root() / "plain", "#!/bin/sh\n");
    struct Row {
        const char* name;
        Strings argv;
        bool started;
        int exitCode;
    } rows[] = {
        {"exitCode", {"timeout", "30", "sh", "-c", "exit 3"}, true, 3},
        {"killed", {"timeout", "30", "sh", "-c", "kill -TERM $$"}, true, 128 + SIGTERM},
        {"noSuchProgram", {"no-such-program-of-morvane"}, false, -1},
        {"notExecutable", {(env.root() / "plain").string()}, false, -1},
    };
    for (auto& r : rows) {
        mvmailer::Launch l = mvmailer::startProgram(r.argv, true);
        EXPECT_EQ(l.started, r.started) << r.name;
        EXPECT_EQ(l.exitCode, r.exitCode) << r.name;
        // error is empty exactly when the program started.
        EXPECT_EQ(l.error.empty(), r.started) << r.name;
    }
}

TEST(StartProgram, NotWaitedForLeavesNothingToCollect) {
    testsupport::TempEnv env;
    fs::path done = env.root() / "done";
    mvmailer::Launch l = mvmailer::startProgram(
        {"timeout", "30", "sh", "-c", "sleep 0.2; touch '" + done.string() + "'"}, false);
    ASSERT_TRUE(l.started) << l.error;
    int status;
    // waitpid returning -1 with WNOHANG shows that the test process has no child left to reap.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of ours is left";
    // The detached program still runs to its end and creates the file.
    EXPECT_TRUE(appears(done));
}
