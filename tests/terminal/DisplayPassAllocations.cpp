#include "DisplayPassAllocations.h"

#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"

namespace dialclock::testing {

DisplayPassAllocations countDisplayPassAllocations(TerminalKind kind, PlayedSize size)
{
    using namespace std::chrono_literals;
    TerminalPlayer player(kind, size);
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, {});
    MemoryPlatform fake;
    Platform platform{display, display, fake.clock, fake.console, fake.fontFile};
    ClockState state{platform, *fake.screen, {}, makeDialGeometry(), {}};
    startUp(state);
    DisplayPassAllocations result{display.mode(), display.pixels().reduced(), -1};
    state.hands.previousSecond = -1;
    const auto second = [&] {
        countAllocations(true);
        drawRedrawPass(state, readClock(fake.clock.now()));
        presentScreen(state);
        for (int turn = 0; turn < 2; ++turn) display.idle(5ms);
        EXPECT_EQ(display.pollKey(), "");
        countAllocations(false);
        player.waitQuiet(10ms);
        fake.clock.advance(1s);
    };
    // The first minute's frames all go, the whole picture among them: on a loaded machine the
    // terminal can hold a frame up, and the passes meanwhile go as one frame, which would put the
    // first whole picture of the finished dial, and the room it takes, into the counted minute.
    const auto allTaken = [&] {
        for (int turn = 0; turn < 1000 && display.outputPending(); ++turn) display.idle(5ms);
    };
    for (int warmUp = 0; warmUp < 60; ++warmUp) {
        allTaken();
        second();
    }
    resetAllocationCount();
    for (int counted = 0; counted < 60; ++counted) second();
    result.allocations = allocationsCounted();
    display.restoreStartMode();
    return result;
}

}  // namespace dialclock::testing
