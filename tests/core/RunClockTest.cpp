/*
 * Runs the whole clock on an in-memory platform whose time and keys are scripted, and checks when
 * passes happen and what they draw. Each test starts the clock, arranges a key to end it, calls
 * runClock and then examines the recorded passes. A pass is recorded as the screen is presented,
 * and a hook at that moment lets a test set the clock or press a key in the middle of a run. Times
 * are shown rounded to the nearest second, so a new second begins at .50.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clock/Captions.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "support/ExpectedFrame.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/FrameCompare.h"
#include "support/ReferenceHands.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// Start-up, then the running clock; every pass's frame and the time it was drawn at are kept.
class RunClockTest : public ::testing::Test {
protected:
    // The damage is kept by value because the screen's own record changes with later passes.
    struct Pass {
        LocalTime time;
        int idlesBefore;
        Damage damage;
    };

    void startAt(int year, int month, int day, std::chrono::nanoseconds timeOfDay)
    {
        fake.clock.set(year, month, day, timeOfDay);
        // The callback is installed after startUp, so anything presented during start-up is not
        // counted as a pass.
        startUp(fake.state);
        fake.display.onPresent = [this](const Screen& screen) {
            passes.push_back({fake.clock.peek(), fake.display.idles, screen.damage()});
            // The pass is stored before the hook runs, so the count starts at 1 and a clock set by
            // the hook does not alter the time recorded for this pass.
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
    // The key comes at 12:35:06.70. Seconds begin at 56.70 + 0.80 and then each second up to
    // 12:35:06.50, which makes ten passes after the first.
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
    // The time moves on while it is being read, so a pass need not start at exactly .50; only the
    // count and the succession of seconds are checked. Seconds begin 0.5, 1.5, 2.5, 3.5 and 4.5 s
    // in, before the key at 5.2 s: five passes and the first.
    fake.clock.stepPerRead = 7ms;  // each reading of the clock takes time, as on a real machine
    fake.display.pressKeyAfter(5200ms, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 6u);
    for (std::size_t i = 0; i < passes.size(); ++i)
        EXPECT_EQ(readClock(passes[i].time).roundedTime, readClock(passes[0].time).roundedTime + float(i)) << "pass " << i;
}

// The pixels of a hand's line that nothing else in a pass may change: away from the centre, where
// the hands meet, and outside the two caption boxes.
std::vector<testing::Pixel> ownPixelsOfHand(long double angle, long double length)
{
    std::vector<testing::Pixel> own;
    for (const auto& [x, y] : testing::handPixels(testing::singleHandEnd(angle, length))) {
        const bool nearCentre = std::abs(x - 320) < 12 && std::abs(y - 240) < 12;
        // The boxes are the captions' character cells of 8 by 16 pixels: eight for the time from x
        // 288, ten for the date from x 400.
        const bool inTimeCaption = x >= 288 && x <= 351 && y >= 160 && y <= 175;
        const bool inDateCaption = x >= 400 && x <= 479 && y >= 232 && y <= 247;
        if (!nearCentre && !inTimeCaption && !inDateCaption) own.push_back({x, y});
    }
    return own;
}

// A row's damage is a single span, so a pixel lying between two changed ones counts as damaged
// even if it was not touched. An empty row has first above last and matches no pixel.
bool damaged(const Damage& damage, const testing::Pixel& pixel)
{
    const Damage::Span& span = damage.row(pixel.second);
    return pixel.first >= span.first && pixel.first <= span.last;
}

TEST_F(RunClockTest, MinuteAndHourHandsAreErasedOnlyWhenTheyMove)
{
    // 12:34:57 to 12:35:01. The minute hand points down to the left (119.5, then 120 degrees), the
    // hour hand up to the right (287, then 287.5) and the second hand up to the left, so in the
    // rows a pass changes no two hands overlap: a hand's pixels fall in the pass's damage only when
    // that hand itself was erased.
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    fake.display.recordFrames = true;
    // The key comes at 12:35:01.20, after the seconds that begin at 57.50, 58.50, 59.50 and 00.50:
    // with the first pass, five.
    fake.display.pressKeyAfter(4500ms, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 5u);
    struct Hand {
        const char* name;
        long double length;
        std::vector<long double> anglePerPass;
    };
    // Both hands move in pass 3, at 12:35:00: the minute hand to 35 * 6 - 90 = 120 degrees, the
    // hour hand to 12 * 30 + 35 / 2 - 90 = 287.5.
    const std::vector<Hand> hands = {{"minute", 187, {119.5L, 119.5L, 119.5L, 120, 120}},
                                     {"hour", 160, {287, 287, 287, 287.5L, 287.5L}}};
    for (const Hand& hand : hands)
        for (std::size_t i = 1; i < passes.size(); ++i) {
            const bool moved = hand.anglePerPass[i] != hand.anglePerPass[i - 1];
            const auto drawnBefore = ownPixelsOfHand(hand.anglePerPass[i - 1], hand.length);
            const auto drawnNow = ownPixelsOfHand(hand.anglePerPass[i], hand.length);
            // Guards the counts below, which would prove nothing if nearly all of the hand had
            // been filtered out.
            ASSERT_GT(drawnBefore.size(), 100u);
            std::size_t erased = 0, left = 0;
            for (const auto& pixel : drawnBefore) {
                erased += damaged(passes[i].damage, pixel);
                // Half a degree apart, the old and new lines share pixels near the centre; those
                // are rightly lit again, so only the others must have gone back to the blue
                // ground.
                const bool stillOnTheHand = std::find(drawnNow.begin(), drawnNow.end(), pixel) != drawnNow.end();
                if (!stillOnTheHand) left += fake.display.frames[i]->pixel(pixel.first, pixel.second) != Blue;
            }
            if (moved) {
                EXPECT_EQ(erased, drawnBefore.size()) << hand.name << " hand moved in pass " << i << " but was not erased";
                EXPECT_EQ(left, 0u) << hand.name << " hand left pixels behind in pass " << i;
            } else {
                EXPECT_EQ(erased, 0u) << hand.name << " hand was erased in pass " << i << " without moving";
            }
        }
}

TEST_F(RunClockTest, KeyWhileWaitingEndsWithoutAnotherPass)
{
    startAt(2024, 1, 9, clockTime(12, 34, 56, 70));
    // The length is given because a string built from the bare literal would stop at the leading
    // zero byte and be empty.
    fake.display.pressKeyAfter(1200ms, std::string("\0H", 2));  // a key that has no character
    runClock(fake.state);
    EXPECT_EQ(passes.size(), 2u);
    // The next second would have begun 1800 ms in, so the wait was cut short by the key.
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
    // The key must be consumed, not just noticed, or it would still be waiting here.
    EXPECT_EQ(fake.display.pollKey(), "") << "the key that ended the clock was taken";
}

TEST_F(RunClockTest, MidnightShows24ThenTheNewDay)
{
    startAt(2024, 1, 9, clockTime(23, 59, 58, 70));
    fake.display.recordFrames = true;
    fake.display.pressKeyAfter(2500ms, "q");
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 3u);
    // 23:59:58.70 rounds to :59. From 23:59:59.50 the time rounds to 24:00:00 while the date is
    // still the 9th, and the next pass comes at 00:00:00.50, already on the 10th.
    const std::vector<std::string> times = {"23:59:59", "24:00:00", "00:00:01"};
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(readTimeText(passes[i].time), times[i]);
        EXPECT_TRUE(testing::framesEqual(*testing::expectedFrame(passes[i].time), *fake.display.frames[i],
                                         "Midnight" + std::to_string(i)));
    }
    EXPECT_EQ(formatDateCaption(passes[1].time), "09.01.2024");
    // 24 * 30 - 90: one turn beyond -90, the straight-up position.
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
        // 31.60 rounds to 32, which differs from the :31 just shown, so the pass follows at once.
        // With a time that rounded to :31 it would wait, as the next test shows.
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
        // 10.20 rounds to the 10 already on show, so although the minute has changed nothing is
        // drawn until 10:20:10.50, which reads as :11.
        if (count == 1) fake.clock.set(2024, 1, 9, clockTime(10, 20, 10, 20));  // same seconds value
        if (count == 2) fake.display.pressKey("q");
    };
    fake.display.recordFrames = true;
    runClock(fake.state);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(readTimeText(passes[1].time), "10:20:11");
    EXPECT_TRUE(testing::framesEqual(*testing::expectedFrame(passes[1].time), *fake.display.frames[1], "SameSecond"));
}

// The date caption's text as the screen's text record holds it: row 232's band, from column 50 up
// to the hour mark at three o'clock (x 509), which starts in column 63.
std::string dateCaptionShown(const Screen& screen)
{
    std::string shown;
    // Columns are 8 pixels wide: column 50 starts at x 400 and column 63 covers x 504 to 511. The
    // bar marks a cell holding no text, which keeps it apart from a cell holding a space.
    for (int column = 50; column < 64; ++column) {
        const TextLayer::Cell& cell = screen.text().at(column, TextLayer::rowOf(232));
        shown += cell.holdsText() ? static_cast<char>(cell.code) : '|';
    }
    return shown;
}

TEST_F(RunClockTest, YearsOfMoreDigitsShowThemAllAndLeaveNothingBehindWhenShorterAgain)
{
    startAt(9999, 12, 31, clockTime(23, 59, 59, 0));
    std::vector<std::string> shown;
    onPass = [this, &shown](std::size_t count, const Screen& screen) {
        shown.push_back(dateCaptionShown(screen));
        if (count == 4) fake.clock.set(9999, 12, 31, clockTime(12, 0, 0, 0));  // set back
        // Pass 4 already shows second 0, so this noon is drawn only from its .50 on, as second 1.
        if (count == 5) fake.clock.set(32767, 1, 2, clockTime(12, 0, 0, 0));   // as far as the calendar here goes
        if (count == 6) fake.display.pressKey("q");
    };
    runClock(fake.state);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "31.12.9999||||") << "ten cells, as always";
    EXPECT_EQ(shown[2], "01.01.10000|||") << "the fifth digit of the year 10000";
    EXPECT_EQ(shown[4], "31.12.9999 |||") << "the cell the longer year covered is blanked";
    EXPECT_EQ(shown[5], "02.01.32767|||");
}

}  // namespace
}  // namespace dialclock
