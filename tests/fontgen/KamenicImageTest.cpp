/*
 * Drives buildKamenicImage with fonts made in memory: makePcf encodes a few fixture glyphs,
 * PcfFont parses those bytes, and a code page table says which code point each byte shows. The
 * image is read back with cellPicture as rows of '#' and '.', so expected cells are written as
 * pictures. Refusals are checked by the text of the FontGenError.
 */
#include "PcfFixture.h"
#include "GlyphPicture.h"

#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/KamenicImage.h"

#include <gtest/gtest.h>

namespace dialclock::fontgen {
namespace {

// The empty strings and the six rows left out count as blank both in cellGlyph and in
// paddedToCell, so this one list serves as input and as expectation.
const std::vector<std::string> letterRows = {"", "", "...##...", "..#..#..", ".#....#.", "#......#",
                                             "########", "#......#", "#......#", "#......#"};

// One code point for every byte lets a font with a single glyph fill a whole image; a test then
// overwrites the entry it is about.
CodePageTable everyByteAs(char32_t codePoint)
{
    CodePageTable table;
    table.fill(codePoint);
    return table;
}

// Rows as given, each padded to 8 pixels and the cell to 16 rows with blanks.
std::vector<std::string> paddedToCell(std::vector<std::string> rows)
{
    rows.resize(16);
    // Runs after the resize to 16, so the rows just added as empty strings also become eight dots.
    for (auto& row : rows) row.resize(8, '.');
    return rows;
}

TEST(KamenicImage, DrawsEachByteWithItsCodePointsGlyph)
{
    const PcfFont font(makePcf({cellGlyph(U'A', letterRows), cellGlyph(U'\u010C', {"#", "##", "###"})}, PcfLayout{}));
    CodePageTable codePage = everyByteAs(U'A');
    codePage[0x80] = U'\u010C';

    const KamenicImage image = buildKamenicImage(font, codePage);
    // The list takes in the neighbours of the blanked 0x00 and 0xFF, and 0x7F just below the
    // changed 0x80, so a table read one entry off shows up.
    for (const int code : {0x01, 0x41, 0x7F, 0xC8, 0xFE}) EXPECT_EQ(cellPicture(image, code), paddedToCell(letterRows)) << code;
    EXPECT_EQ(cellPicture(image, 0x80), paddedToCell({"#.......", "##......", "###....."}));
}

TEST(KamenicImage, LeavesNulSpaceAndNoBreakSpaceBlankWhateverTheFontHas)
{
    // The only glyph has ink, so a blank cell below must come from buildKamenicImage and not from
    // the font.
    const PcfFont font(makePcf({cellGlyph(U'A', letterRows)}, PcfLayout{}));
    const KamenicImage image = buildKamenicImage(font, everyByteAs(U'A'));
    for (const int code : {0x00, 0x20, 0xFF}) EXPECT_TRUE(isBlankCell(image, code)) << code;
    EXPECT_FALSE(isBlankCell(image, 0x21));
}

// The baseline sits fontAscent rows down the cell; a glyph box lands relative to it.
TEST(KamenicImage, PlacesGlyphsByTheFontsAscent)
{
    struct Case {
        const char* name;
        int fontAscent;
        FixtureGlyph glyph;
        std::vector<std::string> cell;
    };
    const std::string blank = "........";
    // A glyph's top row is fontAscent - ascent and its left column is leftBearing. The full stop
    // with ascent 2 starts at row 12 - 2 = 10, or at row 11 when the font ascent is 13. The comma
    // with ascent 1 starts at row 11 and its descent of 2 takes it to row 13. A descent of -11
    // with ascent 12 leaves a box one row high at row 0.
    const std::vector<Case> cases = {
        {"full stop on the baseline", 12, {U'x', GlyphMetrics{3, 5, 8, 2, 0}, {"##", "#."}},
         {blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, "...##...", "...#...."}},
        {"same glyph, font ascent 13", 13, {U'x', GlyphMetrics{3, 5, 8, 2, 0}, {"##", "#."}},
         {blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, "...##...", "...#...."}},
        {"comma below the baseline", 12, {U'x', GlyphMetrics{0, 2, 8, 1, 2}, {"##", ".#", "#."}},
         {blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, "##......", ".#......", "#......."}},
        {"whole cell", 12, {U'x', GlyphMetrics{0, 8, 8, 12, 4}, {"#......#", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ".#....#."}},
         {"#......#", blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, ".#....#."}},
        {"right edge, top row", 12, {U'x', GlyphMetrics{7, 8, 8, 12, -11}, {"#"}}, {".......#"}},
        {"empty box", 12, {U'x', GlyphMetrics{0, 0, 8, 0, 0}, {}}, {}},
    };
    for (const auto& c : cases) {
        // The descent makes up the rest of 16, because a font of another height is refused before
        // placement matters.
        const PcfFont font(makePcf({c.glyph}, PcfLayout{.fontAscent = c.fontAscent, .fontDescent = 16 - c.fontAscent}));
        const KamenicImage image = buildKamenicImage(font, everyByteAs(U'x'));
        EXPECT_EQ(cellPicture(image, 0xA0), paddedToCell(c.cell)) << c.name;
    }
}

TEST(KamenicImage, RefusesGlyphsThatAreMissingOrDoNotFitTheCell)
{
    struct Case {
        const char* name;
        int fontAscent;
        int fontDescent;
        GlyphMetrics metrics;
        std::string messagePart;
    };
    // Each case oversteps one limit. With a font ascent of 12, a glyph ascent of 13 would start at
    // row -1, and a descent of 5 would end after row 12 + 5 = 17. The last two keep the glyph
    // inside 8 x 16 and change the font's own height instead: 12 + 5 and 12 + 3.
    const std::vector<Case> cases = {
        {"advance of 9", 12, 4, {0, 8, 9, 12, 4}, "the glyph for U+0041 (byte 0x01) is not 8 x 16"},
        {"9 pixels wide", 12, 4, {0, 9, 8, 12, 4}, "is not 8 x 16"},
        {"left of the cell", 12, 4, {-1, 7, 8, 12, 4}, "is not 8 x 16"},
        {"above the cell", 12, 4, {0, 8, 8, 13, 0}, "is not 8 x 16"},
        {"below the cell", 12, 4, {0, 8, 8, 1, 5}, "is not 8 x 16"},
        {"17-pixel font", 12, 5, {0, 8, 8, 12, 4}, "the font is 17 pixels high, not 16"},
        {"15-pixel font", 12, 3, {0, 8, 8, 12, 3}, "the font is 15 pixels high, not 16"},
    };
    for (const auto& c : cases) {
        // No rows are given, so the bitmap is blank and the refusal has to rest on the metrics,
        // not on where ink falls.
        const FixtureGlyph glyph{U'A', c.metrics, {}};
        const PcfFont font(makePcf({glyph}, PcfLayout{.fontAscent = c.fontAscent, .fontDescent = c.fontDescent}));
        try {
            buildKamenicImage(font, everyByteAs(U'A'));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FontGenError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST(KamenicImage, RefusesACodePointTheFontLacks)
{
    const PcfFont font(makePcf({cellGlyph(U'A', letterRows)}, PcfLayout{}));
    CodePageTable codePage = everyByteAs(U'A');
    codePage[0x9B] = U'\u0160';
    // The inner handler compares the whole message and rethrows, so EXPECT_THROW still sees the
    // exception type; without the rethrow the test would fail.
    EXPECT_THROW(
        {
            try {
                buildKamenicImage(font, codePage);
            } catch (const FontGenError& error) {
                EXPECT_STREQ(error.what(), "the font has no glyph for U+0160 (byte 0x9B)");
                throw;
            }
        },
        FontGenError);
}

}  // namespace
}  // namespace dialclock::fontgen
