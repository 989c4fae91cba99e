// The policy that makes the printer take jobs only in the printing user's real name:
// its place in cupsd.conf, and what it does on a private CUPS server with real users.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/cups_policy.h"
#include "private_cups.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string shq(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool eventually(const std::function<bool()>& condition, int seconds = 30) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace

TEST(JobPolicyText, AddedOnceRemovedCleanlyOthersUntouched) {
    const std::string block = platform::jobPolicyBlock();
    struct Case {
        const char* name;
        std::string conf;
    } cases[] = {
        {"empty", ""},
        {"no final line end", "LogLevel warn"},
        {"a policy of its own", "LogLevel warn\n<Policy default>\n</Policy>\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string once = platform::withJobPolicy(c.conf);
        EXPECT_TRUE(has(once, block));
        EXPECT_EQ(platform::withJobPolicy(once), once) << "a second install adds nothing";
        std::string back = platform::withoutJobPolicy(once);
        EXPECT_EQ(back, c.conf.empty() || c.conf.back() == '\n' ? c.conf : c.conf + "\n");
        EXPECT_EQ(platform::withoutJobPolicy(back), back);
    }
    // An older block in the middle is replaced, and what follows it stays.
    std::string old = "A\n" + block + "B\n";
    std::string renewed = platform::withJobPolicy(old);
    EXPECT_EQ(renewed, "A\nB\n" + block);
    // Submitting needs a checked user; nothing else is made stricter than usual.
    EXPECT_TRUE(has(block, "<Limit Create-Job Print-Job Print-URI Validate-Job>\n    AuthType Default\n"
                           "    Require valid-user\n"));
}

TEST(JobPolicy, JobsOnlyInTheSubmittersOwnName) {
    if (std::string why = testsupport::privateCupsUnavailable(); !why.empty()) GTEST_SKIP() << why;
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    testsupport::TempEnv env;
    fs::permissions(env.root(), fs::perms(0755));
    fs::path work = env.root() / "work";
    fs::create_directories(work);
    testsupport::PrivateCups cups(env.root() / "cups", MORVANE_BACKEND_PROGRAM, 1);
    ASSERT_TRUE(cups.started()) << cups.log();
    env.set("CUPS_SERVER", cups.socket());
    std::string out;
    if (runCommand("lpadmin -p Morvane -E -v morvane:" + shq((work / "Morvane.ps").string()) +
                       " -m drv:///sample.drv/generic.ppd 2>&1",
                   &out) != 0)
        GTEST_SKIP() << "no generic PostScript PPD here: " << out;

    std::string error;
    ASSERT_TRUE(platform::applyJobPolicy("Morvane", error)) << error;
    ASSERT_TRUE(platform::applyJobPolicy("Morvane", error)) << "again: " << error;

    fs::path text = env.root() / "letter.txt";
    testsupport::writeFile(text, "Dear reader\n");
    fs::permissions(text, fs::perms(0644));
    auto asNobody = [&](const std::string& args) {
        std::string o;
        int rc = runCommand("setpriv --reuid=nobody --regid=nogroup --clear-groups lp -d Morvane " + args + " " +
                                shq(text.string()) + " </dev/null 2>&1",
                            &o);
        return std::pair{rc, o};
    };
    // A local user's own job needs no password ...
    auto [ownRc, ownOut] = asNobody("");
    EXPECT_EQ(ownRc, 0) << ownOut;
    EXPECT_TRUE(eventually([&] { return fs::exists(work / "nobody/Morvane.ps"); })) << cups.errorLog();
    // ... and a job in another user's name is refused, so it never reaches that user.
    auto [otherRc, otherOut] = asNobody("-U root");
    EXPECT_NE(otherRc, 0) << otherOut;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(fs::exists(work / "root")) << cups.errorLog();

    ASSERT_TRUE(platform::removeJobPolicy(error)) << error;
    EXPECT_FALSE(has(readFile(env.root() / "cups/conf/cupsd.conf"), "Morvane"));
}
