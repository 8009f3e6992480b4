// The clocks: Qt timers on real time, and the manual clock that the tools' tests move.
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "clock.h"
#include "manual_clock.h"

namespace desktop {
namespace {

using test::ManualClock;

TEST(SystemClock, TimerFiresOnTheEventLoopUntilDisabled) {
    SystemClock clock;
    std::unique_ptr<Timer> timer = clock.createTimer(Milliseconds(5));
    int ticks = 0;
    timer->setOnTimer([&] { ++ticks; });
    EXPECT_FALSE(timer->isEnabled());
    EXPECT_EQ(timer->interval(), Milliseconds(5));

    timer->setEnabled(true);
    // The wait ends as soon as two ticks have come, so the 5 s matter only on a stalled machine.
    // The 30 ms after disabling span six intervals, long enough for a timer still running to show
    // itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    timer->setEnabled(false);
    const int stopped = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
}

// Each handler records clock.now(), so the clock has to stand at a timer's due time while it
// fires, not at the end of the advance. At 1000 ms both are due and fast, created and enabled
// first, goes first. 1999 stops 1 ms short of the next shared tick.
TEST(ManualClock, TimersFireInTheOrderTheyFallDue) {
    ManualClock clock;
    std::vector<std::string> fired;
    auto fast = clock.createTimer(Milliseconds(500));
    auto slow = clock.createTimer(Milliseconds(1000));
    fast->setOnTimer([&] { fired.push_back("fast@" + std::to_string(clock.now().count())); });
    slow->setOnTimer([&] { fired.push_back("slow@" + std::to_string(clock.now().count())); });
    fast->setEnabled(true);
    slow->setEnabled(true);

    clock.advance(Milliseconds(1999));
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@500", "fast@1000", "slow@1000", "fast@1500"}));
    EXPECT_EQ(clock.now(), Milliseconds(1999));
}

TEST(ManualClock, SleepBlocksTimersAndALateTimerFiresOnce) {
    ManualClock clock;
    int ticks = 0;
    auto timer = clock.createTimer(Milliseconds(100));
    timer->setOnTimer([&] { ++ticks; });
    timer->setEnabled(true);

    // Three intervals pass during the sleep, yet advance(0) delivers a single tick. The next one
    // is due at 350 + 100 = 450 ms, which the 99 and 1 ms steps pin down.
    clock.sleep(Milliseconds(350));
    EXPECT_EQ(ticks, 0);
    clock.advance(Milliseconds(0));
    EXPECT_EQ(ticks, 1);
    // The interval starts again from the late tick.
    clock.advance(Milliseconds(99));
    EXPECT_EQ(ticks, 1);
    clock.advance(Milliseconds(1));
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.takeSleeps(), std::vector<Milliseconds>{Milliseconds(350)});
    // Taking the sleeps also empties the record, so a later check sees new ones only.
    EXPECT_TRUE(clock.takeSleeps().empty());
}

TEST(ManualClock, EnablingARunningTimerKeepsItsPhaseAndAHandlerMayStopIt) {
    ManualClock clock;
    int ticks = 0;
    auto timer = clock.createTimer(Milliseconds(100));
    timer->setOnTimer([&] {
        ++ticks;
        timer->setEnabled(false);
    });
    timer->setEnabled(true);
    clock.advance(Milliseconds(60));
    // If enabling again restarted the interval, the tick would fall at 160 ms and none would have
    // come by 60 + 40 = 100 ms.
    timer->setEnabled(true);
    clock.advance(Milliseconds(40));
    EXPECT_EQ(ticks, 1);
    clock.advance(Milliseconds(1000));
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer->isEnabled());
}

}  // namespace
}  // namespace desktop
