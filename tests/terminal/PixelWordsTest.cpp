#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "screen/PixelWords.h"

namespace dialclock {
namespace {

// Each byte's mask depends on that byte alone, whatever its neighbours hold: bytes next to 0x80,
// 0x7F and 0xFF are where a carry from one byte into the next would show. The first pixel two
// words differ in is the first in memory's order.
TEST(PixelWordsTest, ByteMasksFollowEachPixelAlone)
{
    const std::vector<std::array<ColourIndex, 8>> rows = {
        {0, 0, 0, 0, 0, 0, 0, 0},       {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, {0x80, 0x7F, 0x01, 0xFF, 0xFE, 0, 0x81, 0x7F},
        {1, 2, 3, 4, 5, 6, 7, 15},      {0x7F, 0x80, 0x7F, 0x80, 0, 0, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& a : rows)
        for (const auto& b : rows) {
            const auto differing = std::bit_cast<std::array<ColourIndex, 8>>(differingBytes(eightPixels(a.data()), eightPixels(b.data())));
            const auto nonZero = std::bit_cast<std::array<ColourIndex, 8>>(nonZeroBytes(eightPixels(a.data())));
            for (std::size_t i = 0; i < 8; ++i) {
                EXPECT_EQ(differing[i], a[i] != b[i] ? 0xFF : 0) << int(a[i]) << " against " << int(b[i]) << " at " << i;
                EXPECT_EQ(nonZero[i], a[i] != 0 ? 0x80 : 0) << int(a[i]) << " at " << i;
            }
            const std::uint64_t topBits = nonZeroBytes(eightPixels(a.data()));
            if (topBits != 0) {
                const auto first = static_cast<std::size_t>(std::find_if(a.begin(), a.end(), [](ColourIndex p) { return p != 0; }) - a.begin());
                const int lowest = pixelOfLowestByte(topBits);
                EXPECT_TRUE(std::endian::native == std::endian::little ? std::size_t(lowest) == first : a[static_cast<std::size_t>(lowest)] != 0);
            }
            if (a != b) {
                const auto firstDiffering = static_cast<int>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
                EXPECT_EQ(firstDifferingPixel(eightPixels(a.data()), eightPixels(b.data())), firstDiffering);
            }
        }
}

}  // namespace
}  // namespace dialclock
