#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ShowsScreen.h"
#include "SubPixelColour.h"
#include "TerminalPicture.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/PictureLayout.h"
#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "screen/TextLayer.h"

namespace dialclock {
namespace {

using testing::TerminalPicture;

TEST(CellRendererTest, AOnePixelLineStaysVisibleWhenShrunk)
{
    Screen screen;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, Blue);
    for (int y = 0; y < Screen::height; ++y) screen.setPixel(323, y, LightRed);
    const CellLayout layout{0, 0, 80, 60};
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(subPixelColour(screen, layout, 40, y), LightRed) << y;
        EXPECT_EQ(subPixelColour(screen, layout, 39, y), Blue) << y;
    }
}

TEST(CellRendererTest, SendsOnlyTheCellsThatChanged)
{
    Screen screen;
    CellRenderer renderer({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false);
    EXPECT_EQ(renderer.render(screen, true), "") << "a black screen is what the terminal shows once cleared";
    screen.clearDamage();
    EXPECT_EQ(renderer.render(screen, false), "");
    screen.setPixel(100, 100, Yellow);
    const std::string update = renderer.render(screen, false);
    EXPECT_EQ(update, "\x1b[7;13H\x1b[93;40m\u2580\x1b[0m") << ::testing::PrintToString(update);
}

TEST(CellRendererTest, ACellOfTheBackgroundColourIsASpace)
{
    // 80 columns of 60 half cells over 640 x 480: cell (12, 6) is pixels 96-103, its halves rows
    // 96-103 and 104-111.
    Screen screen;
    CellRenderer renderer({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false);
    renderer.render(screen, true);
    screen.clearDamage();
    fillBox(screen, 96, 96, 119, 111, Blue);
    fillBox(screen, 96, 96, 103, 103, Yellow);
    const std::string update = renderer.render(screen, false);
    // Yellow over blue sets both colours; the two all-blue cells after it need no colour change.
    EXPECT_EQ(update, "\x1b[7;13H\x1b[93;44m\u2580  \x1b[0m") << ::testing::PrintToString(update);
}

TEST(CellRendererTest, TheBrightColourGoesInTheForegroundWhereBackgroundsAreDark)
{
    Screen screen;
    for (int x = 0; x < Screen::width; ++x)
        for (int y = 0; y < 8; ++y) screen.setPixel(x, y, Yellow);
    CellRenderer console({0, 0, 80, 60}, 80, 31, CellColours::ansi16, true);
    const std::string out = console.render(screen, true);
    EXPECT_NE(out.find("\x1b[93;40m\u2580"), std::string::npos) << ::testing::PrintToString(out.substr(0, 40));
    EXPECT_FALSE(std::regex_search(out, std::regex("[[;]10[0-7][;m]"))) << "no bright background on the Linux console";
}

// The top and bottom halves of a decoded cell.
std::pair<int, int> halves(const TerminalPicture::Cell& cell)
{
    if (cell.glyph == "\u2580") return {cell.foreground, cell.background};
    if (cell.glyph == "\u2584") return {cell.background, cell.foreground};
    if (cell.glyph == "\u2588") return {cell.foreground, cell.foreground};
    return {cell.background, cell.background};
}

// A two-colour cell after one of the same colours the other way round is written as the opposite
// half block, so that it needs no colour change; never so that a bright colour would become the
// background where backgrounds are dark. Cells (12, 6) and (13, 6), halves worked out by hand.
TEST(CellRendererTest, ATwoColourCellTakesTheColoursAlreadySetTheOtherWayRound)
{
    struct Case {
        const char* name;
        ColourIndex firstTop, firstBottom, secondTop, secondBottom;
        bool noBrightBackgrounds;
        const char* expected;
    };
    const Case cases[] = {
        {"swapped colours: the opposite block, no colour change", Yellow, Blue, Blue, Yellow, false,
         "\x1b[7;13H\x1b[93;44m\u2580\u2584\x1b[0m"},
        {"one colour shared: the order that keeps it", Blue, Black, Yellow, Blue, false,
         "\x1b[7;13H\x1b[34;40m\u2580\x1b[103m\u2584\x1b[0m"},
        {"the console: yellow stays in the foreground", Blue, Black, Yellow, Blue, true,
         "\x1b[7;13H\x1b[34;40m\u2580\x1b[93;44m\u2580\x1b[0m"},
    };
    for (const Case& c : cases) {
        Screen screen;
        CellRenderer renderer({0, 0, 80, 60}, 80, 31, CellColours::ansi16, c.noBrightBackgrounds);
        renderer.render(screen, true);
        screen.clearDamage();
        fillBox(screen, 96, 96, 103, 103, c.firstTop);
        fillBox(screen, 96, 104, 103, 111, c.firstBottom);
        fillBox(screen, 104, 96, 111, 103, c.secondTop);
        fillBox(screen, 104, 104, 111, 111, c.secondBottom);
        const std::string update = renderer.render(screen, false);
        EXPECT_EQ(update, c.expected) << c.name << ": " << ::testing::PrintToString(update);
        TerminalPicture picture(80, 31, 8, 16);
        picture.feed(update);
        EXPECT_EQ(halves(picture.cell(12, 6)), std::pair(int{c.firstTop}, int{c.firstBottom})) << c.name;
        EXPECT_EQ(halves(picture.cell(13, 6)), std::pair(int{c.secondTop}, int{c.secondBottom})) << c.name;
    }
}

// 160 columns of 120 half cells over 640 x 480: a half cell is 4 x 4 pixels, a text cell (8 x 16)
// two columns of two terminal rows, of which its character takes one. The rest of its pixels
// show their background, and a pixel outside it still shows in a half cell that is partly text.
TEST(CellRendererTest, TextShowsOnlyAsItsCharactersNotAsBlocksAround)
{
    Screen screen;
    fillBox(screen, 0, 0, 639, 479, Blue);
    // A solid glyph from pixel row 16: halves 4 to 7, terminal rows 2 and 3; its character goes
    // on the cell nearest its middle, (3, 3).
    fillBox(screen, 8, 16, 15, 31, Yellow);
    screen.text().put(16, 1, 'A', Yellow, Blue);
    // One from row 18, to row 33: its last two rows share half 8 (rows 32-35) with a red pixel
    // below it in column 10 and with blue in column 11. Its character goes on (11, 3).
    fillBox(screen, 40, 18, 47, 33, Yellow);
    screen.text().put(18, 5, 'B', Yellow, Blue);
    screen.setPixel(42, 35, LightRed);
    CellRenderer renderer({0, 0, 160, 120}, 160, 61, CellColours::ansi16, false);
    TerminalPicture picture(160, 61, 8, 16);
    picture.feed(renderer.render(screen, true));
    ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();

    EXPECT_EQ(picture.cell(3, 3).glyph, "A");
    EXPECT_EQ(picture.cell(11, 3).glyph, "B");
    const std::pair<int, int> blue{Blue, Blue};
    for (const auto& [column, row] : {std::pair{2, 2}, {3, 2}, {2, 3}, {10, 3}, {11, 4}})
        EXPECT_EQ(halves(picture.cell(column, row)), blue) << "cell " << column << ", " << row;
    EXPECT_EQ(halves(picture.cell(10, 4)), std::make_pair(int{LightRed}, int{Blue}));
}

// Every cell as a black space, as a terminal cleared to black shows it.
std::string blackTerminal(int columns, int rows)
{
    std::string out = "\x1b[40m";
    for (int row = 0; row < rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        out.append(static_cast<std::size_t>(columns), ' ');
    }
    return out + "\x1b[0m";
}

// Boxes, and text that appears, moves its band within its cell row, changes its background or
// goes, with its pixels drawn or without: after every pass each half cell shows what
// subPixelColour makes of the screen and its text, and so does the whole picture sent again now
// and then, which is what a new renderer's first picture of the screen is. Text that moves away leaves sub-pixels whose own pixels did not change but whose
// colour did. At 400 x 120 sub-pixels are one or two pixels wide.
struct CellPassCase {
    CellSymbols symbols;
    TerminalSize size;
};

void PrintTo(const CellPassCase& c, std::ostream* out)
{
    *out << "set " << static_cast<int>(c.symbols) << ", " << c.size.columns << " x " << c.size.rows;
}

// One case a set and size, so that each has the test's time to itself under the sanitizers.
class CellPassTest : public ::testing::TestWithParam<CellPassCase> {};

TEST_P(CellPassTest, AfterEveryPassTheCellsShowTheScreenAndItsText)
{
    const CellSymbols symbols = GetParam().symbols;
    const TerminalSize size = GetParam().size;
    {
        std::mt19937 random(5);
        const auto below = [&random](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
        Screen screen;
        fillBox(screen, 0, 0, 639, 479, Blue);
        CellRenderer renderer(cellLayout(size, symbols), size.columns, size.rows, CellColours::ansi16, false);
        TerminalPicture picture(size.columns, size.rows, 8, 16);
        picture.feed(blackTerminal(size.columns, size.rows));
        picture.feed(renderer.render(screen, true));
        for (int pass = 0; pass < 60; ++pass) {
            screen.clearDamage();
            for (int box = below(3); box > 0; --box) {
                const int x = below(640), y = below(480);
                fillBox(screen, x, y, std::min(639, x + below(30)), std::min(479, y + below(30)), static_cast<ColourIndex>(below(16)));
            }
            for (int text = below(4); text > 0; --text) {
                const int column = 30 + below(12), pixelRow = 200 + below(40);
                const ColourIndex background = below(2) ? Blue : LightRed;
                if (below(2)) fillBox(screen, column * 8, pixelRow, column * 8 + 7, pixelRow + 15, background);
                screen.text().put(pixelRow, column, static_cast<std::uint8_t>('A' + below(26)), Yellow, background);
            }
            if (pass % 20 == 19) screen.text().clear();
            // Now and then the whole picture again on a cleared terminal, as once a minute, also
            // as the text goes: written from the samples the renderer holds, it is byte for byte
            // what a renderer that samples the screen for the first time writes.
            const bool whole = pass % 10 == 9;
            if (whole) picture.feed(blackTerminal(size.columns, size.rows));
            const std::string out = renderer.render(screen, whole);
            if (whole) {
                CellRenderer fresh(cellLayout(size, symbols), size.columns, size.rows, CellColours::ansi16, false);
                ASSERT_EQ(out, fresh.render(screen, true)) << "the whole picture of pass " << pass;
            }
            picture.feed(out);
            ASSERT_TRUE(testing::showsScreen(picture, screen, TerminalDisplay::Mode::cells, size, symbols))
                << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols) << ", pass " << pass;
        }
    }
}

std::vector<CellPassCase> cellPassCases()
{
    std::vector<CellPassCase> cases;
    for (const CellSymbols symbols : {CellSymbols::halfBlocks, CellSymbols::quadrants, CellSymbols::sextants})
        for (const TerminalSize& size : {TerminalSize{200, 60, 8, 16}, TerminalSize{80, 24, 8, 16}, TerminalSize{1000, 400, 8, 16},
                                         TerminalSize{400, 120, 8, 16}, TerminalSize{7, 5, 8, 16}})
            cases.push_back({symbols, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SetsAndSizes, CellPassTest, ::testing::ValuesIn(cellPassCases()));

// Without block symbols every cell is a space, and a one-pixel line still wins the cells it
// crosses: a yellow dot in cell (12, 6) (pixels 96-103 by 96-111), a red line across row 10.
TEST(CellRendererTest, WithoutBlockSymbolsACellIsASpaceOfTheColourThatWins)
{
    Screen screen;
    fillBox(screen, 0, 0, 639, 479, Blue);
    screen.setPixel(98, 106, Yellow);
    fillBox(screen, 0, 170, 639, 170, LightRed);
    CellRenderer renderer({0, 0, 80, 30, CellSymbols::spaces}, 80, 31, CellColours::ansi16, false, TerminalCharacterSet("ANSI_X3.4-1968"));
    const std::string out = renderer.render(screen, true);
    EXPECT_EQ(out.find_first_not_of("\x1b[;0123456789Hm "), std::string::npos) << "only spaces and colours";
    TerminalPicture picture(80, 31, 8, 16);
    picture.feed(out);
    EXPECT_EQ(picture.cell(12, 6).background, Yellow);
    EXPECT_EQ(picture.cell(11, 6).background, Blue);
    for (int column = 0; column < 80; ++column) EXPECT_EQ(picture.cell(column, 10).background, LightRed) << column;
    EXPECT_EQ(picture.cell(5, 11).background, Blue);
}

// The randomised passes of the test above, without block symbols and with Czech letters in the
// text, in ISO 8859-2 and in ASCII, whole pictures between: after every pass each cell that holds no character is a space
// of the colour that wins it by the sub-pixel rule, and no byte of 0x80 to 0x9F is ever written (none over 0x7F in ASCII).
TEST(CellRendererTest, WithoutBlockSymbolsEveryPassShowsTheWinningColours)
{
    for (const char* codeset : {"ISO-8859-2", "ANSI_X3.4-1968"})
        for (const TerminalSize& size : {TerminalSize{80, 24, 8, 16}, TerminalSize{200, 60, 8, 16}, TerminalSize{7, 5, 8, 16}}) {
            SCOPED_TRACE(std::string(codeset) + " " + std::to_string(size.columns) + " x " + std::to_string(size.rows));
            const TerminalCharacterSet characters(codeset);
            const bool ascii = codeset[0] == 'A';
            std::mt19937 random(7);
            const auto below = [&random](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
            Screen screen;
            fillBox(screen, 0, 0, 639, 479, Blue);
            const CellLayout layout = cellLayout(size, CellSymbols::spaces);
            CellRenderer renderer(layout, size.columns, size.rows, CellColours::ansi16, false, characters);
            TerminalPicture picture(size.columns, size.rows, 8, 16);
            picture.playNotUtf8();
            picture.feed(blackTerminal(size.columns, size.rows));
            for (int pass = 0; pass < 40; ++pass) {
                for (int box = below(3); box > 0; --box) {
                    const int x = below(640), y = below(480);
                    fillBox(screen, x, y, std::min(639, x + below(30)), std::min(479, y + below(30)), static_cast<ColourIndex>(below(16)));
                }
                for (int text = below(4); text > 0; --text) {
                    const int column = 30 + below(12), pixelRow = 200 + below(40);
                    const std::uint8_t code = below(2) ? static_cast<std::uint8_t>(0x80 + below(0x2C)) : static_cast<std::uint8_t>('A' + below(26));
                    screen.text().put(pixelRow, column, code, Yellow, below(2) ? Blue : LightRed);
                }
                if (pass % 20 == 19) screen.text().clear();
                // Now and then the whole picture again, as a new renderer's first would be.
                const bool whole = pass == 0 || pass % 10 == 9;
                if (whole) picture.feed(blackTerminal(size.columns, size.rows));
                const std::string out = renderer.render(screen, whole);
                if (whole) {
                    CellRenderer fresh(layout, size.columns, size.rows, CellColours::ansi16, false, characters);
                    ASSERT_EQ(out, fresh.render(screen, true)) << "the whole picture of pass " << pass;
                }
                for (const char c : out) {
                    const auto byte = static_cast<unsigned char>(c);
                    ASSERT_FALSE(byte >= 0x80 && (ascii || byte < 0xA0)) << "byte " << int{byte} << " in pass " << pass;
                }
                picture.feed(out);
                screen.clearDamage();
                for (int row = 0; row < layout.rows() && layout.row + row < size.rows; ++row)
                    for (int column = 0; column < layout.width; ++column) {
                        const TerminalPicture::Cell& cell = picture.cell(layout.column + column, layout.row + row);
                        if (cell.glyph != " ") continue;  // a character of the text
                        ASSERT_EQ(cell.background, subPixelColour(screen, layout, column, row))
                            << "cell " << column << ", " << row << " in pass " << pass;
                    }
            }
            EXPECT_EQ(picture.c1Controls(), 0);
        }
}

}  // namespace
}  // namespace dialclock
