#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "clock/Captions.h"
#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "support/ExpectedFrame.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/FrameCompare.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// A whole day and the midnight after it, with every reading of the clock taking an irregular
// few milliseconds. After every pass the screen must be exactly a fresh start-up picture with
// only that second's captions and hands on it: no pixel of an erased hand may survive.
TEST(SimulatedDay, EveryFrameIsCleanAndEverySecondIsDrawnOnce)
{
    MemoryPlatform fake;
    fake.clock.set(2024, 2, 28, clockTime(0, 0, 0, 0));
    startUp(fake.state);

    std::uint32_t random = 12345;
    std::vector<float> drawnSeconds;
    int dirtyFrames = 0;
    fake.display.onPresent = [&](const Screen& screen) {
        const LocalTime time = fake.clock.peek();
        drawnSeconds.push_back(readClock(time).roundedTime);
        const auto expected = testing::expectedFrame(time);
        if (!(*expected == screen) && dirtyFrames++ < 3)
            ADD_FAILURE() << testing::framesEqual(*expected, screen, "SimulatedDay").message() << " at " << readTimeText(time);
        random = random * 1103515245u + 12345u;
        fake.clock.stepPerRead = std::chrono::microseconds(random % 23'000);
        if (drawnSeconds.size() == 86'402) fake.display.pressKey("q");
    };
    runClock(fake.state);

    ASSERT_EQ(drawnSeconds.size(), 86'402u);
    EXPECT_EQ(dirtyFrames, 0);
    for (std::size_t i = 0; i <= 86'400; ++i) ASSERT_EQ(drawnSeconds[i], float(i)) << "pass " << i;
    EXPECT_EQ(drawnSeconds.back(), 1.0f) << "00:00:01 of the next day";
    EXPECT_EQ(formatDateCaption(fake.clock.peek()), "29.02.2024") << "a leap day follows";
}

}  // namespace
}  // namespace dialclock
