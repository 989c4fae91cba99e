// The application object: the raw command line, keystrokes, clipboard, screen, and the
// file dialog's filter.

#include <gtest/gtest.h>

#include <cstdlib>

#include "sample_forms.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace {

// argv holds the program name, the arguments and a closing null, so argc is args.size() + 1.
// MORVANE_CMDLINE is set only when raw is given. Building the Application must remove that
// variable. Command() is read while the TempEnv still holds the test's environment.
std::string commandLineFor(std::vector<std::string> args, const char* raw) {
    testsupport::TempEnv env;
    if (raw) env.set("MORVANE_CMDLINE", std::string(raw));
    std::vector<char*> argv;
    std::string prog = "morvane";
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ui::Application app(static_cast<int>(args.size()) + 1, argv.data(), "morvane");
    EXPECT_EQ(std::getenv("MORVANE_CMDLINE"), nullptr) << "never passed on to children";
    return ui::Command();
}

TEST(CommandLine, RawTextFromTheSuiteOrArgumentsJoinedBack) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* raw;
        std::string expected;
    };
    // Raw text from the variable is used only when it matches the arguments, and then exactly,
    // quotes and trailing blank included. Otherwise the arguments are joined back, and one
    // containing a blank is quoted: my file.ps and /a give "my file.ps" /a.
    const Row rows[] = {
        {"empty", {}, nullptr, ""},
        {"shell, blank in name", {"my file.ps", "/a"}, nullptr, "\"my file.ps\" /a"},
        {"suite, raw kept with its quotes and trailing blank",
         {"/m", "out.pdf", "a.pdf"},
         "/m \"out.pdf\" \"a.pdf\" ",
         "/m \"out.pdf\" \"a.pdf\" "},
        {"suite, raw that does not match is ignored", {"other.ps"}, "\"stale.ps\" /a", "other.ps"},
        {"suite, config", {"config"}, "config", "config"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(commandLineFor(r.args, r.raw), r.expected);
    }
}

TEST(StartWindowStyle, TheFirstFormShownTakesIt) {
    struct Row {
        const char* style;
        int state;
    };
    const Row rows[] = {
        {"1", ui::vbNormal}, {"2", ui::vbMinimized}, {"3", ui::vbMaximized}, {"6", ui::vbMinimized}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        testsupport::TempEnv env;
        env.set("MORVANE_WINDOW_STYLE", std::string(r.style));
        char prog[] = "mvmailer";
        char* argv[] = {prog, nullptr};
        ui::Application app(1, argv, "mvmailer");
        ui::Form first("Form1"), second("Form2");
        first.Show();
        second.Show();
        EXPECT_EQ(first.WindowState(), r.state);
        EXPECT_EQ(second.WindowState(), ui::vbNormal);
    }
}

struct AppTest : ::testing::Test {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    // Command() later returns exactly the command line given here.
    ui::Application app{"uitest", "\"x.ps\" /a", desk};
};

TEST_F(AppTest, TabMovesTheFocusInTabOrderPastWhatCannotTakeIt) {
    uitest::Events ev;
    uitest::OptionsForm f(ev);
    f.Show();
    // Command1 is put first in tab order and Option1 is disabled, so tabbing from Command1 passes
    // over Option1 and over both containers.
    f.Command1.setTabIndex(0);
    f.Option1.setEnabled(false);
    ASSERT_TRUE(f.Command1.SetFocus());
    std::vector<std::string> visited;
    for (int i = 0; i < 4; ++i) {
        ui::SendKeys("{TAB}");
        visited.push_back(f.ActiveControl()->Name());
    }
    // Command1 first; Frame1 and Picture1 are containers without focus, Option1 is disabled.
    EXPECT_EQ(visited, (std::vector<std::string>{"Option2", "Picture1", "Option3", "Option4"}));
    // Shift+Tab steps back one stop, from Option4 to Option3.
    ui::SendKeys("+{TAB}");
    EXPECT_EQ(f.ActiveControl()->Name(), "Option3");
    // Alt+Tab reaches the headless desktop, which records it among the sent keys.
    ui::SendKeys("%{TAB}");
    EXPECT_EQ(desk->sentKeys().back(), "%{TAB}");
}

TEST_F(AppTest, CommandClipboardScreenAndTitle) {
    EXPECT_EQ(ui::Command(), "\"x.ps\" /a");
    ui::Clipboard::SetText("Morvane");
    EXPECT_EQ(ui::Clipboard::GetText(), "Morvane");
    // The headless screen starts at 15 twips per pixel and 1024 pixels wide, so Width is 15360
    // twips. After setScreen(1280, 1024, 12) the height is 1024 × 12 = 12288.
    EXPECT_EQ(ui::Screen::TwipsPerPixelX(), 15);
    EXPECT_EQ(ui::Screen::Width(), 1024 * 15);
    desk->setScreen(1280, 1024, 12);
    EXPECT_EQ(ui::Screen::Height(), 1024 * 12);
    EXPECT_EQ(ui::App::EXEName(), "uitest");
    ui::App::setTitle("mvjoin");
    EXPECT_EQ(ui::appTitle(), "mvjoin");
}

TEST_F(AppTest, LogHookHearsTheRuntime) {
    std::vector<std::string> lines;
    // The hook collects runtime log lines. A modal form that no one closes returns at once and
    // logs that it did.
    ui::setLogHook([&](const std::string& l) { lines.push_back(l); });
    ui::Form dialog("Form3");
    dialog.Show(ui::vbModal);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "modal form Form3 waits for nobody: closed");
}

TEST(FileDialogFilter, PairsAndPatterns) {
    using Pairs = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Row {
        const char* name;
        std::string filter;
        Pairs expected;
    };
    // A filter splits on | or NUL into name and pattern pairs, and patterns split on ;, dropping
    // an empty last one. The NUL row passes the length 18 so that the embedded NUL stays in the
    // string.
    const Row rows[] = {
        {"one pair", "PDF Files (*.pdf)|*.pdf", {{"PDF Files (*.pdf)", {"*.pdf"}}}},
        {"trailing semicolon", "PDF File|*.pdf;", {{"PDF File", {"*.pdf"}}}},
        {"two patterns",
         "PostScript + PDF Files|*.ps;*.pdf;",
         {{"PostScript + PDF Files", {"*.ps", "*.pdf"}}}},
        {"NUL separated", std::string("Morvane File\0*.pdf", 18), {{"Morvane File", {"*.pdf"}}}},
        {"two pairs", "A|*.a|B|*.b", {{"A", {"*.a"}}, {"B", {"*.b"}}}},
        {"empty", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ui::parseFilter(r.filter), r.expected);
    }
}

TEST(FileDialogFilter, DefaultExtension) {
    struct Row {
        const char* path;
        const char* ext;
        const char* expected;
    };
    // The extension is added only when the file name has none: the dot in /t.d does not count, and
    // .PDF is kept in its case. "*.pdf", ".pdf" and "pdf" all add .pdf, while an empty extension
    // adds nothing.
    const Row rows[] = {
        {"/t/out", "*.pdf", "/t/out.pdf"},   {"/t/out", ".pdf", "/t/out.pdf"},
        {"/t/out", "pdf", "/t/out.pdf"},     {"/t/out.PDF", "pdf", "/t/out.PDF"},
        {"/t.d/out", "pdf", "/t.d/out.pdf"}, {"/t/out", "", "/t/out"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ui::withDefaultExt(r.path, r.ext), r.expected) << r.path << " " << r.ext;
}

}  // namespace
