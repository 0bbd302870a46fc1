/*
 * Checks that paletteForMasks turns palette colours into pixel values for four mask layouts,
 * scaling each channel to its mask's width and shifting it into place.
 */
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/sdl/TrueColourPalette.h"
#include "screen/Colour.h"

namespace dialclock {
namespace {

TEST(PaletteForMasks, EachChannelInItsBits)
{
    struct Case {
        const char* name;
        std::uint32_t red, green, blue;
        std::uint32_t lightRed, blue1;  // (255, 85, 85) and (0, 0, 170)
    };
    // In 5-6-5, blue 170 scales to 170 * 31 / 255 = 20.67 and must give 21, so truncating fails;
    // 85 gives 10.33, hence 10.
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
        // Full intensity in all three channels must set every mask bit.
        EXPECT_EQ(colours[15], c.red | c.green | c.blue) << c.name;
    }
}

}  // namespace
}  // namespace dialclock
