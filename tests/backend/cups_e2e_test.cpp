// The printer for real: a private CUPS server with our backend, jobs printed by an
// unprivileged user through lp, the job file checked as the assistant will find it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "spooler.h"
#include "private_cups.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::writeFile;

namespace {

std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string asNobody(const std::string& cmd) {
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups " + cmd;
}

}  // namespace

TEST(CupsPrinter, PrintedJobsArriveAsTheUsersJobFile) {
    if (std::string why = testsupport::privateCupsUnavailable(); !why.empty()) GTEST_SKIP() << why;
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";

    testsupport::TempEnv env;
    // lp's filters and the printing user must reach the spool, the socket and the files.
    fs::permissions(env.root(), fs::perms(0755));
    fs::path cupsDir = env.root() / "cups";
    // The printer's folder is root's; each user's jobs arrive in a folder of that
    // user's own inside it, made by the backend.
    fs::path printerFolder = env.root() / "work";
    fs::path work = printerFolder / "nobody";
    fs::path port = work / "Morvane.ps";
    fs::create_directories(printerFolder);
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    testsupport::PrivateCups cups(cupsDir, spooler::backendProgram().string(), 1);
    ASSERT_TRUE(cups.started()) << cups.log();
    std::string out;
    // The script tells a shell where its server listens.
    std::string script = (testsupport::sourceDir() / "scripts/cups-private.sh").string();
    ASSERT_EQ(runCommand("bash " + shq(script) + " env " + shq(cupsDir.string()), &out), 0);
    ASSERT_TRUE(out.starts_with("CUPS_SERVER=")) << out;
    env.set("CUPS_SERVER", out.substr(12, out.find('\n') - 12));

    out.clear();
    runCommand("lpinfo -m 2>/dev/null", &out);
    const std::string ppd = "drv:///sample.drv/generic.ppd";
    if (!has(out, ppd)) GTEST_SKIP() << "no generic PostScript PPD here";
    ASSERT_EQ(runCommand("lpadmin -p Morvane -E -v " + shq(spooler::deviceUri(printerFolder / "Morvane.ps")) + " -m " + ppd + " 2>&1",
                         &out),
              0)
        << out;

    fs::path text = env.root() / "brief.txt";
    writeFile(text, "Dear reader,\nthis is a letter.\n");
    auto ownPs = [&](const std::string& title) {
        fs::path p = env.root() / (title + ".ps");
        writeFile(p, "%!PS-Adobe-3.0\n%%Title: (" + title +
                         ")\n%%Pages: 1\n%%EndComments\n"
                         "/Helvetica findfont 20 scalefont setfont 72 700 moveto (" +
                         title + ") show showpage\n%%EOF\n");
        fs::permissions(p, fs::perms(0644));
        return p;
    };
    fs::permissions(text, fs::perms(0644));

    struct Case {
        const char* name;
        fs::path file;
        std::string lpOptions;
        std::string titleLine;
    } cases[] = {
        {"text through CUPS' filters", text, "-t 'Brief Test'", "%%Title: (Brief Test)"},
        {"non-ASCII title as octal escapes", text,
         "-t '\xc3\x9c"
         "ber Test'",
         "%%Title: (\\303\\234ber Test)"},
        {"application PostScript keeps its title", ownPs("My Own Title"), "", "%%Title: (My Own Title)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            runCommand(asNobody("lp -d Morvane " + c.lpOptions + " " + shq(c.file.string()) + " 2>&1"), &out),
            0)
            << out;
        ASSERT_TRUE(spooler::waitUntil([&] { return fs::exists(port); })) << cups.errorLog();
        std::string job = readFile(port);
        EXPECT_TRUE(job.starts_with("%!PS")) << job.substr(0, 200);
        EXPECT_TRUE(has(job, "\n" + c.titleLine + "\n")) << job.substr(0, 1000);
        EXPECT_TRUE(has(job, "\n%%For: (nobody)\n")) << job.substr(0, 1000);
        struct stat st {};
        ASSERT_EQ(::stat(port.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        fs::rename(port, work / "Step1.ps");  // the assistant takes it
        fs::remove(work / "Step1.ps");
    }

    // A second job while the first still waits: CUPS runs it again and again until the
    // port is free, more often than its JobRetryLimit (5) would allow plain retries.
    ASSERT_EQ(runCommand(asNobody("lp -d Morvane " + shq(ownPs("First").string()) + " 2>&1"), &out), 0)
        << out;
    ASSERT_TRUE(spooler::waitUntil([&] { return fs::exists(port); })) << cups.errorLog();
    ASSERT_EQ(runCommand(asNobody("lp -d Morvane " + shq(ownPs("Second").string()) + " 2>&1"), &out), 0)
        << out;
    auto giveUps = [&] {  // the backend's ERROR lines, one per run of the job
        std::istringstream log(cups.errorLog());
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            if (line.starts_with("E ") && has(line, "was not taken over within")) ++n;
        return n;
    };
    ASSERT_TRUE(spooler::waitUntil([&] { return giveUps() >= 6; })) << cups.errorLog();
    EXPECT_FALSE(has(cups.errorLog(), "unsuccessful attempts")) << "CUPS must not abort the waiting job";
    EXPECT_TRUE(has(readFile(port), "%%Title: (First)")) << "the waiting job must stay as it is";
    fs::rename(port, work / "Step1.ps");
    ASSERT_TRUE(spooler::waitUntil([&] { return fs::exists(port); })) << cups.errorLog();
    EXPECT_TRUE(has(readFile(port), "%%Title: (Second)"));
    EXPECT_TRUE(has(readFile(work / "Step1.ps"), "%%Title: (First)"));
    EXPECT_TRUE(spooler::hiddenFiles(work).empty());
}
