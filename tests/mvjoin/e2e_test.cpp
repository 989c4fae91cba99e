// The built mvjoin driven by a desktop script, handing three PDFs to the built converter,
// which merges them with the real Ghostscript; the pages checked with pdftotext.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run(const std::string& cmd) {
    std::string out;
    testsupport::runCommand(cmd + " 2>&1", &out);
    return out;
}

bool haveTools() {
    return !run("command -v gs").empty() && !run("command -v pdftotext").empty();
}

// Polls until done or the seconds have passed (a generous limit for a loaded machine,
// not a measure of speed).
bool waitFor(const std::function<bool()>& done, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A PDF that Ghostscript has finished: it ends with its trailer.
bool finished(const fs::path& pdf) {
    std::string t = testsupport::readFile(pdf);
    return t.size() > 100 && t.find("%%EOF", t.size() - 64) != std::string::npos;
}

}  // namespace

TEST(JoinEndToEnd, ThreePdfsAddedReorderedAndSavedBecomeOne) {
    if (!haveTools()) GTEST_SKIP() << "needs gs and poppler-utils";
    testsupport::TempEnv env;
    env.set("MORVANE_UI", "headless");
    env.set("MORVANE_GS", std::nullopt);
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", std::nullopt);
    env.set("MORVANE_UI_CLOCK", std::nullopt);
    Registery1::WriteRegString("HKLM", Settings::kSuiteKey, Settings::kInstallDir,
                               testsupport::binDir().string());

    // Three one-page PDFs, made by Ghostscript itself.
    fs::path docs = env.root() / "My Documents";
    fs::create_directories(docs);
    const char* names[] = {"one.pdf", "two.pdf", "three 3.pdf"};
    const char* words[] = {"Alpha", "Bravo", "Charlie"};
    for (int i = 0; i < 3; ++i) {
        fs::path ps = docs / (std::string(words[i]) + ".ps");
        testsupport::writeFile(
            ps, std::string("%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Page ") +
                    words[i] + ") show showpage\n");
        std::string out = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" +
                              quote((docs / names[i]).string()) + " " + quote(ps.string()));
        ASSERT_TRUE(finished(docs / names[i])) << out;
    }

    // Added through the open dialog and by a drop, then Charlie up twice and Alpha down:
    // Charlie, Bravo, Alpha.
    fs::path pdf = docs / "All of them.pdf";
    std::string script = "click Form1.Command1\nchoose-file " + (docs / "one.pdf").string() +
                         "\nclick Form1.Command1\nchoose-file " + (docs / "two.pdf").string() +
                         "\ndrop Form1.List1 \"" + (docs / "three 3.pdf").string() +
                         "\"\nclick Form1.List1 2\nclick Form1.Command2\nclick Form1.Command2\n"
                         "click Form1.List1 1\nclick Form1.Command3\n"
                         "click Form1.Command4\nchoose-file " +
                         pdf.string() + "\nwait-file \"" + pdf.string() + "\" 120\nclose Form1\n";
    testsupport::writeFile(env.root() / "script.txt", script);
    env.set("MORVANE_UI_SCRIPT", (env.root() / "script.txt").string());
    env.set("MORVANE_UI_JOURNAL", (env.root() / "journal.txt").string());
    std::string out;
    int code = testsupport::runCommand(quote((testsupport::binDir() / "mvjoin").string()) + " 2>&1", &out);
    env.set("MORVANE_UI_SCRIPT", std::nullopt);
    std::string journal = testsupport::readFile(env.root() / "journal.txt");
    ASSERT_EQ(code, 0) << out << journal;

    // The converter runs on its own; its PDF is whole once Ghostscript has ended.
    ASSERT_TRUE(waitFor([&] { return finished(pdf); }, 120)) << out << journal;
    std::string text = run("pdftotext " + quote(pdf.string()) + " -");
    std::size_t c = text.find("Page Charlie"), b = text.find("Page Bravo"), a = text.find("Page Alpha");
    ASSERT_NE(c, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    ASSERT_NE(a, std::string::npos) << text;
    EXPECT_LT(c, b);
    EXPECT_LT(b, a);
    std::smatch pages;
    std::string info = run("pdfinfo " + quote(pdf.string()));
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages:\\s+(\\d+)"))) << info;
    EXPECT_EQ(pages[1], "3");
    // The inputs stay; the window's size was kept for the next start.
    for (const char* n : names) EXPECT_TRUE(fs::exists(docs / n)) << n;
    EXPECT_EQ(Registery1::ReadRegString("HKCU", Settings::kSuiteKey, Settings::kPDFJoinSize), "6780#10725");
}
