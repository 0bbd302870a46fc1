/*
 * Checks that a font image shorter than the full 4,096 bytes keeps its own length, while glyph
 * rows past its end come from the default font.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "text/DefaultFont.h"
#include "text/FontImage.h"

namespace dialclock {
namespace {

TEST(FontImage, ShortImagesKeepTheirBytesAndBorrowTheRestFromTheDefault)
{
    const auto defaults = defaultFontImage();
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4095}}) {
        const FontImage font(std::vector<std::uint8_t>(size, 0xA5));
        EXPECT_EQ(font.bytes().size(), size);
        // Size 100 ends inside glyph 6: row 0 is byte 96 and its own, row 4 is byte 100 and
        // borrowed.
        for (int code : {0, 6, 7, 48, 255})
            for (int row : {0, 4, 15}) {
                const std::size_t at = std::size_t(code * 16 + row);
                EXPECT_EQ(font.glyphRow(std::uint8_t(code), row), at < size ? 0xA5 : defaults[at])
                    << "size " << size << " code " << code << " row " << row;
            }
    }
}

}  // namespace
}  // namespace dialclock
