/*
 * Checks a decoded terminal picture against the screen it should show and answers with a gtest
 * result. showsScreen turns away a picture with decoding problems, then picks a check by mode.
 * Kitty and sixel pictures are compared pixel by pixel at the layout's place and scale, while
 * cells are compared with the screen reduced to the same grid of sub-pixels, with some freedom
 * where a cell needs more than two colours. Each check gathers its mismatches in one Differences
 * object, which makes the final message. Callers can also get both sub-pixel grids, decoded and
 * reduced, to compare for themselves.
 */
#include "ShowsScreen.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "BlockGlyphs.h"
#include "SubPixelColour.h"
#include "platform/terminal/CellRenderer.h"

namespace dialclock::testing {

namespace {

// Counts the pixels (or half-cells) that differ and keeps the first for the message.
class Differences {
public:
    void compare(int x, int y, int expected, int actual)
    {
        if (actual == expected) return;
        // The count goes up for every mismatch, but only the one that finds it at zero goes on to
        // build the text, so a wholly wrong picture does not format a message for each pixel.
        if (count_++ > 0) return;
        std::ostringstream first;
        first << '(' << x << ", " << y << ") expected " << expected << " got " << actual;
        first_ = first.str();
    }

    ::testing::AssertionResult result(const char* what) const
    {
        if (count_ == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count_ << " " << what << " differ, the first at " << first_;
    }

private:
    int count_ = 0;
    std::string first_;
};

// The whole picture as one image at its place, with patches over it as the terminal stacks them.
::testing::AssertionResult showsKitty(const TerminalPicture& picture, const Screen& screen, const TerminalSize& size)
{
    const std::optional<PixelLayout> layout = pixelLayout(size);
    if (!layout) return ::testing::AssertionFailure() << "no pixel layout for this size";
    const int width = Screen::width * layout->scale;
    const int height = Screen::height * layout->scale;
    int wholeImages = 0;
    for (const auto& [id, image] : picture.kittyImages()) {
        // As large as the picture, or enlarged by the terminal to at least its size.
        const bool wholeSize = image.width == width && image.height == height;
        // A small image stretched by the terminal counts as the whole picture too; a patch is
        // neither full size nor stretched to cover it, and is passed over.
        const bool enlargedToFill = image.shownWidth != image.width && image.shownWidth >= width && image.shownHeight >= height;
        if (!wholeSize && !enlargedToFill) continue;
        ++wholeImages;
        // An offset inside the cell fails here as well. The message gives just the cells, so equal
        // numbers in it mean that an offset was not zero.
        if (image.column != layout->column || image.row != layout->row || image.offsetX != 0 || image.offsetY != 0)
            return ::testing::AssertionFailure() << "image placed at cell " << image.column << ", " << image.row << "; expected cell "
                                                 << layout->column << ", " << layout->row;
    }
    // None means that no picture is up, and two or more that an old one was left under or over the
    // new one, which the pixels alone might not show.
    if (wholeImages != 1)
        return ::testing::AssertionFailure() << wholeImages << " kitty images of " << width << " x " << height << " shown, expected 1";
    const int left = layout->column * layout->cellWidth;
    const int top = layout->row * layout->cellHeight;
    Differences differences;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* rgb = picture.kittyPixel(left + x, top + y);
            // Each screen pixel covers scale x scale terminal pixels: at scale 2, columns 10 and
            // 11 are both compared with screen column 5.
            differences.compare(x, y, screen.pixel(x / layout->scale, y / layout->scale), paletteIndexOf(rgb[0], rgb[1], rgb[2]));
        }
    return differences.result("kitty pixels");
}

::testing::AssertionResult showsSixel(const TerminalPicture& picture, const Screen& screen, const TerminalSize& size)
{
    const std::optional<PixelLayout> layout = pixelLayout(size, 1);
    if (!layout) return ::testing::AssertionFailure() << "no pixel layout for this size";
    return showsEnlargedSixel(picture, screen, *layout);
}

// A cell's sub-pixels as shown and as the frame reduced to sub-pixels has them. Where it has at
// most two colours the cell shows them exactly. Where it has more, the cell shows two of them:
// every sub-pixel not of its background colour is lit, so that lines meeting there do not break,
// and the second hand's light red is among the two.
void compareCell(Differences& differences, int x, int y, const std::vector<int>& expected, const std::vector<int>& shown)
{
    std::vector<int> colours;
    for (const int colour : expected)
        if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    // The shape of the cell follows from its number of sub-pixels: 4 is 2 x 2, 6 is 2 x 3, and
    // otherwise they stand in one column. It is needed only to say where a mismatch lies.
    const int across = static_cast<int>(expected.size()) == 4 || expected.size() == 6 ? 2 : 1;
    const auto at = [&](std::size_t i) { return std::pair{x + static_cast<int>(i) % across, y + static_cast<int>(i) / across}; };
    if (colours.size() <= 2) {
        for (std::size_t i = 0; i < expected.size(); ++i) differences.compare(at(i).first, at(i).second, expected[i], shown[i]);
        return;
    }
    std::vector<int> used;
    for (const int colour : shown)
        if (std::find(used.begin(), used.end(), colour) == used.end()) used.push_back(colour);
    // A cell without light red in the frame passes this; one that has it must show it.
    const bool redShown = std::find(colours.begin(), colours.end(), int{LightRed}) == colours.end() ||
                          std::find(used.begin(), used.end(), int{LightRed}) != used.end();
    if (used.size() != 2 || !redShown) {
        // A negative value matches no colour, so this is always counted, and it tells the reason:
        // -101 for a cell of one colour, -102 for two colours without the light red.
        differences.compare(x, y, colours.front(), -100 - static_cast<int>(used.size()));
        return;
    }
    // The background is whichever of the two shows where the frame has it.
    for (const int background : used) {
        // With blue, blue, yellow, light red expected, a cell showing blue, blue, light red, light
        // red fits with blue as background. Blue followed by three light reds fits neither way, as
        // the second blue is lost.
        const int foreground = background == used[0] ? used[1] : used[0];
        bool fits = std::find(colours.begin(), colours.end(), background) != colours.end();
        for (std::size_t i = 0; fits && i < expected.size(); ++i) fits = shown[i] == (expected[i] == background ? background : foreground);
        if (fits) return;
    }
    // Two colours were shown, light red among them if needed, but neither works as the background;
    // -99 tells this from the failures above.
    differences.compare(x, y, colours.front(), -99);
}

::testing::AssertionResult showsCells(const TerminalPicture& picture, const Screen& screen, const TerminalSize& size,
                                      std::optional<CellSymbols> symbols)
{
    // The symbols set how many sub-pixels a cell has, so both sides must use the same ones; when
    // the caller names none, they are read off the picture.
    const CellLayout layout = cellLayout(size, symbols ? *symbols : shownSymbols(picture));
    const std::vector<int> expected = reducedSubPixels(screen, layout);
    Differences differences;
    const int across = layout.across(), down = layout.down();
    std::vector<int> expectedCell(static_cast<std::size_t>(across * down)), shownCell(expectedCell.size());
    for (int row = 0; row < layout.rows(); ++row)
        for (int column = 0; column < layout.columns(); ++column) {
            const TerminalPicture::Cell& cell = picture.cell(layout.column + column, layout.row + row);
            const std::optional<BlockGlyph> glyph = blockGlyph(cell.glyph);
            if (!glyph) continue;  // a character
            // The sub-pixels of a cell that the picture's last row or column leaves over are black.
            for (int i = 0; i < across * down; ++i) {
                const int x = column * across + i % across, y = row * down + i / across;
                // The test also guards the lookup: with 81 sub-pixels across and two to a cell,
                // the last cell reaches x = 81, which would read the start of the next row.
                const bool inside = x < layout.width && y < layout.height;
                expectedCell[static_cast<std::size_t>(i)] = inside ? expected[static_cast<std::size_t>(y) * layout.width + x] : int{Black};
                shownCell[static_cast<std::size_t>(i)] = glyph->lights(i % across, i / across, across, down) ? cell.foreground : cell.background;
            }
            compareCell(differences, column * across, row * down, expectedCell, shownCell);
        }
    return differences.result("sub-pixels");
}

}  // namespace

::testing::AssertionResult showsEnlargedSixel(const TerminalPicture& picture, const Screen& screen, const PixelLayout& layout)
{
    // Repeated from showsScreen because callers can come here directly with a layout of their own.
    if (!picture.problems().empty()) return ::testing::AssertionFailure() << "decoding: " << picture.problems().front();
    const int left = layout.column * layout.cellWidth;
    const int top = layout.row * layout.cellHeight;
    const int scale = layout.scale;
    Differences differences;
    for (int y = 0; y < Screen::height * scale; ++y)
        for (int x = 0; x < Screen::width * scale; ++x)
            differences.compare(x, y, screen.pixel(x / scale, y / scale), picture.sixelPixel(left + x, top + y));
    return differences.result("sixel pixels");
}

::testing::AssertionResult showsScreen(const TerminalPicture& picture, const Screen& screen, PictureMode mode,
                                       const TerminalSize& size, std::optional<CellSymbols> symbols)
{
    if (!picture.problems().empty()) return ::testing::AssertionFailure() << "decoding: " << picture.problems().front();
    switch (mode) {
    case PictureMode::kitty: return showsKitty(picture, screen, size);
    case PictureMode::sixel: return showsSixel(picture, screen, size);
    case PictureMode::cells: return showsCells(picture, screen, size, symbols);
    case PictureMode::none: break;
    }
    return ::testing::AssertionFailure() << "a picture in no mode shows nothing";
}

// Judges by the finest glyph found anywhere on the terminal, since the picture's place is not
// known before its symbols are. A picture that happens to use none of its finer glyphs is taken
// for a coarser kind.
CellSymbols shownSymbols(const TerminalPicture& picture)
{
    CellSymbols finest = CellSymbols::halfBlocks;
    for (int row = 0; row < picture.rows(); ++row)
        for (int column = 0; column < picture.columns(); ++column) {
            const std::optional<BlockGlyph> glyph = blockGlyph(picture.cell(column, row).glyph);
            if (!glyph) continue;
            // Nothing is finer, so the search can end, whereas a quadrant is only noted because a
            // sextant may still follow.
            if (glyph->down == 3) return CellSymbols::sextants;
            if (glyph->across == 2) finest = CellSymbols::quadrants;
        }
    return finest;
}

// Gives the shown colours row by row, layout.width to a row. Cells holding something other than a
// block glyph keep notABlock, where showsCells skips them.
std::vector<int> decodedSubPixels(const TerminalPicture& picture, const CellLayout& layout)
{
    std::vector<int> subPixels(static_cast<std::size_t>(layout.width) * layout.height, notABlock);
    const int across = layout.across(), down = layout.down();
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            // Division finds the cell and the remainder the place in it: with 2 x 3 sub-pixels to
            // a cell, (5, 7) is place (1, 1) of cell (2, 2), counted from the layout's corner.
            const TerminalPicture::Cell& cell = picture.cell(layout.column + x / across, layout.row + y / down);
            const std::optional<BlockGlyph> glyph = blockGlyph(cell.glyph);
            if (!glyph) continue;
            subPixels[static_cast<std::size_t>(y) * layout.width + x] =
                glyph->lights(x % across, y % down, across, down) ? cell.foreground : cell.background;
        }
    return subPixels;
}

// Uses the same order as decodedSubPixels, so the same index means the same sub-pixel in both when
// they are given the same layout.
std::vector<int> reducedSubPixels(const Screen& screen, const CellLayout& layout)
{
    std::vector<int> subPixels(static_cast<std::size_t>(layout.width) * layout.height);
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) subPixels[static_cast<std::size_t>(y) * layout.width + x] = subPixelColour(screen, layout, x, y);
    return subPixels;
}

}  // namespace dialclock::testing
