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
        TerminalPlayer player(kind);
        TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, {});
        MemoryPlatform fake;
        Platform platform{display, display, fake.clock, fake.console, fake.fontFile};
        Clock state{platform, *fake.screen, {}, makeDialGeometry(), {}};
        startUp(state);
        ASSERT_EQ(display.mode(), TerminalDisplay::Mode::sixel);
        ASSERT_FALSE(display.pixels().reduced());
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
        EXPECT_EQ(testing::allocationsCounted(), 0) << "allocations in a minute of passes, xterm " << (kind == TerminalKind::sixel);
        display.restoreStartMode();
    }

    // The counter itself works: the encoder's first image of a width grows its buffers.
    testing::resetAllocationCount();
    testing::countAllocations(true);
    const std::string sixel = encodeSixel(IndexImage{4000, 6, std::vector<ColourIndex>(24000, Blue)});
    testing::countAllocations(false);
    EXPECT_GT(testing::allocationsCounted(), 0);
}

}  // namespace
}  // namespace dialclock
