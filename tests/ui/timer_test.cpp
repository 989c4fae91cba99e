// Time on the headless desktop: timers fire in virtual time order, Sleep advances the
// clock at once, waits on the outside world take real time.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "sample_forms.h"
#include "temp_env.h"
#include "ui/headless.h"

namespace {

struct TimerTest : ::testing::Test {
    testsupport::TempEnv env;
    std::shared_ptr<ui::HeadlessDesktop> desk = std::make_shared<ui::HeadlessDesktop>();
    ui::Application app{"uitest", "", desk};
    ui::Form form{"Form1"};
    std::vector<std::string> fired;
    void watch(ui::Timer& t) {
        t.onTimer = [this, &t] { fired.push_back(t.Name() + "@" + std::to_string(desk->clockMs())); };
    }
};

TEST_F(TimerTest, TimersFireInVirtualTimeOrder) {
    ui::Timer Timer1(&form, "Timer1", 700), Timer2(&form, "Timer2", 1000);
    watch(Timer1);
    watch(Timer2);
    ui::Load(form);
    desk->advance(3000);
    EXPECT_EQ(fired, (std::vector<std::string>{"Timer1@700", "Timer2@1000", "Timer1@1400", "Timer2@2000",
                                               "Timer1@2100", "Timer1@2800", "Timer2@3000"}));
}

TEST_F(TimerTest, OnlyEnabledTimersWithAnIntervalOnALoadedFormFire) {
    struct Row {
        const char* name;
        std::uint32_t interval;
        bool enabled;
        bool load;
        std::size_t ticks;
    };
    const Row rows[] = {
        {"running", 100, true, true, 10},
        {"disabled", 100, false, true, 0},
        {"interval 0", 0, true, true, 0},
        {"form not loaded", 100, true, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ui::Form f("Form2");
        ui::Timer t(&f, "Timer1", r.interval, r.enabled);
        std::size_t ticks = 0;
        t.onTimer = [&] { ++ticks; };
        if (r.load) ui::Load(f);
        desk->advance(1000);
        EXPECT_EQ(ticks, r.ticks);
    }
}

TEST_F(TimerTest, ATimerMadeOnALoadedFormCountsFromThen) {
    ui::Load(form);
    desk->advance(5000);
    ui::Timer Timer1(&form, "Timer1", 100);
    watch(Timer1);
    desk->doEvents();
    EXPECT_TRUE(fired.empty());
    desk->advance(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"Timer1@5100"}));
}

TEST_F(TimerTest, SleepAdvancesTheClockAtOnceAndTheMissedTicksComeAsOne) {
    ui::Timer Timer1(&form, "Timer1", 100);
    watch(Timer1);
    ui::Load(form);
    desk->doEvents();
    ui::Sleep(1050);
    EXPECT_EQ(desk->clockMs(), 1050);
    EXPECT_TRUE(fired.empty()) << "nothing runs during Sleep";
    desk->doEvents();
    EXPECT_EQ(fired, (std::vector<std::string>{"Timer1@1050"}));
}

TEST_F(TimerTest, ATimerIsNotFiredAgainWhileItsHandlerRuns) {
    // The assistant's watcher sleeps and lets events run inside its own tick.
    ui::Timer Timer1(&form, "Timer1", 100);
    int depth = 0, maxDepth = 0, ticks = 0;
    Timer1.onTimer = [&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        for (int i = 0; i < 5; ++i) {
            ui::Sleep(100);
            ui::DoEvents();
        }
        --depth;
    };
    ui::Load(form);
    desk->advance(1000);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GT(ticks, 1);
}

TEST_F(TimerTest, ACountdownCanBeStoppedByAClickBetweenItsSleeps) {
    // The converter's countdown: 100 steps of DoEvents, Sleep 25 ms, DoEvents.
    uitest::Events ev;
    uitest::OptionsForm f(ev);
    f.Check1.setValue(ui::vbChecked);
    bool stopped = false;
    f.Check1.onClick = [&] { stopped = f.Check1.Value() == ui::vbUnchecked; };
    f.Show();
    desk->queue("sleep 1000\nclick Form1.Check1\n");
    int steps = 0;
    for (int i = 1; i <= 100 && !stopped; ++i, ++steps) {
        ui::DoEvents();
        ui::Sleep(25);
        ui::DoEvents();
    }
    // The sleep ends after step 40; the click comes with the next DoEvents.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(steps, 41);
    EXPECT_EQ(desk->clockMs(), 1025);
}

TEST_F(TimerTest, WaitUntilTakesRealTimeAndRunsTimersMeanwhile) {
    auto marker = env.tmpDir() / "appears";
    ui::Timer Timer1(&form, "Timer1", 10);
    int ticks = 0;
    Timer1.onTimer = [&] { ++ticks; };
    ui::Load(form);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        testsupport::writeFile(marker, "x");
    });
    bool seen = ui::waitUntil([&] { return std::filesystem::exists(marker); }, 10000, 20);
    writer.join();
    EXPECT_TRUE(seen);
    EXPECT_GT(ticks, 0);
    EXPECT_GE(desk->clockMs(), 100) << "the virtual clock follows the real wait";
    EXPECT_FALSE(ui::waitUntil([] { return false; }, 30, 10));
}

TEST_F(TimerTest, TimeOfDayFollowsTheVirtualClock) {
    double before = ui::SecondsSinceMidnight();
    ui::Sleep(60000);
    double after = ui::SecondsSinceMidnight();
    // Across midnight the time of day starts again at 0.
    if (after > before) {
        EXPECT_NEAR(after - before, 60.0, 0.001);
    }
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(ui::Now() - desk->wallTime()).count(), 0);
}

}  // namespace
