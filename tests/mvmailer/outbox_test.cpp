// The outbox keeps the attachments for the mail program after the caller deleted them.

#include "mvmailer/outbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

// Splits at every ';' with no trimming, keeping empty pieces. "a;b" gives {"a","b"}, "" gives {""}
// and "a; b" gives {"a"," b"}, so item i lines up with item i of keepCopies' result.
std::vector<std::string> items(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1)
        out.push_back(list.substr(start, end - start));
    out.push_back(list.substr(start));
    return out;
}

// Returns only the permission bits, so 0600 and 0700 compare directly. It returns 0 when stat
// fails, which makes a missing path fail the comparison instead of aborting.
mode_t modeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// Each row is one mail. Every file it names is copied into a fresh folder directly under the
// outbox, while an item that is not a file is handed back unchanged.
TEST(Outbox, CopiesKeepTheirNamesInAFolderPerMail) {
    testsupport::TempEnv env;
    fs::path out = env.root() / "Desktop";
    testsupport::writeFile(out / "Mein Brief.pdf", "brief");
    testsupport::writeFile(out / "sub/Mein Brief.pdf", "andere");
    testsupport::writeFile(out / "Grüße.pdf", "gruss");
    fs::create_directories(out / "folder.pdf");
    struct Row {
        const char* name;
        std::string list;
        std::vector<std::string> contents;  // of each handed item; "-" = handed unchanged
    } rows[] = {
        {"one", (out / "Mein Brief.pdf").string(), {"brief"}},
        {"umlauts", (out / "Grüße.pdf").string(), {"gruss"}},
        {"twoWithOneName",
         (out / "Mein Brief.pdf").string() + "; " + (out / "sub/Mein Brief.pdf").string(),
         {"brief", "andere"}},
        {"missingItemStays", (out / "Grüße.pdf").string() + ";/nowhere/x.pdf", {"gruss", "-"}},
    };
    // Collects each row's mail folder; insert reports a repeat, which would mean two mails shared
    // a folder.
    std::set<fs::path> mailFolders;
    for (auto& r : rows) {
        // keepCopies returns a ';'-separated list in the same order as the one given.
        std::vector<std::string> handed = items(mvmailer::keepCopies(r.list));
        std::vector<std::string> given = items(r.list);
        ASSERT_EQ(handed.size(), r.contents.size()) << r.name;
        fs::path mailFolder;
        for (size_t i = 0; i < handed.size(); ++i) {
            // "-" marks an item that has no file, which must come back exactly as given.
            if (r.contents[i] == "-") {
                EXPECT_EQ(handed[i], given[i]) << r.name;
                continue;
            }
            fs::path copy = handed[i];
            // Copies keep the original file name, umlauts included, so the mail program shows the
            // name the caller chose.
            EXPECT_EQ(copy.filename(), fs::path(given[i]).filename()) << r.name;
            EXPECT_EQ(testsupport::readFile(copy), r.contents[i]) << r.name;
            // Copies are readable by the owner only.
            EXPECT_EQ(modeOf(copy), 0600u) << r.name;
            fs::path folder = copy.parent_path();
            // The first copy's folder is taken as the mail folder. Every later copy must sit one
            // level deeper, since the two "Mein Brief.pdf" files cannot share one folder.
            if (i == 0)
                mailFolder = folder;
            else
                EXPECT_EQ(folder.parent_path(), mailFolder)
                    << "a second name goes into a subfolder: " << r.name;
        }
        EXPECT_EQ(mailFolder.parent_path(), fs::path(mvmailer::outboxDir())) << r.name;
        // Mail folders are private to the user, as is the outbox itself.
        EXPECT_EQ(modeOf(mailFolder), 0700u) << r.name;
        EXPECT_TRUE(mailFolders.insert(mailFolder).second) << "one folder per mail: " << r.name;
    }
    EXPECT_EQ(modeOf(mvmailer::outboxDir()), 0700u);
    // With TempEnv's settings, the outbox lies under the home's .cache folder.
    EXPECT_EQ(fs::path(mvmailer::outboxDir()), env.home() / ".cache/morvane/outbox");
}

// An empty list, a missing file, a folder and a list of blanks all come back unchanged.
TEST(Outbox, ListsWithoutFilesStayAsTheyAre) {
    testsupport::TempEnv env;
    fs::create_directories(env.root() / "folder.pdf");
    for (std::string list : {std::string(), std::string("/nowhere/a.pdf"),
                             (env.root() / "folder.pdf").string(), std::string(" ; ")}) {
        EXPECT_EQ(mvmailer::keepCopies(list), list) << '"' << list << '"';
    }
    // No outbox folder is created when nothing was copied.
    EXPECT_FALSE(fs::exists(mvmailer::outboxDir())) << "nothing made for a mail without files";
}

// XDG_CACHE_HOME names a regular file, so the outbox cannot be made there; keepCopies then hands
// back the original paths.
TEST(Outbox, UnwritableOutboxHandsTheOriginals) {
    testsupport::TempEnv env;
    testsupport::writeFile(env.root() / "a.pdf", "a");
    // A file where the cache folder should be: no outbox can be made.
    testsupport::writeFile(env.root() / "cachefile", "");
    env.set("XDG_CACHE_HOME", (env.root() / "cachefile").string());
    std::string list = (env.root() / "a.pdf").string();
    EXPECT_EQ(mvmailer::keepCopies(list), list);
}

// removeOldMail removes only "mail-" folders older than seven days. notOurs, though thirty days
// old, stays because of its name. The boundary lies between six days and seven days and an hour;
// exactly seven days is not tested.
TEST(Outbox, ALaterRunRemovesWhatIsAWeekOld) {
    testsupport::TempEnv env;
    fs::path outbox = mvmailer::outboxDir();
    fs::path elsewhere = env.root() / "elsewhere";
    testsupport::writeFile(elsewhere / "keep.pdf", "k");
    // Sets the access and modification times to now minus h hours. AT_SYMLINK_NOFOLLOW ages the
    // link itself rather than its target. An ASSERT inside this void lambda ends only the lambda,
    // not the test.
    auto age = [](const fs::path& p, std::chrono::hours h) {
        struct timespec times[2];
        times[0].tv_nsec = times[1].tv_nsec = 0;
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - std::time_t(h.count() * 3600);
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    struct Row {
        const char* name;
        std::chrono::hours age;
        bool removed;
    } rows[] = {
        {"mail-eightDays", std::chrono::hours(24 * 8), true},
        {"mail-sevenDaysAndAnHour", std::chrono::hours(24 * 7 + 1), true},
        {"mail-sixDays", std::chrono::hours(24 * 6), false},
        {"mail-new", std::chrono::hours(0), false},
        {"notOurs", std::chrono::hours(24 * 30), false},
    };
    for (auto& r : rows) {
        // The file is written before the folder is aged, because adding a.pdf would reset the
        // folder's modification time.
        testsupport::writeFile(outbox / r.name / "a.pdf", "x");
        age(outbox / r.name, r.age);
    }
    // A link that looks like an old mail folder but points outside the outbox; removal must not
    // reach through it.
    fs::create_directory_symlink(elsewhere, outbox / "mail-link");
    age(outbox / "mail-link", std::chrono::hours(24 * 30));

    mvmailer::removeOldMail();
    // A folder counts as removed when its path no longer exists.
    for (auto& r : rows) EXPECT_EQ(!fs::exists(outbox / r.name), r.removed) << r.name;
    EXPECT_TRUE(fs::exists(elsewhere / "keep.pdf")) << "a link is not followed";
}
