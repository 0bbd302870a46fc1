#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/PictureLayout.h"

namespace dialclock {
namespace {

TEST(PictureLayoutTest, LargestWholeScaleCentredOnCellsClearOfTheBottomRow)
{
    struct Case {
        TerminalSize size;
        int largestScale;
        std::optional<PixelLayout> expected;
    };
    const std::vector<Case> cases = {
        {{120, 45, 8, 16}, 0, PixelLayout{1, 20, 7, 80, 30, 8, 16}},
        {{240, 90, 8, 16}, 0, PixelLayout{2, 40, 14, 160, 60, 8, 16}},
        {{240, 90, 8, 16}, 1, PixelLayout{1, 80, 29, 80, 30, 8, 16}},
        {{80, 31, 8, 16}, 0, PixelLayout{1, 0, 0, 80, 30, 8, 16}},
        {{80, 30, 8, 16}, 0, std::nullopt},  // the bottom row stays free
        {{120, 45, 7, 15}, 0, PixelLayout{1, 14, 6, 92, 32, 7, 15}},
        {{120, 45, 0, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelLayout(c.size, c.largestScale), c.expected) << c.size.columns << " x " << c.size.rows;
}

// The picture's cost is bounded by the largest useful picture, not by the terminal: a scale of 9
// fills an 8K screen's 4320 rows; half-block cells take at most 640 x 241 cells of a terminal.
TEST(PictureLayoutTest, HugeTerminalsGetTheLargestUsefulPictureCentred)
{
    struct Case {
        TerminalSize size;
        std::optional<PixelLayout> pixels;
        CellWindow window;
    };
    const std::vector<Case> cases = {
        {{720, 271, 8, 16}, PixelLayout{9, 0, 0, 720, 270, 8, 16}, {40, 15, {640, 241, 8, 16}}},
        {{10000, 10000, 8, 16}, PixelLayout{9, 4640, 4864, 720, 270, 8, 16}, {4680, 4879, {640, 241, 8, 16}}},
        {{65535, 65535, 8, 16}, PixelLayout{9, 32407, 32632, 720, 270, 8, 16}, {32447, 32647, {640, 241, 8, 16}}},
        {{1000, 1000, 1024, 1024}, PixelLayout{9, 497, 497, 6, 5, 1024, 1024}, {180, 379, {640, 241, 1024, 1024}}},
        {{700, 100, 0, 0}, std::nullopt, {30, 0, {640, 100, 0, 0}}},
        {{1, 1, 8, 16}, std::nullopt, {0, 0, {1, 1, 8, 16}}},
        // 80,000 x 160,000 pixels, wrapped past 65,535 into 14,464 x 28,928: cells of 1 x 2.
        {{10000, 10000, 1, 2}, std::nullopt, {4680, 4879, {640, 241, 1, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelLayout(c.size), c.pixels) << c.size.columns << " x " << c.size.rows;
        EXPECT_EQ(cellWindow(c.size), c.window) << c.size.columns << " x " << c.size.rows;
    }
    EXPECT_EQ(cellLayout(cellWindow({65535, 65535, 0, 0}).size), (CellLayout{0, 0, 640, 480}));
    EXPECT_EQ(pictureSurroundings({65535, 65535, 8, 16}, 720, 271), (Rect{32407, 32632, 720, 271})) << "round the pixels";
    EXPECT_EQ(pictureSurroundings({65535, 65535, 8, 16}, 640, 241), (Rect{32447, 32647, 640, 241})) << "round the cells";
    EXPECT_EQ(pictureSurroundings({80, 24, 8, 16}, 80, 31), (Rect{0, 0, 80, 24})) << "a terminal no larger is painted whole";
}

// Every size from 1 x 1 to 65535 x 65535, any cell size: each layout stands inside the terminal
// (pixels clear of the bottom row) and within the largest useful picture.
TEST(PictureLayoutTest, EveryTerminalSizeGetsALayoutInsideIt)
{
    const int lengths[] = {1, 2, 3, 7, 24, 31, 80, 241, 640, 641, 1000, 10000, 65535};
    const std::pair<int, int> cells[] = {{0, 0}, {1, 1}, {6, 13}, {8, 16}, {1024, 1024}, {1025, 2}};
    for (const int columns : lengths)
        for (const int rows : lengths)
            for (const auto& [cellWidth, cellHeight] : cells) {
                const TerminalSize size{columns, rows, cellWidth, cellHeight};
                const std::string name = std::to_string(columns) + " x " + std::to_string(rows) + " of " +
                                         std::to_string(cellWidth) + " x " + std::to_string(cellHeight);
                const CellWindow window = cellWindow(size);
                EXPECT_TRUE(window.column >= 0 && window.row >= 0 && window.column + window.size.columns <= columns &&
                            window.row + window.size.rows <= rows && window.size.columns <= 640 && window.size.rows <= 241)
                    << name;
                const CellLayout layout = cellLayout(window.size);
                EXPECT_TRUE(layout.column >= 0 && layout.row >= 0 && layout.column + layout.width <= window.size.columns &&
                            layout.row + layout.rows() <= window.size.rows && layout.width >= 1 && layout.height <= 480)
                    << name;
                for (const std::optional<PixelLayout>& pixels : {pixelLayout(size), reducedPixelLayout(size)}) {
                    if (!pixels) continue;
                    EXPECT_TRUE(pixels->column >= 0 && pixels->row >= 0 && pixels->column + pixels->columns <= columns &&
                                pixels->row + pixels->rows <= rows - 1 && pixels->scale <= 9 &&
                                pixels->width() <= pixels->columns * cellWidth && pixels->height() <= pixels->rows * cellHeight)
                        << name;
                }
            }
}

TEST(PictureLayoutTest, CellsKeepTheDialRound)
{
    const std::vector<std::pair<TerminalSize, CellLayout>> cases = {
        {{80, 24, 0, 0}, {9, 0, 61, 46}},
        {{80, 24, 8, 16}, {9, 0, 61, 46}},
        {{100, 80, 8, 16}, {0, 20, 100, 75}},
        {{1000, 400, 8, 16}, {180, 79, 640, 480}},
        {{120, 45, 10, 20}, {1, 0, 117, 88}},  // square sub-pixels: 4 to 3 in them
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(cellLayout(size), expected) << size.columns << " x " << size.rows;
}

TEST(PictureLayoutTest, ReducedToTheLargestSizeOfTheScreensShape)
{
    struct Case {
        TerminalSize size;
        int largestWidth;
        int largestHeight;
        std::optional<PixelLayout> expected;
    };
    // {scale, column, row, columns, rows, cellWidth, cellHeight, reducedWidth, reducedHeight}
    const std::vector<Case> cases = {
        // 640 x 368 free above the bottom row: the height decides, 368 * 4 / 3 = 490.
        {{80, 24, 8, 16}, 0, 0, PixelLayout{1, 9, 0, 62, 23, 8, 16, 490, 368}},
        // 800 x 304: the height decides again.
        {{100, 20, 8, 16}, 0, 0, PixelLayout{1, 24, 0, 51, 19, 8, 16, 405, 304}},
        // Wide enough but limited by the terminal's image size.
        {{120, 45, 8, 16}, 400, 400, PixelLayout{1, 35, 12, 50, 19, 8, 16, 400, 300}},
        {{120, 45, 8, 16}, 0, 0, std::nullopt},  // fits unreduced
        {{80, 24, 0, 0}, 0, 0, std::nullopt},    // pixel sizes unknown
        {{7, 6, 8, 16}, 0, 0, std::nullopt},     // 56 pixels across: cells do as well
    };
    for (const Case& c : cases)
        EXPECT_EQ(reducedPixelLayout(c.size, c.largestWidth, c.largestHeight), c.expected) << c.size.columns << " x " << c.size.rows;
}

}  // namespace
}  // namespace dialclock
