// Counts every allocation the test's own thread makes on a sixel terminal's once-a-second path;
// the played terminal's thread is not counted.
#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/SixelEncoder.h"
#include "platform/terminal/TerminalDisplay.h"
#include "CountingAllocator.h"
#include "DisplayPassAllocations.h"
#include "TerminalPlayer.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;
using testing::TerminalKind;
using testing::TerminalPlayer;

// From the redraw pass to the write, the idle wait and the key poll, on xterm (patches of the
// changed pixels only) and on a terminal that may not keep pixels under a sixel image (patches of
// every pixel): after a minute, the patches reuse what the first ones grew.
TEST(SixelAllocationTest, TheDisplaysPassAllocatesNothingAfterTheFirstMinute)
{
    for (const TerminalKind kind : {TerminalKind::sixel, TerminalKind::sixelUnnamed}) {
        const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(kind);
        ASSERT_EQ(pass.mode, TerminalDisplay::Mode::sixel);
        ASSERT_FALSE(pass.reduced);
        EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes, xterm " << (kind == TerminalKind::sixel);
    }

    // The counter itself works: the encoder's first image of a width grows its buffers.
    testing::resetAllocationCount();
    testing::countAllocations(true);
    const std::string sixel = encodeSixel(IndexImage{4000, 6, std::vector<ColourIndex>(24000, Blue)});
    testing::countAllocations(false);
    EXPECT_GT(testing::allocationsCounted(), 0);
}

// The same on a terminal of 80 x 24 cells of 8 x 16 pixels, too small for the whole screen: the
// patches come from the reduced picture and the captions are characters over it, written again
// after every patch.
TEST(SixelAllocationTest, TheDisplaysPassOverAReducedPictureAllocatesNothingAfterTheFirstMinute)
{
    const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(TerminalKind::sixel, {80, 24, 8, 16});
    ASSERT_EQ(pass.mode, TerminalDisplay::Mode::sixel);
    ASSERT_TRUE(pass.reduced);
    EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes";
}

}  // namespace
}  // namespace dialclock
