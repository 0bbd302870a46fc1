/*
 * Checks both results of drawText: the pixels it paints and the cells it records in the screen's
 * TextLayer. The tests start from a blue screen whose damage has been cleared, so what is reported
 * afterwards comes from the text alone. Fonts are made up from formulas, which lets a test work
 * out the expected pixels itself. Two helpers turn a screen back into lists, one by looking for
 * solid yellow cells and the other by reading the text record, and those lists are compared whole,
 * so a stray cell fails as well as a missing one.
 */
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "support/FrameCompare.h"
#include "text/DefaultFont.h"
#include "text/DrawText.h"
#include "text/FontImage.h"
#include "text/KamenickyCodePage.h"
#include "text/KamenickyText.h"

namespace dialclock {
namespace {

// A font in which every glyph's rows are given by a function of its code and row.
template <typename RowOf>
FontImage fontOf(RowOf rowOf)
{
    // Glyphs lie one after another, 16 bytes each with the top row first, so row 4 of code 65 is
    // byte 65 * 16 + 4 = 1044.
    std::vector<std::uint8_t> bytes(FontImage::fullSize);
    for (int code = 0; code < 256; ++code)
        for (int row = 0; row < 16; ++row) bytes[static_cast<std::size_t>(code * 16 + row)] = rowOf(code, row);
    return FontImage(std::move(bytes));
}

// Every glyph full ink: each drawn cell is a solid block of the foreground colour.
const FontImage solidFont = fontOf([](int, int) { return std::uint8_t{0xFF}; });

struct Cell {
    int column;
    int top;
};

std::unique_ptr<Screen> blueScreen()
{
    auto screen = std::make_unique<Screen>();
    fillBox(*screen, 0, 0, 639, 479, Blue);
    // The fill itself counts as damage; left in place, it would hide whether drawing an empty text
    // changed anything.
    screen->clearDamage();
    return screen;
}

// The cells that hold the foreground colour (yellow), in reading order.
std::vector<std::pair<int, int>> yellowCells(const Screen& screen)
{
    std::vector<std::pair<int, int>> cells;
    for (int top = 0; top + 16 <= Screen::height; top += 16)
        for (int column = 0; column < 80; ++column) {
            int yellow = 0;
            for (int y = top; y < top + 16; ++y)
                for (int x = column * 8; x < column * 8 + 8; ++x) yellow += screen.pixel(x, y) == Yellow;
            // A cell is 8 * 16 = 128 pixels, so with the solid font it must be all yellow or not
            // at all. Only bands that start on a multiple of 16 can pass.
            if (yellow == 128) cells.push_back({column, top});
            else EXPECT_EQ(yellow, 0) << "cell " << column << " at row " << top << " is partly drawn";
        }
    return cells;
}

TEST(DrawText, PlacesCellsAndWrapsOnlyBeforeAFurtherCharacter)
{
    struct Case {
        std::string name;
        std::size_t length;
        int column;
        std::vector<std::pair<int, int>> cells;
    };
    auto run = [](int from, int to, int top) {
        std::vector<std::pair<int, int>> cells;
        for (int c = from; c <= to; ++c) cells.push_back({c, top});
        return cells;
    };
    auto joined = [](std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The band starts at row 32 and the next one at 48. From column 75, five characters fill
    // columns 75 to 79 and the other five take columns 0 to 4 below.
    const std::vector<Case> cases = {
        {"empty", 0, 10, {}},
        {"80 at column 0 fill the row", 80, 0, run(0, 79, 32)},
        {"81 at column 0 wrap once", 81, 0, joined(run(0, 79, 32), run(0, 0, 48))},
        {"10 from column 75", 10, 75, joined(run(75, 79, 32), run(0, 4, 48))},
        {"column 80 starts the next band", 3, 80, run(0, 2, 48)},
    };
    for (const Case& c : cases) {
        auto screen = blueScreen();
        drawText(*screen, std::string(c.length, 'A'), solidFont, Yellow, Blue, 32, c.column);
        EXPECT_EQ(yellowCells(*screen), c.cells) << c.name;
    }
}

TEST(DrawText, EmptyTextLeavesTheScreenUnchanged)
{
    auto screen = blueScreen();
    drawText(*screen, "", solidFont, Yellow, Blue, 0, 0);
    EXPECT_TRUE(screen->damage().empty());
}

TEST(DrawText, GlyphBitsMapLeftmostFirst)
{
    // Row r of glyph c: 0x80 for row 0, 0x01 for row 1, 0x00 for row 2, 0xFF for row 3, code c in row 4.
    const FontImage font = fontOf([](int code, int row) -> std::uint8_t {
        switch (row) {
        case 0: return 0x80;
        case 1: return 0x01;
        case 3: return 0xFF;
        case 4: return static_cast<std::uint8_t>(code);
        default: return 0x00;
        }
    });
    auto screen = blueScreen();
    // Built from single characters because a literal would end at the zero byte. The control codes
    // must be drawn as glyphs, and the codes from 0x80 up are negative where char is signed.
    const std::string text = {char(0x00), char(0x0A), char(0x1B), char(0x80), char(0xC5), char(0xFF)};
    drawText(*screen, text, font, Yellow, Blue, 100, 10);
    auto rowBits = [&](int column, int y) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) {
            const ColourIndex colour = screen->pixel(column * 8 + i, y);
            EXPECT_TRUE(colour == Yellow || colour == Blue);
            // The leftmost pixel is read first and so ends up as the highest bit, matching 0x80
            // for a dot at the left edge.
            bits = bits << 1 | (colour == Yellow);
        }
        return bits;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int column = 10 + static_cast<int>(i);
        EXPECT_EQ(rowBits(column, 100), 0x80) << "cell " << i;
        EXPECT_EQ(rowBits(column, 101), 0x01) << "cell " << i;
        EXPECT_EQ(rowBits(column, 102), 0x00) << "cell " << i;
        EXPECT_EQ(rowBits(column, 103), 0xFF) << "cell " << i;
        EXPECT_EQ(rowBits(column, 104), static_cast<std::uint8_t>(text[i])) << "glyph code " << i << " is unsigned";
    }
    // Column 10 starts at x = 80 and six cells are 48 wide. Rows 105 to 115 are painted blue on
    // blue and therefore add no damage.
    EXPECT_EQ(screen->damage().bounds(), (Rect{80, 100, 48, 5})) << "only the cells change, and only where the colour did";
}

TEST(DrawText, SameColoursPaintSolidBlocks)
{
    // The pattern mixes set and clear bits, so both the ink and the gaps between must be painted
    // for the blocks to come out solid.
    const FontImage font = fontOf([](int code, int row) { return static_cast<std::uint8_t>(code * 7 + row * 13); });
    auto screen = blueScreen();
    drawText(*screen, "Xy", font, LightRed, LightRed, 16, 3);
    for (int y = 16; y < 32; ++y)
        for (int x = 24; x < 40; ++x) ASSERT_EQ(screen->pixel(x, y), LightRed) << x << "," << y;
}

TEST(DrawText, NewTextReplacesOldCellsAndAShorterOneLeavesTheRest)
{
    // Two different codes differ in every row of this font, so any row left over from the old
    // character shows up.
    const FontImage font = fontOf([](int code, int row) { return static_cast<std::uint8_t>(code ^ (row * 17)); });
    auto fresh = blueScreen();
    drawText(*fresh, "12:34", font, Yellow, Blue, 160, 36);
    auto overdrawn = blueScreen();
    drawText(*overdrawn, "88:88", font, Yellow, Blue, 160, 36);
    drawText(*overdrawn, "12:34", font, Yellow, Blue, 160, 36);
    EXPECT_TRUE(testing::framesEqual(*fresh, *overdrawn, "DrawTextOverdraw"));

    // Only the first cell is replaced and nothing after it is blanked, so a caller with a shorter
    // text has to supply its own blanks.
    drawText(*overdrawn, "7", font, Yellow, Blue, 160, 36);
    auto expected = blueScreen();
    drawText(*expected, "72:34", font, Yellow, Blue, 160, 36);
    EXPECT_TRUE(testing::framesEqual(*expected, *overdrawn, "DrawTextShorter"));
}

// The cells of the text layer that hold text, as "column,row:code/foreground/background@pixelRow".
std::vector<std::string> textCells(const TextLayer& text)
{
    std::vector<std::string> cells;
    for (int row = 0; row < TextLayer::rows; ++row)
        for (int column = 0; column < TextLayer::columns; ++column) {
            const TextLayer::Cell& cell = text.at(column, row);
            if (!cell.holdsText()) continue;
            std::ostringstream out;
            // The braces widen the code to int; streamed as it is, a byte would come out as a
            // character instead of a number.
            out << column << ',' << row << ':' << int{cell.code} << '/' << int{cell.foreground} << '/'
                << int{cell.background} << '@' << cell.pixelRow;
            cells.push_back(out.str());
        }
    return cells;
}

// Starting at 232, the middle is 240 and 240 / 16 = 15; starting at 231, it is 239, which gives
// 14. At 472 the result would be 30, so it is held to 29, the last row.
TEST(DrawText, RecordsEachCellAsTextInTheRowNearestItsBand)
{
    // A text that wraps at 472 continues at 488, below the screen, and loses that part. Column 85
    // records nothing at all, whereas a text starting at column 80 moves to the next band.
    struct Case {
        std::string name;
        std::string text;
        int pixelRow;
        int column;
        std::vector<std::string> cells;
    };
    // A band is kept in the cell row that its middle pixel row (pixelRow + 8) falls in.
    const std::vector<Case> cases = {
        {"on a cell row", "Ab", 160, 36, {"36,10:65/14/1@160", "37,10:98/14/1@160"}},
        {"half way down a row goes to the lower", "1", 232, 50, {"50,15:49/14/1@232"}},
        {"7 rows down stays", "1", 231, 50, {"50,14:49/14/1@231"}},
        {"the foot of the screen", "\x9f", 464, 79, {"79,29:159/14/1@464"}},
        {"wraps into the next band", "xyz", 0, 79, {"79,0:120/14/1@0", "0,1:121/14/1@16", "1,1:122/14/1@16"}},
        {"bands off the screen are dropped", "ab", 472, 79, {"79,29:97/14/1@472"}},
        {"partly above the top", "q", -8, 3, {"3,0:113/14/1@-8"}},
        {"wholly above the top", "q", -16, 3, {}},
        {"columns past the row", "q", 0, 85, {}},
    };
    for (const Case& c : cases) {
        auto screen = blueScreen();
        drawText(*screen, c.text, solidFont, Yellow, Blue, c.pixelRow, c.column);
        EXPECT_EQ(textCells(screen->text()), c.cells) << c.name;
    }
}

TEST(DrawText, TextRecordChangesOnlyWithWhatItHolds)
{
    auto screen = blueScreen();
    drawText(*screen, "12", solidFont, Yellow, Blue, 160, 36);
    EXPECT_TRUE(screen->text().changed());
    // Clearing the screen's damage also resets the text record's change flags; without this the
    // first drawing would still count as a change below.
    screen->clearDamage();
    drawText(*screen, "12", solidFont, Yellow, Blue, 160, 36);
    EXPECT_FALSE(screen->text().changed()) << "the same text again";
    drawText(*screen, "12", solidFont, LightCyan, Blue, 160, 36);
    EXPECT_TRUE(screen->text().changed()) << "a new colour";
    // The middle of this band is 152 + 8 = 160, which is cell row 10 again, so the record keeps
    // one band there even though the old pixels reach lower.
    drawText(*screen, "88", solidFont, Yellow, Blue, 152, 36);
    EXPECT_EQ(textCells(screen->text()), (std::vector<std::string>{"36,10:56/14/1@152", "37,10:56/14/1@152"}))
        << "a band 8 rows higher replaces the one it shares its nearest row with";
    screen->reset();
    EXPECT_TRUE(textCells(screen->text()).empty()) << "a reset surface holds no text";
}

}  // namespace
}  // namespace dialclock
