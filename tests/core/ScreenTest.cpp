/*
 * Checks how the screen records damage: runs, single pixels and a full reset are drawn on a blank
 * screen, and the changed span of a row or the bounds of the whole are compared with the expected
 * ones. Damage follows actual changes of colour, not calls, and builds up until it is cleared.
 */
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "support/LitPixels.h"

namespace dialclock {
namespace {

using testing::blankScreen;
using testing::litPixels;

TEST(SetRun, RecordsOnlyTheChangedColumnsOfTheVisiblePart)
{
    struct Case {
        int x;
        std::vector<ColourIndex> colours;
        int first, last;  // damaged columns of row 5; first > last: none
    };
    // In the first run only columns 12 and 14 change, but a row keeps one span, so 13 falls inside
    // it. The run at -3 loses its first three colours and reaches columns 0 and 1. An untouched
    // row reads 640 to -1.
    const std::vector<Case> cases = {
        {10, {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 12, 14},  // unchanged ends, and a word left as it was
        {-3, {1, 1, 1, 1, 1}, 0, 1},                         // off the left edge
        {636, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 638, 639},     // off the right edge
        {-20, {1, 1, 1}, 640, -1},                           // wholly off the surface
        {20, std::vector<ColourIndex>(24, Black), 640, -1},  // what is there already
        {100, std::vector<ColourIndex>(17, Blue), 100, 116}, // whole words then a tail
    };
    for (const Case& c : cases) {
        auto screen = blankScreen();
        screen->setRun(c.x, 5, c.colours);
        EXPECT_EQ(screen->damage().row(5).first, c.first) << "run at " << c.x;
        EXPECT_EQ(screen->damage().row(5).last, c.last) << "run at " << c.x;
        EXPECT_EQ(screen->damage().empty(), c.first > c.last) << "run at " << c.x;
        for (int x = 0; x < Screen::width; ++x) {
            const int i = x - c.x;
            const ColourIndex want = i >= 0 && i < int(c.colours.size()) ? c.colours[std::size_t(i)] : ColourIndex{Black};
            ASSERT_EQ(screen->pixel(x, 5), want) << "run at " << c.x << ", column " << x;
        }
    }
}

TEST(Damage, RecordsOnlyPixelsThatChangedUntilCleared)
{
    auto screen = blankScreen();
    EXPECT_TRUE(screen->damage().empty());
    screen->setPixel(5, 7, Black);  // already black: no change
    EXPECT_TRUE(screen->damage().empty());
    screen->setPixel(5, 7, Blue);
    screen->setPixel(20, 9, Blue);
    screen->setPixel(700, 9, Blue);  // off the surface
    // Columns 5 to 20 are 16 wide and rows 7 to 9 are 3 high. Row 8 lies within these bounds yet
    // has no damage of its own.
    EXPECT_EQ(screen->damage().bounds(), (Rect{5, 7, 16, 3}));
    EXPECT_TRUE(screen->damage().row(8).empty());
    EXPECT_EQ(screen->damage().row(9).first, 20);
    screen->clearDamage();
    EXPECT_TRUE(screen->damage().empty());
    // Clearing forgets the record of changes and leaves the pixels alone.
    EXPECT_EQ(screen->pixel(5, 7), Blue);
}

TEST(Damage, ResetMakesEverythingDamagedAndBlack)
{
    auto screen = blankScreen();
    fillBox(*screen, 0, 0, 10, 10, Yellow);
    // With the box's damage cleared, the full-screen damage below can only come from reset.
    screen->clearDamage();
    screen->reset();
    EXPECT_EQ(screen->damage().bounds(), (Rect{0, 0, 640, 480}));
    EXPECT_TRUE(litPixels(*screen).empty());
}

}  // namespace
}  // namespace dialclock
