// Block cells in each symbol set: small scenes whose cells are worked out by hand, the clock's
// frames decoded back into sub-pixels, and the choice of set for each terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "BlockGlyphs.h"
#include "ShowsScreen.h"
#include "TerminalPicture.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "screen/Primitives.h"
#include "screen/Screen.h"

namespace dialclock {
namespace {

using testing::TerminalPicture;

constexpr int terminalColumns = 80;
constexpr int terminalRows = 31;

// 80 x 60 sub-pixels of 8 x 8 screen pixels in every set: a half-block cell is 8 x 16 pixels, a
// quadrant cell 16 x 16 and a sextant cell 16 x 24.
CellLayout eightPixelLayout(CellSymbols symbols) { return {0, 0, 80, 60, symbols}; }

Screen blueScreen()
{
    Screen screen;
    fillBox(screen, 0, 0, Screen::width - 1, Screen::height - 1, Blue);
    return screen;
}

TerminalPicture shown(const Screen& screen, CellSymbols symbols, bool noBrightBackgrounds = false)
{
    CellRenderer renderer(eightPixelLayout(symbols), terminalColumns, terminalRows, CellColours::ansi16, noBrightBackgrounds);
    TerminalPicture picture(terminalColumns, terminalRows, 8, 16);
    picture.feed(renderer.render(screen, true));
    return picture;
}

struct ExpectedCell {
    int column, row;
    const char* glyph;
    int foreground;  // not looked at for a space
    int background;
};

struct Scene {
    const char* name;
    std::function<void(Screen&)> draw;
    std::vector<ExpectedCell> halfBlocks, quadrants, sextants;
};

// The glyphs are named as Unicode names them: "sextant-145" lights the top left, the middle right
// and the bottom left of 1 2 / 3 4 / 5 6. Of two colours in equal shares, the first sub-pixel's
// is the foreground.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all = {
        {"a dot at (20, 12), in sub-pixel (2, 1)",
         [](Screen& screen) { screen.setPixel(20, 12, Yellow); },
         {{2, 0, "\u2580", Blue, Yellow}, {3, 0, " ", 0, Blue}},
         {{1, 0, "\u2596", Yellow, Blue}, {0, 0, " ", 0, Blue}},  // quadrant lower left
         {{1, 0, "\U0001FB03", Yellow, Blue}}},                    // sextant-3
        {"a square filling 36 of the 64 pixels of sub-pixel (5, 5): drawn wins over the ground",
         [](Screen& screen) { fillBox(screen, 40, 40, 45, 45, Yellow); },
         {{5, 2, "\u2580", Blue, Yellow}},
         {{2, 2, "\u2597", Yellow, Blue}},            // quadrant lower right
         {{2, 1, "\U0001FB1E", Yellow, Blue}}},       // sextant-6
        {"a square over sub-pixels (2, 2) to (3, 3)",
         [](Screen& screen) { fillBox(screen, 16, 16, 31, 31, Yellow); },
         {{2, 1, " ", 0, Yellow}, {3, 1, " ", 0, Yellow}, {4, 1, " ", 0, Blue}},
         {{1, 1, " ", 0, Yellow}, {2, 1, " ", 0, Blue}},
         {{1, 0, "\U0001FB2D", Yellow, Blue}, {1, 1, "\U0001FB02", Yellow, Blue}}},  // sextant-56, sextant-12
        {"a level line along screen row 100, sub-pixel row 12",
         [](Screen& screen) { fillBox(screen, 0, 100, 639, 100, Yellow); },
         {{0, 6, "\u2580", Yellow, Blue}, {79, 6, "\u2580", Yellow, Blue}},
         {{0, 6, "\u2580", Yellow, Blue}, {39, 6, "\u2580", Yellow, Blue}},
         {{0, 4, "\U0001FB02", Yellow, Blue}, {39, 4, "\U0001FB02", Yellow, Blue}}},
        {"an upright line along screen column 100, sub-pixel column 12",
         [](Screen& screen) { fillBox(screen, 100, 0, 100, 479, Yellow); },
         {{12, 0, " ", 0, Yellow}, {12, 29, " ", 0, Yellow}, {13, 0, " ", 0, Blue}},
         {{6, 0, "\u258C", Yellow, Blue}, {6, 29, "\u258C", Yellow, Blue}},  // left half block
         {{6, 0, "\u258C", Yellow, Blue}, {6, 19, "\u258C", Yellow, Blue}}},
        {"a line of slope 1/2: (x, 200 + x / 2), lighting sub-pixels (0, 25), (1, 25), (2, 26) ... (7, 28)",
         [](Screen& screen) {
             for (int x = 0; x < 64; ++x) screen.setPixel(x, 200 + x / 2, Yellow);
         },
         {{0, 12, "\u2580", Blue, Yellow}, {1, 12, "\u2580", Blue, Yellow}, {2, 13, "\u2580", Yellow, Blue},
          {4, 13, "\u2580", Blue, Yellow}, {7, 14, "\u2580", Yellow, Blue}},
         {{0, 12, "\u2580", Blue, Yellow}, {1, 13, "\u2580", Yellow, Blue}, {2, 13, "\u2580", Blue, Yellow}, {3, 14, "\u2580", Yellow, Blue}},
         {{0, 8, "\U0001FB0B", Yellow, Blue},    // sextant-34
          {1, 8, "\U0001FB2D", Yellow, Blue},    // sextant-56
          {2, 9, "\U0001FB02", Yellow, Blue},    // sextant-12
          {3, 9, "\U0001FB0B", Yellow, Blue}}},  // sextant-34
        {"a line of slope 2: (300 + y / 2, y), lighting sub-pixels (37, 0), (38, 1), (38, 2) ... (40, 5)",
         [](Screen& screen) {
             for (int y = 0; y < 48; ++y) screen.setPixel(300 + y / 2, y, Yellow);
         },
         {{37, 0, "\u2580", Yellow, Blue}, {38, 0, "\u2580", Blue, Yellow}, {38, 1, "\u2580", Yellow, Blue},
          {39, 1, "\u2580", Blue, Yellow}, {39, 2, "\u2580", Yellow, Blue}, {40, 2, "\u2580", Blue, Yellow}},
         {{18, 0, "\u259D", Yellow, Blue},   // quadrant upper right
          {19, 0, "\u2596", Yellow, Blue},   // quadrant lower left
          {19, 1, "\u259A", Yellow, Blue},   // quadrant upper left and lower right
          {19, 2, "\u259D", Yellow, Blue},
          {20, 2, "\u2596", Yellow, Blue}},
         {{18, 0, "\U0001FB01", Yellow, Blue},    // sextant-2
          {19, 0, "\U0001FB13", Yellow, Blue},    // sextant-35
          {19, 1, "\U0001FB09", Yellow, Blue},    // sextant-24
          {20, 1, "\U0001FB0F", Yellow, Blue}}},  // sextant-5
        // Quadrant cell (10, 10) is pixels 160-175 across and down; sextant cell (10, 10) pixels
        // 160-175 across, 240-263 down.
        {"the second hand meets the dial: yellow, light red and blue in one cell",
         [](Screen& screen) {
             fillBox(screen, 160, 160, 175, 160, Yellow);  // quadrants: the top two yellow
             screen.setPixel(170, 170, LightRed);          // the bottom right red, the bottom left blue
             screen.setPixel(160, 240, Yellow);            // sextants: the top left yellow,
             screen.setPixel(170, 250, Yellow);            // the middle right yellow,
             screen.setPixel(160, 256, LightRed);          // the bottom left red, three blue
         },
         {{20, 10, "\u2580", Yellow, Blue}, {21, 10, "\u2580", Yellow, LightRed}},
         // Yellow is the most, so the background; red lights the rest, the blue sub-pixel too.
         {{10, 10, "\u2584", LightRed, Yellow}},
         // Blue is the most; red lights both yellow sub-pixels and its own.
         {{10, 10, "\U0001FB17", LightRed, Blue}}},  // sextant-145
        {"light cyan, yellow and blue in one sextant cell, no red",
         [](Screen& screen) {
             screen.setPixel(160, 240, Yellow);
             fillBox(screen, 168, 240, 175, 255, LightCyan);
         },
         {},
         {},
         // Of the colours that are not the background, the one fewest sub-pixels show lights all.
         {{10, 10, "\U0001FB0A", Yellow, Blue}}},  // sextant-124
    };
    return all;
}

TEST(CellSymbolsTest, ScenesGiveTheCellsWorkedOutByHandInEverySymbolSet)
{
    for (const Scene& scene : scenes()) {
        Screen screen = blueScreen();
        scene.draw(screen);
        for (const auto& [symbols, cells] : {std::pair{CellSymbols::halfBlocks, &scene.halfBlocks},
                                             std::pair{CellSymbols::quadrants, &scene.quadrants},
                                             std::pair{CellSymbols::sextants, &scene.sextants}}) {
            const TerminalPicture picture = shown(screen, symbols);
            ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
            for (const ExpectedCell& expected : *cells) {
                const TerminalPicture::Cell& cell = picture.cell(expected.column, expected.row);
                const std::string where = std::string(scene.name) + ", set " + std::to_string(static_cast<int>(symbols)) + ", cell " +
                                          std::to_string(expected.column) + ", " + std::to_string(expected.row);
                // The opposite symbol on the colours swapped shows the same cell.
                const CellShape shape = shapeOf(symbols);
                EXPECT_EQ(testing::blockSubPixels(cell.glyph, cell.foreground, cell.background, shape.across, shape.down),
                          testing::blockSubPixels(expected.glyph, expected.foreground, expected.background, shape.across, shape.down))
                    << where << ": shows " << cell.glyph << " " << cell.foreground << " on " << cell.background;
            }
        }
    }
}

// st takes a full block from its font, which leaves a line of the background under it: a cell of
// one colour is a space on that colour, but on the Linux console, which has no bright
// backgrounds and whose own full block fills the cell.
TEST(CellSymbolsTest, ACellOfOneColourIsASpaceOnItButABrightOneOnTheConsole)
{
    Screen screen = blueScreen();
    fillBox(screen, 0, 0, 15, 23, Yellow);  // one whole cell in every set
    for (const CellSymbols symbols : {CellSymbols::halfBlocks, CellSymbols::quadrants, CellSymbols::sextants}) {
        const TerminalPicture picture = shown(screen, symbols);
        EXPECT_EQ(picture.cell(0, 0).glyph, " ") << static_cast<int>(symbols);
        EXPECT_EQ(picture.cell(0, 0).background, Yellow) << static_cast<int>(symbols);
        EXPECT_EQ(picture.cell(5, 5).glyph, " ") << static_cast<int>(symbols);
        EXPECT_EQ(picture.cell(5, 5).background, Blue) << static_cast<int>(symbols);
    }
    CellRenderer console(eightPixelLayout(CellSymbols::halfBlocks), terminalColumns, terminalRows, CellColours::ansi16, true);
    const std::string out = console.render(screen, true);
    TerminalPicture picture(terminalColumns, terminalRows, 8, 16);
    picture.feed(out);
    EXPECT_EQ(picture.cell(0, 0).glyph, "\u2588");
    EXPECT_EQ(picture.cell(0, 0).foreground, Yellow);
    EXPECT_EQ(picture.cell(5, 5).glyph, " ");
    EXPECT_EQ(picture.cell(5, 5).background, Blue);
    EXPECT_FALSE(std::regex_search(out, std::regex("[[;]10[0-7][;m]"))) << "no bright background on the Linux console";
}

struct ClockFrame {
    MemoryPlatform platform;
    ClockFrame(int hour, int minute, int second)
    {
        startUp(platform.state);
        platform.clock.advance(std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second));
        drawRedrawPass(platform.state, readClock(platform.clock.peek()));
    }
};

// The dial's width over its height, in the pixels of a cell of 8 x 16, from the ring of a dial
// with no hands or captions: the outermost yellow sub-pixel at either end of each row and each
// column. One sub-pixel too many or too few at an edge moves this far less than it moves the
// ring's box.
double dialShape(const std::vector<int>& subPixels, const CellLayout& layout)
{
    std::vector<bool> ring(subPixels.size(), false);
    const auto yellow = [&](int x, int y) { return subPixels[static_cast<std::size_t>(y) * layout.width + x] == Yellow; };
    const auto mark = [&](int x, int y) { ring[static_cast<std::size_t>(y) * layout.width + x] = true; };
    for (int y = 0; y < layout.height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < layout.width; ++x)
            if (yellow(x, y)) (first < 0 ? first : last) = x, last = x;
        if (first >= 0) mark(first, y), mark(last, y);
    }
    for (int x = 0; x < layout.width; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < layout.height; ++y)
            if (yellow(x, y)) (first < 0 ? first : last) = y, last = y;
        if (first >= 0) mark(x, first), mark(x, last);
    }
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            if (ring[static_cast<std::size_t>(y) * layout.width + x]) sumX += x, sumY += y, ++count;
    // The ellipse (x / a)^2 + (y / b)^2 = 1 closest to the ring's points, by least squares in
    // p = 1 / a^2 and q = 1 / b^2; how densely the ring is sampled along its length then matters
    // not, as it would to a mean.
    double xxxx = 0, xxyy = 0, yyyy = 0, xx = 0, yy = 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            if (ring[static_cast<std::size_t>(y) * layout.width + x]) {
                const double pixelsX = (x - sumX / count) * 8.0 / layout.across();
                const double pixelsY = (y - sumY / count) * 16.0 / layout.down();
                const double u = pixelsX * pixelsX, v = pixelsY * pixelsY;
                xxxx += u * u, xxyy += u * v, yyyy += v * v, xx += u, yy += v;
            }
    const double determinant = xxxx * yyyy - xxyy * xxyy;
    const double p = (xx * yyyy - yy * xxyy) / determinant;
    const double q = (yy * xxxx - xx * xxyy) / determinant;
    return std::sqrt(q / p);
}

// The clock's frames, shown in cells and read back into sub-pixels, against the screen reduced to
// the same sub-pixels: the share that comes back exactly (only cells where three colours meet
// may differ, and as showsScreen allows), and the dial round within 2 per cent.
TEST(CellSymbolsTest, TheClockReadBackFromTheCellsIsTheReducedFrameAndTheDialStaysRound)
{
    for (const TerminalSize& size : {TerminalSize{80, 24, 8, 16}, TerminalSize{200, 60, 8, 16}})
        for (const CellSymbols symbols : {CellSymbols::halfBlocks, CellSymbols::quadrants, CellSymbols::sextants}) {
            long same = 0, all = 0;
            for (const auto& [hour, minute, second] : {std::tuple{10, 10, 0}, {3, 40, 17}, {7, 22, 45}, {12, 0, 30}}) {
                ClockFrame frame(hour, minute, second);
                const Screen& screen = *frame.platform.screen;
                const CellLayout layout = cellLayout(size, symbols);
                CellRenderer renderer(layout, size.columns, size.rows, CellColours::ansi16, false);
                TerminalPicture picture(size.columns, size.rows, 8, 16);
                picture.feed(renderer.render(screen, true));
                ASSERT_TRUE(testing::showsScreen(picture, screen, TerminalDisplay::Mode::cells, size, symbols));
                const std::vector<int> shown = testing::decodedSubPixels(picture, layout);
                const std::vector<int> reduced = testing::reducedSubPixels(screen, layout);
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    if (shown[i] == testing::notABlock) continue;
                    ++all;
                    same += shown[i] == reduced[i];
                }
            }
            MemoryPlatform dial;
            startUp(dial.state);
            const CellLayout layout = cellLayout(size, symbols);
            CellRenderer renderer(layout, size.columns, size.rows, CellColours::ansi16, false);
            TerminalPicture picture(size.columns, size.rows, 8, 16);
            picture.feed(renderer.render(*dial.screen, true));
            const double shape = dialShape(testing::decodedSubPixels(picture, layout), layout);
            EXPECT_NEAR(shape, 1.0, 0.02) << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols);
            const double fidelity = static_cast<double>(same) / static_cast<double>(all);
            std::cout << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols) << ": " << same << " of " << all
                      << " sub-pixels as reduced (" << fidelity * 100 << " %), the dial " << shape << " as wide as high\n";
            EXPECT_GE(fidelity, 0.995) << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols);
        }
}

TEST(CellSymbolsTest, EachTerminalGetsTheFinestSetItIsKnownToDraw)
{
    struct Case {
        const char* what;
        TerminalEnvironment environment;
        std::string name;
        int type;
        int version;
        CellSymbols expected;
    };
    const TerminalEnvironment xterm{"xterm-256color", "", false, false};
    const std::vector<Case> cases = {
        {"kitty", xterm, "kitty(0.26.5)", 1, 4000, CellSymbols::sextants},
        {"Konsole", xterm, "Konsole 22.12.3", 1, 115, CellSymbols::sextants},
        {"foot", xterm, "foot(1.13.1)", 1, 11301, CellSymbols::sextants},
        {"VTE 0.70", xterm, "", 65, 7006, CellSymbols::sextants},
        {"VTE 0.62", xterm, "", 65, 6203, CellSymbols::quadrants},
        {"xterm", xterm, "XTerm(379)", 41, 379, CellSymbols::quadrants},
        {"a terminal that names itself not", xterm, "", -1, 0, CellSymbols::quadrants},
        {"kitty inside tmux", {"tmux-256color", "", true, false}, "kitty(0.26.5)", 65, 7006, CellSymbols::quadrants},
        {"VTE inside GNU screen", {"screen", "", false, true}, "", 65, 7006, CellSymbols::quadrants},
        {"the Linux console", {"linux", "", false, false}, "", -1, 0, CellSymbols::halfBlocks},
    };
    for (const Case& c : cases) {
        TerminalCapabilities capabilities;
        capabilities.name = c.name;
        capabilities.terminalType = c.type;
        capabilities.terminalVersion = c.version;
        EXPECT_EQ(drawnCellSymbols(c.environment, capabilities), c.expected) << c.what;
    }
}

TEST(CellSymbolsTest, VteIsKnownByItsSecondaryAttributes)
{
    TerminalInput input;
    input.feed("\x1b[>65;7006;1c\x1b[?65;1;9c");
    TerminalCapabilities capabilities;
    while (input.hasReply()) capabilities.apply(input.takeReply());
    EXPECT_EQ(capabilities.terminalType, 65);
    EXPECT_EQ(capabilities.terminalVersion, 7006);
    EXPECT_TRUE(capabilities.answered);
    EXPECT_FALSE(input.hasKey());
}

}  // namespace
}  // namespace dialclock

namespace dialclock {
namespace {

// The program shows the blue fill first and draws the dial over it as damage. A one-pixel ring
// over sub-pixels of 2 x 2 or 2 x 3 screen pixels often fills half of one: it must show there.
TEST(CellSymbolsTest, TheDialDrawnOverTheShownBlueFillShowsWhole)
{
    for (const CellSymbols symbols : {CellSymbols::halfBlocks, CellSymbols::quadrants, CellSymbols::sextants})
        for (const TerminalSize& size : {TerminalSize{80, 24, 8, 16}, TerminalSize{200, 60, 8, 16}, TerminalSize{200, 60, 9, 17},
                                         TerminalSize{200, 60, 9, 19}, TerminalSize{200, 60, 0, 0}}) {
            Screen screen = blueScreen();
            CellRenderer renderer(cellLayout(size, symbols), size.columns, size.rows, CellColours::ansi16, false);
            TerminalPicture picture(size.columns, size.rows, 8, 16);
            picture.feed(renderer.render(screen, true));
            screen.clearDamage();
            drawDial(screen, makeDialGeometry());
            picture.feed(renderer.render(screen, false));
            EXPECT_TRUE(testing::showsScreen(picture, screen, TerminalDisplay::Mode::cells, size, symbols))
                << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols);
            // Closed: every sub-pixel over a pixel of the ring (radius 200 round (320, 240)) is
            // yellow, also where it covers as many pixels of the blue.
            const CellLayout layout = cellLayout(size, symbols);
            const std::vector<int> shown = testing::decodedSubPixels(picture, layout);
            int gaps = 0;
            for (int y = 0; y < layout.height; ++y)
                for (int x = 0; x < layout.width; ++x) {
                    const SourceRange columns = sourceRange(x, layout.width, Screen::width), rows = sourceRange(y, layout.height, Screen::height);
                    bool ring = false;
                    for (int sy = rows.first; sy < rows.end; ++sy)
                        for (int sx = columns.first; sx < columns.end; ++sx)
                            ring = ring || (screen.pixel(sx, sy) == Yellow && std::abs(std::hypot(sx - 320, sy - 240) - 200) < 1);
                    gaps += ring && shown[static_cast<std::size_t>(y) * layout.width + x] != Yellow;
                }
            EXPECT_EQ(gaps, 0) << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols);
        }
}

}  // namespace
}  // namespace dialclock
