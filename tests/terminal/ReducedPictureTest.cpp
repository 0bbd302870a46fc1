// Making the screen smaller for a terminal window that cannot hold it: no one-pixel line or dot
// may disappear, whatever the factor, and the picture keeps its shape.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/ReducedPicture.h"
#include "screen/Screen.h"

namespace dialclock {
namespace {

// Blue, with a one-pixel yellow line across at row 237, a one-pixel light red line down at
// column 333, and a lone black dot at (17, 451).
std::unique_ptr<Screen> linesScreen()
{
    auto screen = std::make_unique<Screen>();
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen->setPixel(x, y, Blue);
    for (int x = 0; x < Screen::width; ++x) screen->setPixel(x, 237, Yellow);
    for (int y = 0; y < Screen::height; ++y) screen->setPixel(333, y, LightRed);
    screen->setPixel(17, 451, Black);
    return screen;
}

int count(const IndexImage& image, ColourIndex colour)
{
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

TEST(ReducedPictureTest, OnePixelLinesAndDotsSurviveEveryFactor)
{
    const auto screen = linesScreen();
    // From barely smaller, through exactly half (where a line covers half of each block and a
    // majority or fewest-wins rule would tie), to a tenth.
    for (const int width : {639, 600, 512, 490, 427, 320, 213, 160, 100, 64}) {
        const int height = width * 3 / 4;
        ReducedPicture reduced(width, height);
        reduced.rebuild(*screen);
        const IndexImage& image = reduced.image();
        ASSERT_EQ(image.width, width);
        int rowsWithRed = 0;
        for (int y = 0; y < height; ++y) {
            int red = 0;
            for (int x = 0; x < width; ++x) red += image.at(x, y) == LightRed;
            rowsWithRed += red == 1;
        }
        int columnsWithYellow = 0;
        for (int x = 0; x < width; ++x) {
            int yellow = 0;
            for (int y = 0; y < height; ++y) yellow += image.at(x, y) == Yellow;
            columnsWithYellow += yellow == 1;
        }
        // The crossing is one pixel, and goes to the colour with fewer pixels there: either may.
        EXPECT_GE(rowsWithRed, height - 1) << width << ": the line down is one pixel in each row";
        EXPECT_GE(columnsWithYellow, width - 1) << width << ": the line across is one pixel in each column";
        EXPECT_EQ(count(image, Black), 1) << width << ": the dot, darker than the background, stays";
        EXPECT_EQ(count(image, Blue) + count(image, Yellow) + count(image, LightRed) + 1, width * height) << width;
    }
}

TEST(ReducedPictureTest, TheFullSizeIsTheScreenAndUpdatesMatchARebuild)
{
    auto screen = linesScreen();
    ReducedPicture same(Screen::width, Screen::height);
    same.rebuild(*screen);
    for (int y = 0; y < Screen::height; y += 7)
        for (int x = 0; x < Screen::width; x += 3) ASSERT_EQ(same.image().at(x, y), screen->pixel(x, y)) << x << "," << y;

    ReducedPicture updated(490, 367);
    updated.rebuild(*screen);
    screen->clearDamage();
    for (int x = 100; x < 180; ++x) screen->setPixel(x, 300 + x / 4, LightCyan);  // a new line
    for (int x = 0; x < Screen::width; ++x) screen->setPixel(x, 237, Blue);        // an old one gone
    for (const Rect& area : {Rect{100, 325, 80, 20}, Rect{0, 237, 640, 1}}) updated.update(*screen, area);
    ReducedPicture rebuilt(490, 367);
    rebuilt.rebuild(*screen);
    EXPECT_EQ(updated.image().pixels, rebuilt.image().pixels);
}

// Every reduced pixel by reducedColour over its block, one at a time: the definition itself.
std::vector<ColourIndex> reducedOneByOne(const Screen& screen, const ReducedPicture& reduced, ColourIndex background)
{
    std::vector<ColourIndex> pixels;
    for (int y = 0; y < reduced.image().height; ++y)
        for (int x = 0; x < reduced.image().width; ++x) pixels.push_back(reducedColour(screen, reduced.block(x, y), background));
    return pixels;
}

// Scattered dots, short runs and rectangles of random colours, over a background that stays the
// most common colour, drawn and updated again and again: the update reduces only the blocks the
// damage reaches, skipping runs of background a word at a time, and must give what reducing every
// block gives, at sizes whose blocks are one pixel, one or two, two, and up to ten.
TEST(ReducedPictureTest, UpdatesOverRandomDamageMatchEveryBlockReducedOnItsOwn)
{
    std::mt19937 random(20261231);
    const auto below = [&](int end) { return std::uniform_int_distribution<int>(0, end - 1)(random); };
    for (const int width : {640, 490, 427, 320, 64}) {
        Screen screen;
        for (int y = 0; y < Screen::height; ++y)
            for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, Blue);
        ReducedPicture reduced(width, width * 3 / 4);
        reduced.rebuild(screen);
        for (int round = 0; round < 40; ++round) {
            screen.clearDamage();
            for (int shape = 0; shape < 12; ++shape) {
                const int x = below(Screen::width), y = below(Screen::height);
                const int across = 1 + below(shape % 3 == 0 ? 1 : 40), down = 1 + below(shape % 3 == 2 ? 30 : 2);
                const auto colour = static_cast<ColourIndex>(below(3) == 0 ? Blue : below(16));
                for (int row = y; row < y + down; ++row)
                    for (int column = x; column < x + across; ++column) screen.setPixel(column, row, colour);
            }
            const Damage& damage = screen.damage();
            for (int y = std::max(0, damage.top()); y <= damage.bottom(); ++y)
                if (const Damage::Span& span = damage.row(y); !span.empty()) reduced.update(screen, {span.first, y, span.last - span.first + 1, 1});
            ASSERT_EQ(reduced.image().pixels, reducedOneByOne(screen, reduced, Blue)) << width << " wide, round " << round;
        }
    }
}

// The background is the colour of most pixels, counted one by one, whether they come in whole
// runs of eight or mixed with others: 281 rows of yellow (179,840 pixels) against 199 rows where
// seven of every eight are light red (111,440) and the eighth black. At half size the blocks of
// reduced row 140 hold screen rows 280 (yellow) and 281: with yellow the background they show
// light red, and were light red taken for it they would show yellow.
TEST(ReducedPictureTest, TheBackgroundIsTheMostCommonColourPixelByPixel)
{
    Screen screen;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, y < 281 ? Yellow : x % 8 == 3 ? Black : LightRed);
    ReducedPicture reduced(320, 240);
    reduced.rebuild(screen);
    EXPECT_EQ(reduced.image().at(0, 140), LightRed);
    EXPECT_EQ(reduced.image().pixels, reducedOneByOne(screen, reduced, Yellow));
}

// A text's glyphs are blanked wherever they lie: every reduced pixel whose block holds any pixel
// of the area, and no other. At 490 of 640 columns, reduced column c starts at screen column
// c * 640 / 490, rounded down: 220 at 287, 221 at 288, 269 at 351, 270 at 352. So x 288 to 351
// (the time's cells) meets 221 to 269; in 367 of 480 rows, y 160 to 175 meets rows 123 (from
// 160.9, so 160) to 134 (175.2). At half size a block is two pixels: x 3 to 4 meets 1 and 2.
TEST(ReducedPictureTest, FillOverPaintsEveryBlockTheAreaMeets)
{
    struct Case {
        int width;
        Rect area;
        int firstColumn, endColumn, firstRow, endRow;
    };
    for (const Case& c : {Case{490, {288, 160, 64, 16}, 221, 270, 123, 135}, Case{320, {3, 0, 2, 1}, 1, 3, 0, 1},
                          Case{640, {5, 7, 3, 2}, 5, 8, 7, 9}}) {
        Screen screen;
        ReducedPicture reduced(c.width, c.width * 3 / 4);
        reduced.rebuild(screen);
        reduced.fillOver(c.area, Yellow);
        const IndexImage& image = reduced.image();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const bool inside = x >= c.firstColumn && x < c.endColumn && y >= c.firstRow && y < c.endRow;
                ASSERT_EQ(image.at(x, y), inside ? Yellow : Black) << "width " << c.width << " at (" << x << ", " << y << ")";
            }
    }
}

}  // namespace
}  // namespace dialclock
