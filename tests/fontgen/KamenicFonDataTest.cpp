/*
 * Checks the committed bytes of data/kamenic.fon themselves: each test loads the file afresh and
 * settles its size of 256 x 16 = 4096 bytes before relying on single glyph cells.
 */
#include "GlyphPicture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace dialclock::fontgen {
namespace {

std::vector<std::uint8_t> committedFont()
{
    // A file that cannot be opened yields an empty vector, so the size checks report it.
    std::ifstream file(DIALCLOCK_SOURCE_DIR "/data/kamenic.fon", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(KamenicFonData, IsExactly256GlyphsOf16Bytes)
{
    EXPECT_EQ(committedFont().size(), 4096u);
}

TEST(KamenicFonData, HasBlankAndInkedGlyphsWhereTheClockNeedsThem)
{
    const auto font = committedFont();
    // Fatal, because in a short file the cells looked up below would lack their bytes.
    ASSERT_EQ(font.size(), 4096u);
    for (const int code : {0x00, 0x20, 0xFF}) EXPECT_TRUE(isBlankCell(font, code)) << "code " << code;

    std::vector<int> inked = {':', '.'};
    for (int digit = '0'; digit <= '9'; ++digit) inked.push_back(digit);
    // Č, ü, é, ž, Š, á, í, ř, ů and a box-drawing piece from the upper half
    for (const int code : {0x80, 0x81, 0x82, 0x91, 0x9B, 0xA0, 0xA1, 0xA9, 0x96, 0xC9}) inked.push_back(code);
    for (const int code : inked) EXPECT_FALSE(isBlankCell(font, code)) << "code " << code;
}

TEST(KamenicFonData, DigitsDiffer)
{
    const auto font = committedFont();
    ASSERT_EQ(font.size(), 4096u);
    // b starts at a + 1, so each of the 45 pairs is compared once.
    for (int a = '0'; a <= '9'; ++a)
        for (int b = a + 1; b <= '9'; ++b) EXPECT_NE(cellPicture(font, a), cellPicture(font, b)) << char(a) << " " << char(b);
}

}  // namespace
}  // namespace dialclock::fontgen
