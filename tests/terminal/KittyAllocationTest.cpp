// Counts every allocation the test's own thread makes while the kitty encoder and the terminal
// display work: operator new always, and malloc too (zlib's own state) where no sanitizer owns
// malloc. The played terminal's thread is not counted.
#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/TerminalDisplay.h"
#include "CountingAllocator.h"
#include "DisplayPassAllocations.h"
#include "TerminalPlayer.h"

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// The clock's own passes, a minute to warm up and then three more, each second's changes sent
// as frame edits and as patches the way a terminal display sends them. After the whole picture
// and the first minute, the encoder reuses what it has: no allocation at all.
TEST(KittyAllocationTest, NothingIsAllocatedOnceThePicturesHaveBeenSentForAMinute)
{
    MemoryPlatform fake;
    startUp(fake.state);
    fake.state.hands.previousSecond = -1;
    KittyEncoder encoder;
    std::string out;
    std::vector<Rect> areas;
    const auto pass = [&] {
        drawRedrawPass(fake.state, readClock(fake.clock.now()));
        cheapestDamageRectangles(fake.screen->damage(), 4, 4096, areas);
        out.clear();
        testing::countAllocations(true);
        for (const Rect& area : areas) {
            encoder.edit(out, *fake.screen, area, 1, 1);
            encoder.placeEnlarged(out, *fake.screen, {area.x / 8 * 8, area.y / 16 * 16, area.width + 16, area.height + 32}, 1, 3, -999);
        }
        testing::countAllocations(false);
        fake.screen->clearDamage();
        fake.clock.advance(1s);
    };
    testing::countAllocations(true);
    encoder.transmit(out, *fake.screen, 1, 1, -1000);
    testing::countAllocations(false);
    for (int second = 0; second < 60; ++second) pass();
    testing::resetAllocationCount();
    for (int second = 0; second < 180; ++second) pass();
    EXPECT_EQ(testing::allocationsCounted(), 0) << "allocations in three minutes of passes";

    // The counter itself works: a fresh encoder allocates its zlib state and buffers.
    testing::resetAllocationCount();
    testing::countAllocations(true);
    {
        KittyEncoder fresh;
        out.clear();
        fresh.edit(out, *fake.screen, {0, 0, 64, 64}, 1, 1);
    }
    testing::countAllocations(false);
    EXPECT_GT(testing::allocationsCounted(), 0);
}

// The whole once-a-second path of a kitty terminal and of one without frame editing, from the
// redraw pass to the write, the idle wait and the key poll; the patches' picture is sent anew
// within the counted minute.
TEST(KittyAllocationTest, TheDisplaysPassAllocatesNothingAfterTheFirstMinute)
{
    for (const testing::TerminalKind kind : {testing::TerminalKind::kitty, testing::TerminalKind::konsole}) {
        const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(kind);
        ASSERT_EQ(pass.mode, TerminalDisplay::Mode::kitty);
        EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes, Konsole " << (kind == testing::TerminalKind::konsole);
    }
}

// The same enlarged three times on cells of 9 x 18 pixels: the terminal enlarges the picture, sent
// padded to whole cells of whole pixels, and Konsole's patches are widened to such cells.
TEST(KittyAllocationTest, TheDisplaysPassOverAnEnlargedPictureAllocatesNothingAfterTheFirstMinute)
{
    for (const testing::TerminalKind kind : {testing::TerminalKind::kitty, testing::TerminalKind::konsole}) {
        const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(kind, {215, 83, 9, 18});
        ASSERT_EQ(pass.mode, TerminalDisplay::Mode::kitty);
        ASSERT_FALSE(pass.reduced);
        EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes, Konsole " << (kind == testing::TerminalKind::konsole);
    }
}

// The same on a terminal of 80 x 24 cells of 8 x 16 pixels, too small for the whole screen: the
// picture is reduced, edited in place or patched, and the captions are characters over it,
// placed again every second (on kitty backed by an image of their own).
TEST(KittyAllocationTest, TheDisplaysPassOverAReducedPictureAllocatesNothingAfterTheFirstMinute)
{
    for (const testing::TerminalKind kind : {testing::TerminalKind::kitty, testing::TerminalKind::konsole}) {
        const testing::DisplayPassAllocations pass = testing::countDisplayPassAllocations(kind, {80, 24, 8, 16});
        ASSERT_EQ(pass.mode, TerminalDisplay::Mode::kitty);
        ASSERT_TRUE(pass.reduced);
        EXPECT_EQ(pass.allocations, 0) << "allocations in a minute of passes, Konsole " << (kind == testing::TerminalKind::konsole);
    }
}

}  // namespace
}  // namespace dialclock
