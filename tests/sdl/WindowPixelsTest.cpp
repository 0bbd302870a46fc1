// What the X window's own image needs besides the scaling: where the bars go, how the damage is
// cut into bands, and the colours' pixel values for a visual's channel masks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sdl/DamageBands.h"
#include "platform/sdl/ScaledPicture.h"
#include "platform/sdl/TrueColourPalette.h"
#include "screen/Colour.h"

namespace dialclock {
namespace {

// The top and bottom bars run the full width and the side bars only the picture's rows, so each
// corner belongs to one bar. In 1920 x 1080 the picture is 1280 x 960 at (320, 60): the lower bar
// starts at 60 + 960 = 1020, the right one at 320 + 1280 = 1600.
TEST(BarsAround, CoverTheWindowOutsideThePictureOnce)
{
    struct Case {
        int width, height;
        Rect shown;
        std::array<Rect, 4> bars;
    };
    const Case cases[] = {
        {1920, 1080, {320, 60, 1280, 960}, {{{0, 0, 1920, 60}, {0, 1020, 1920, 60}, {0, 60, 320, 960}, {1600, 60, 320, 960}}}},
        {1280, 1024, {0, 32, 1280, 960}, {{{0, 0, 1280, 32}, {0, 992, 1280, 32}, {0, 32, 0, 960}, {1280, 32, 0, 960}}}},
        {1366, 768, {363, 144, 640, 480}, {{{0, 0, 1366, 144}, {0, 624, 1366, 144}, {0, 144, 363, 480}, {1003, 144, 363, 480}}}},
        // Narrower and lower than the picture: it is cropped, and no bar is left.
        {600, 400, {0, 0, 600, 400}, {{{0, 0, 600, 0}, {0, 400, 600, 0}, {0, 0, 0, 400}, {600, 0, 0, 400}}}},
    };
    for (const Case& c : cases) {
        const Rect shown = shownArea(placePicture(c.width, c.height), c.width, c.height);
        EXPECT_EQ(shown, c.shown) << c.width << " x " << c.height;
        const std::array<Rect, 4> bars = barsAround(shown, c.width, c.height);
        // A bar without area may sit at any position, so two empty rectangles count as equal.
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_TRUE(bars[i] == c.bars[i] || (bars[i].empty() && c.bars[i].empty()))
                << c.width << " x " << c.height << ", bar " << i;
    }
    // With no picture area at all, the first bar alone has to cover the window.
    const std::array<Rect, 4> wholeWindow = barsAround({}, 800, 600);
    EXPECT_EQ(wholeWindow[0], (Rect{0, 0, 800, 600}));
}

TEST(DamageBands, OneRectangleForEachBandWithAChange)
{
    // Both first and last belong to the run, so 100 to 101 is 2 pixels wide.
    struct Change {
        int first, last, y;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        int bandRows;
        std::vector<Rect> expected;
    };
    // A band's rectangle reaches from its smallest first to its largest last: in the slant, rows
    // 10 to 13 span 100 to 105, a width of 6.
    const Case cases[] = {
        {"nothing", {}, 4, {}},
        {"one pixel", {{639, 639, 479}}, 4, {{639, 479, 1, 1}}},
        // Bands start at the first changed row: rows 10-13 and 14-17.
        {"a slant", {{100, 101, 10}, {102, 103, 11}, {104, 105, 13}, {106, 107, 14}, {108, 108, 17}}, 4,
         {{100, 10, 6, 4}, {106, 14, 3, 4}}},
        // Rows 0-3, 4-7 (clean: nothing) and 8-11, whose rectangle holds only its changed rows.
        {"far apart", {{5, 9, 0}, {300, 310, 9}, {20, 30, 10}}, 4, {{5, 0, 5, 1}, {20, 9, 291, 2}}},
        {"rows one by one", {{1, 2, 3}, {7, 7, 4}}, 1, {{1, 3, 2, 1}, {7, 4, 1, 1}}},
    };
    // Shared by the cases, so damageBands has to drop the bands of the case before.
    std::vector<Rect> bands;
    for (const Case& c : cases) {
        Damage damage;
        for (const Change& change : c.changes) damage.addRun(change.first, change.last, change.y);
        damageBands(damage, c.bandRows, bands);
        EXPECT_EQ(bands, c.expected) << c.name;
    }
}

TEST(PaletteForMasks, EachChannelInItsBits)
{
    struct Case {
        const char* name;
        std::uint32_t red, green, blue;
        std::uint32_t lightRed, blue1;  // (255, 85, 85) and (0, 0, 170)
    };
    // Each channel is scaled to its mask's largest value, rounded to the nearest and shifted into
    // place. In 5 bits, 170 * 31 / 255 = 20.67 gives 21 and 85 gives 10.33, so 10; in 6 bits 85
    // gives exactly 21, in 10 bits 341.
    const Case cases[] = {
        {"8-bit RGB", 0xFF0000, 0x00FF00, 0x0000FF, 0xFF5555, 0x0000AA},
        {"8-bit BGR", 0x0000FF, 0x00FF00, 0xFF0000, 0x5555FF, 0xAA0000},
        {"5-6-5", 0xF800, 0x07E0, 0x001F, (31u << 11) | (21u << 5) | 10u, 21u},
        {"10-bit", 0x3FF00000, 0x000FFC00, 0x000003FF, (1023u << 20) | (341u << 10) | 341u, 682u},
    };
    for (const Case& c : cases) {
        const MappedPalette colours = paletteForMasks(c.red, c.green, c.blue);
        EXPECT_EQ(colours[LightRed], c.lightRed) << c.name;
        EXPECT_EQ(colours[Blue], c.blue1) << c.name;
        EXPECT_EQ(colours[Black], 0u) << c.name;
        // Entry 15 is full in all three channels, so it sets every bit of the masks.
        EXPECT_EQ(colours[15], c.red | c.green | c.blue) << c.name;
    }
}

}  // namespace
}  // namespace dialclock
