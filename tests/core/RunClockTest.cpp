#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clock/Captions.h"
#include "clock/HandEnd.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "support/ExpectedFrame.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/FrameCompare.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// Start-up, then the running clock; every pass's frame and the time it was drawn at are kept.
class RunClockTest : public ::testing::Test {
protected:
    struct Pass {
        LocalTime time;
        int idlesBefore;
        Rect damage;
    };

    void startAt(int year, int month, int day, std::chrono::nanoseconds timeOfDay)
    {
        fake.clock.set(year, month, day, timeOfDay);
        startUp(fake.state);
        fake.display.onPresent = [this](const Screen& screen) {
            passes.push_back({fake.clock.peek(), fake.display.idles, screen.damage().bounds()});
            if (onPass) onPass(passes.size(), screen);
        };
    }

    MemoryPlatform fake;
    std::vector<Pass> passes;
    std::function<void(std::size_t, const Screen&)> onPass;
};

TEST_F(RunClockTest, FirstPassAtOnceThenOneAtEachNewSecond)
{
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    fake.display.pressKeyAfter(10s, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 11u);
    EXPECT_EQ(passes[0].idlesBefore, 0) << "the first pass does not wait for the second to change";
    EXPECT_EQ(readClock(passes[0].time).seconds, 57);
    for (std::size_t i = 1; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].time.nanosecond, 500'000'000) << "pass " << i << " starts as its second begins";
        EXPECT_EQ(readClock(passes[i].time).roundedTime, readClock(passes[i - 1].time).roundedTime + 1) << "pass " << i;
    }
}

TEST_F(RunClockTest, BusyTurnsStillDrawOnePassPerSecond)
{
    startAt(2024, 1, 9, clockTime(8, 0, 0, 0));
    fake.clock.stepPerRead = 7ms;  // each reading of the clock takes time, as on a real machine
    fake.display.pressKeyAfter(5200ms, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 6u);
    for (std::size_t i = 0; i < passes.size(); ++i)
        EXPECT_EQ(readClock(passes[i].time).roundedTime, readClock(passes[0].time).roundedTime + float(i)) << "pass " << i;
}

TEST_F(RunClockTest, MinuteAndHourHandsAreErasedOnlyWhenTheyMove)
{
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    fake.display.pressKeyAfter(5s, "q");
    runClock(fake.state);
    ASSERT_GE(passes.size(), 5u);
    const DialGeometry dial = makeDialGeometry();
    const PointF minuteEnd = handEnd(119.5f, dial.longHandLength, dial);  // (228, 403) at 12:34:5x
    auto covers = [](const Rect& r, PointF p) {
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    };
    // seconds 57, 58, 59: the minute hand stays; at 12:35:00 it moves from 119.5 to 120 degrees.
    for (std::size_t i = 1; i < 3; ++i) EXPECT_FALSE(covers(passes[i].damage, minuteEnd)) << "pass " << i;
    ASSERT_EQ(readClock(passes[3].time).seconds, 0);
    EXPECT_TRUE(covers(passes[3].damage, minuteEnd)) << "the minute hand moved at second 0";
}

TEST_F(RunClockTest, KeyWhileWaitingEndsWithoutAnotherPass)
{
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    fake.display.pressKeyAfter(1200ms, std::string("\0H", 2));  // a key that has no character
    runClock(fake.state);
    EXPECT_EQ(passes.size(), 2u);
    EXPECT_EQ(fake.clock.elapsed(), 1200ms) << "the key is seen as it comes";
}

TEST_F(RunClockTest, KeyDuringAPassIsSeenRightAfterIt)
{
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    onPass = [this](std::size_t count, const Screen&) {
        if (count == 2) fake.display.pressKey("x");
    };
    runClock(fake.state);
    EXPECT_EQ(passes.size(), 2u);
    EXPECT_EQ(fake.display.pollKey(), "") << "the key that ended the clock was taken";
}

TEST_F(RunClockTest, MidnightShows24ThenTheNewDay)
{
    startAt(2024, 1, 9, clockTime(23, 59, 58, 70));
    fake.display.recordFrames = true;
    fake.display.pressKeyAfter(2500ms, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 3u);
    const std::vector<std::string> times = {"23:59:59", "24:00:00", "00:00:01"};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(readTimeText(passes[i].time), times[i]);
        EXPECT_TRUE(testing::framesEqual(*testing::expectedFrame(passes[i].time), *fake.display.frames[i],
                                         "Midnight" + std::to_string(i)));
    }
    EXPECT_EQ(formatDateCaption(passes[1].time), "09.01.2024");
    EXPECT_EQ(readClock(passes[1].time).hourAngle, 630);
    EXPECT_EQ(formatDateCaption(passes[2].time), "10.01.2024");
    EXPECT_EQ(passes[2].time.nanosecond, 500'000'000) << "no pass from 00:00:00.00 to 00:00:00.49";
}

TEST_F(RunClockTest, ClockSetForwardOrBackIsShownByTheNextPassWithNoHandLeftBehind)
{
    startAt(2024, 1, 9, clockTime(10, 10, 10, 0));
    fake.display.recordFrames = true;
    onPass = [this](std::size_t count, const Screen&) {
        if (count == 2) fake.clock.set(2024, 1, 9, clockTime(9, 10, 30, 20));    // back an hour and more
        if (count == 4) fake.clock.set(2024, 1, 10, clockTime(21, 47, 31, 60));  // forward a day and a half
        if (count == 6) fake.display.pressKey("q");
    };
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 6u);
    for (std::size_t i = 0; i < passes.size(); ++i)
        EXPECT_TRUE(testing::framesEqual(*testing::expectedFrame(passes[i].time), *fake.display.frames[i],
                                         "ClockSet" + std::to_string(i)))
            << "pass " << i << " at " << readTimeText(passes[i].time);
    EXPECT_EQ(readTimeText(passes[2].time), "09:10:30");
    EXPECT_EQ(readTimeText(passes[4].time), "21:47:32");
}

TEST_F(RunClockTest, ClockSetToTheSameSecondDrawsNothingUntilItChanges)
{
    startAt(2024, 1, 9, clockTime(10, 10, 10, 0));
    onPass = [this](std::size_t count, const Screen&) {
        if (count == 1) fake.clock.set(2024, 1, 9, clockTime(10, 20, 10, 20));  // same seconds value
        if (count == 2) fake.display.pressKey("q");
    };
    fake.display.recordFrames = true;
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(readTimeText(passes[1].time), "10:20:11");
    EXPECT_TRUE(testing::framesEqual(*testing::expectedFrame(passes[1].time), *fake.display.frames[1], "SameSecond"));
}

}  // namespace
}  // namespace dialclock
