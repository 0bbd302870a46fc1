// Counts every allocation the test's own thread makes while the terminal display draws half-block
// cells: operator new always, and malloc too where no sanitizer owns malloc. The played
// terminal's thread is not counted.
#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/TerminalDisplay.h"
#include "CountingAllocator.h"
#include "TerminalPlayer.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// The whole once-a-second path of a terminal without pixels, from the redraw pass to the write,
// the idle wait and the key poll: after the first picture and a minute, in which the captions
// and the date take every length they have, nothing is allocated. The minute hand moves within
// the counted minute.
TEST(CellsAllocationTest, TheDisplaysPassAllocatesNothingAfterTheFirstMinute)
{
    using testing::TerminalKind;
    using testing::TerminalPlayer;
    TerminalPlayer player(TerminalKind::plain, {200, 60, 8, 16});
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, {});
    MemoryPlatform fake;
    Platform platform{display, display, fake.clock, fake.console, fake.fontFile};
    Clock state{platform, *fake.screen, {}, makeDialGeometry(), {}};
    startUp(state);
    ASSERT_EQ(display.mode(), TerminalDisplay::Mode::cells);
    state.hands.previousSecond = -1;
    const auto second = [&] {
        testing::countAllocations(true);
        drawRedrawPass(state, readClock(fake.clock.now()));
        presentScreen(state);
        for (int turn = 0; turn < 2; ++turn) display.idle(std::chrono::milliseconds(5));
        EXPECT_EQ(display.pollKey(), "");
        testing::countAllocations(false);
        player.waitQuiet(std::chrono::milliseconds(10));
        fake.clock.advance(1s);
    };
    for (int warmUp = 0; warmUp < 60; ++warmUp) second();
    testing::resetAllocationCount();
    for (int counted = 0; counted < 60; ++counted) second();
    EXPECT_EQ(testing::allocationsCounted(), 0) << "allocations in a minute of passes";
    display.restoreStartMode();

    // The counter itself works: a fresh renderer allocates what it remembers of the cells.
    testing::resetAllocationCount();
    testing::countAllocations(true);
    { CellRenderer fresh({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false); }
    testing::countAllocations(false);
    EXPECT_GT(testing::allocationsCounted(), 0);
}

}  // namespace
}  // namespace dialclock
