// Counts every allocation the test's own thread makes while the terminal display draws block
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
#include "DisplayPassAllocations.h"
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
    // Quadrants where the terminal is unknown, sextants in VTE.
    for (const testing::TerminalKind kind : {testing::TerminalKind::plain, testing::TerminalKind::vte}) {
        const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(kind, {200, 60, 8, 16});
        ASSERT_EQ(pass.mode, TerminalDisplay::Mode::cells);
        EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes, terminal " << static_cast<int>(kind);
    }

    // The counter itself works: a fresh renderer allocates what it remembers of the cells.
    testing::resetAllocationCount();
    testing::countAllocations(true);
    { CellRenderer fresh({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false); }
    testing::countAllocations(false);
    EXPECT_GT(testing::allocationsCounted(), 0);
}

}  // namespace
}  // namespace dialclock
