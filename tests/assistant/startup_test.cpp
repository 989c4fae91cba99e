// The assistant's start-up: language, debug log, one instance, the converter and the
// joiner, the working folder, what an earlier run left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "assistant_env.h"

using namespace MorvaneA1;
namespace fs = std::filesystem;

namespace {

// Fixture that installs both the converter and the joiner, so a start normally gets through; tests
// that need one of them missing remove it before constructing the Program.
struct StartupTest : ::testing::Test {
    asst::AssistantEnv e;
    StartupTest() {
        e.installProgram("morvane");
        e.installProgram("mvjoin");
    }
};

TEST_F(StartupTest, ARegularStart) {
    // Debug=1 under HKCU turns on the debug log whose exact lines are compared at the end.
    e.setReg("HKCU", "Debug", "1");
    asst::Program p(e);
    // A regular start returns a false value; the second-instance case also returns 0, and only the
    // missing converter gives 1.
    EXPECT_FALSE(p.start());
    EXPECT_EQ(p.form->Caption(), "Morvane Assistant");
    EXPECT_TRUE(p.trayShown());
    // The tool tip is the German text while the menu captions are English: it does not follow the
    // language, as TheTipIsTheSameInEveryLanguage checks for all four.
    EXPECT_EQ(p.desk->trayState(p.form->tray)->toolTip, "Morvane Assistent");
    EXPECT_EQ(p.trayPicture(), p.form->Image1);
    EXPECT_FALSE(p.form->Visible()) << "the main form is never shown";
    // converterPath is the install folder plus "morvane", with no quotes because this path has no
    // blank.
    EXPECT_EQ(state.converterPath, (e.install() / "morvane").string());
    EXPECT_TRUE(p.form->mnPdfJoin.Enabled());
    EXPECT_EQ(p.form->mnMultiDocMode.Caption(), "Multi Document Mode");
    EXPECT_EQ(p.form->mnEnd.Caption(), "Quit the Morvane Assistant");
    EXPECT_EQ(p.form->mnPdfJoin.Caption(), "Merge PDF Files");
    // The order is fixed: version and OS lines, then the numbered steps for start, menu language,
    // path check, converter search, working folder, tray icon and leftover cleanup, ending with
    // 006 once the assistant runs.
    EXPECT_EQ(e.log(),
              "Morvane 2.11 Assistent Version 2.11.0\r\n"
              "OS = Windows XP\r\n"
              "001  Morvane Start\r\n"
              "016  Menuesprache setzen \r\n"
              "017  Pfad ueberpruefen\r\n"
              "017  Morvane.exe suchen in " +
                  e.install().string() +
                  "\r\n"
                  "003  Arbeitspfad = " +
                  e.jobs().string() +
                  "\r\n"
                  "015  SetTrayIcon\r\n"
                  "019  Step1.ps loeschen, wenn da \r\n"
                  "006  MorvaneA Laeuft \r\n");
    // A regular start raises no message box.
    EXPECT_TRUE(p.prompts().empty());
}

// Inputs and results of one language case: the raw registry value, the Texte1::language it must
// produce, and the registry value afterwards.
struct LanguageCase {
    const char* name;
    const char* stored;  // nullptr: not set
    int language;
    const char* storedAfter;
};

class StartupLanguage : public ::testing::TestWithParam<LanguageCase> {};

// The desktop locale is German, so an unset value yields 1 and is written back as "1"; a set value
// is never rewritten and only its first character is read, so "2x" yields 2, while "5", "x" and
// "0" fall outside 1 to 4 and yield English (2).
TEST_P(StartupLanguage, FirstCharacterCounts) {
    asst::AssistantEnv e;
    e.installProgram("morvane");
    e.env.set("LANG", "de_DE.UTF-8");
    if (GetParam().stored) e.setReg("HKCU", "language", GetParam().stored);
    asst::Program p(e);
    p.start();
    EXPECT_EQ(Texte1::language, GetParam().language);
    EXPECT_EQ(e.reg("HKCU", "language"), GetParam().storedAfter);
}

INSTANTIATE_TEST_SUITE_P(Values, StartupLanguage,
                         ::testing::Values(LanguageCase{"NotSetTakesTheDesktops", nullptr, 1, "1"},
                                           LanguageCase{"EnglishWithATail", "2x", 2, "2x"},
                                           LanguageCase{"Dutch", "4", 4, "4"},
                                           LanguageCase{"OutOfRangeFallsBackToEnglish", "5", 2, "5"},
                                           LanguageCase{"LetterFallsBackToEnglish", "x", 2, "x"},
                                           LanguageCase{"ZeroFallsBackToEnglish", "0", 2, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a column of the message table every caption and the quit box would be empty.
TEST(StartupUnknownLanguage, MenuAndQuitBoxHaveTheirTexts) {
    // Each value that falls back to English must still fill the menu and the quit box from the
    // English column; manualLetter becomes "e", the letter used for English.
    for (const char* stored : {"5", "9", "x"}) {
        SCOPED_TRACE(stored);
        asst::AssistantEnv e;
        e.installProgram("morvane");
        e.installProgram("mvjoin");
        e.env.set("LANG", "de_DE.UTF-8");
        e.setReg("HKCU", "language", stored);
        asst::Program p(e);
        EXPECT_FALSE(p.start());
        EXPECT_EQ(Texte1::manualLetter, "e");
        std::vector<std::string> captions;
        for (ui::Menu* m : p.form->taskmenu.items()) captions.push_back(m->Caption());
        EXPECT_EQ(captions, (std::vector<std::string>{
                                "Multi Document Mode", "Merge PDF Files", "-", "Morvane Manual",
                                "https://www.morvane.org/ (Morvane home)", "-", "Morvane Settings",
                                "Morvane Assistant Settings", "-", "Quit the Morvane Assistant"}));
        // Queues a click on mnEnd followed by a "no" answer; advancing 100 ms lets the headless
        // desktop play the script, so the quit box is shown and refused.
        p.desk->queue("menu mnEnd\nanswer no\n");
        p.advance(100);
        ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
        EXPECT_EQ(p.desk->messageBoxes()[0].prompt,
                  "If you close Morvane, you can non longer Print to PDF Files. Do you really want to quit "
                  "Morvane?");
        EXPECT_EQ(p.desk->messageBoxes()[0].title, "Morvane Assistant");
        // The fallback is applied in memory only; the stored value stays as it was.
        EXPECT_EQ(e.reg("HKCU", "language"), stored) << "the stored choice is left as it is";
    }
}

// A folder already standing at the log path makes opening the file fail; start then shows one
// exclamation box naming the path, turns debug off and still puts the icon in the tray.
TEST_F(StartupTest, ALogThatCannotBeCreatedIsReportedAndTheAssistantRunsOn) {
    e.setReg("HKCU", "Debug", "1");
    fs::create_directories(DebugLogPath());  // a folder where the file should be
    asst::Program p(e);
    EXPECT_FALSE(p.start());
    ASSERT_EQ(p.prompts().size(), 1u);
    EXPECT_EQ(p.prompts()[0], "Debug Error: Cannot open " + DebugLogPath() + "!");
    EXPECT_EQ(p.desk->messageBoxes()[0].buttons, ui::vbExclamation);
    EXPECT_FALSE(state.debugOn);
    EXPECT_TRUE(p.trayShown());
}

TEST_F(StartupTest, ASecondInstanceEndsSilently) {
    // The lock is taken, a second descriptor is opened on the lock file and the assistant's own
    // lock is released; flock on that descriptor then holds the file through an open file
    // description the assistant does not own, as another process would.
    ASSERT_TRUE(AcquireInstanceLock());  // the first assistant
    int fd = ::open(InstanceLockPath().c_str(), O_RDONLY);
    ReleaseInstanceLock();
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // still held, as by another process
    e.setReg("HKCU", "Debug", "1");
    asst::Program p(e);
    EXPECT_EQ(p.start(), 0);
    EXPECT_FALSE(p.trayShown());
    EXPECT_TRUE(p.prompts().empty());
    std::string log = e.log();
    EXPECT_NE(log.find("001  Morvane Start\r\n002  Vorherige Instanz: Ende\r\n"), std::string::npos);
    EXPECT_EQ(log.find("016"), std::string::npos) << "nothing after line 002";
    ::close(fd);
}

// A child process holds the exclusive flock; the byte on the pipe tells the parent the lock is
// really taken before it tries. After SIGKILL the kernel drops the child's flock, so the lock file
// left on disk does not block the next acquire.
TEST_F(StartupTest, ACrashedAssistantDoesNotBlockTheNextStart) {
    std::string path = InstanceLockPath();
    fs::create_directories(fs::path(path).parent_path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        char c = 1;
        (void)::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_FALSE(AcquireInstanceLock()) << "held by the running one";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(AcquireInstanceLock());
    ::close(ready[0]);
    ::close(ready[1]);
}

// Without the converter start returns 1 after one exclamation box whose title is the path that was
// searched; no tray icon is shown.
TEST_F(StartupTest, AMissingConverterEndsTheAssistant) {
    fs::remove(e.install() / "morvane");
    asst::Program p(e);
    EXPECT_EQ(p.start(), 1);
    ASSERT_EQ(p.desk->messageBoxes().size(), 1u);
    EXPECT_EQ(p.desk->messageBoxes()[0].prompt,
              "The Main Morvane Main Program was not found. The Morvane Asisstant will now close.");
    EXPECT_EQ(p.desk->messageBoxes()[0].title, (e.install() / "morvane").string());
    EXPECT_EQ(p.desk->messageBoxes()[0].buttons, ui::vbExclamation);
    EXPECT_FALSE(p.trayShown());
}

// A missing joiner only disables its menu entry; start carries on with no message.
TEST_F(StartupTest, AMissingJoinerDisablesItsEntry) {
    fs::remove(e.install() / "mvjoin");
    asst::Program p(e);
    EXPECT_FALSE(p.start());
    EXPECT_FALSE(p.form->mnPdfJoin.Enabled());
    EXPECT_TRUE(p.prompts().empty());
}

TEST_F(StartupTest, WithoutInstallDirTheProgramFilesFolderIsTried) {
    e.env.set("programfiles", (e.env.root() / "opt").string());
    e.setReg("HKCU", "Debug", "1");
    asst::Program p(e);
    e.setReg("HKLM", "InstallDir", "");
    EXPECT_FALSE(p.start());
    EXPECT_EQ(state.installDir, (e.env.root() / "opt/morvane").string());
    EXPECT_NE(e.log().find("0171 FallBack: Progdir nicht gefunden, Benutze standart\r\n"), std::string::npos);
}

TEST_F(StartupTest, LeftoversAreRemovedAndAWaitingJobIsLeftForTheWatcher) {
    e.setReg("HKCU", "Debug", "1");
    e.job("old", "Step1.ps");
    e.job("older", "Step0.ps");
    e.job("%%Title: Waiting\r\n");
    asst::Program p(e);
    p.start();
    EXPECT_EQ(e.files(e.jobs()), std::vector<std::string>{"Morvane.ps"});
    EXPECT_NE(e.log().find("019  Step1.ps loeschen, wenn da \r\n004  Alte Setp1.ps loeschen\r\n"
                           "005  Alte Setp0.ps loeschen\r\n006  MorvaneA Laeuft \r\n"),
              std::string::npos);
    p.advance(700);
    EXPECT_TRUE(e.files(e.jobs()).empty());
    EXPECT_EQ(e.files(e.out()), std::vector<std::string>{"Waiting.ps"});
}

// Step1-N.ps files left by an earlier run are collected into state.setAside at start; over 1400 ms
// both reach the output folder and the converter is started once for each.
TEST_F(StartupTest, JobsSetAsideByAnEarlierRunWaitForTheOutputFolder) {
    e.job("%%Title: Two\r\n", "Step1-2.ps");
    e.job("%%Title: One\r\n", "Step1-1.ps");
    asst::Program p(e);
    p.start();
    EXPECT_EQ(state.setAside.size(), 2u);
    p.advance(1400);
    EXPECT_EQ(e.files(e.out()), (std::vector<std::string>{"One.ps", "Two.ps"}));
    EXPECT_EQ(e.launcher.started.size(), 2u);
}

// With MorvaneWorkingDir set under HKLM, the current folder becomes that path plus "/" and the
// user name; a job written there is picked up on the next 700 ms tick.
TEST_F(StartupTest, TheWorkingFolderIsEntered) {
    fs::path spool = e.env.root() / "spool";
    fs::create_directories(spool);
    e.setReg("HKLM", "MorvaneWorkingDir", spool.string());
    asst::Program p(e);
    p.start();
    EXPECT_EQ(state.currentDir, spool.string() + "/" + UserName());
    testsupport::writeFile(spool / UserName() / "Morvane.ps", "%%Title: Brief\r\n");
    p.advance(700);
    EXPECT_EQ(e.files(e.out()), std::vector<std::string>{"Brief.ps"});
}

}  // namespace
