#include "ShowsScreen.h"

#include <optional>
#include <sstream>
#include <string>

#include "platform/terminal/CellRenderer.h"

namespace dialclock::testing {

namespace {

// Counts the pixels (or half-cells) that differ and keeps the first for the message.
class Differences {
public:
    void compare(int x, int y, int expected, int actual)
    {
        if (actual == expected) return;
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
        if (image.width != width || image.height != height) continue;
        ++wholeImages;
        if (image.column != layout->column || image.row != layout->row || image.offsetX != 0 || image.offsetY != 0)
            return ::testing::AssertionFailure() << "image placed at cell " << image.column << ", " << image.row << "; expected cell "
                                                 << layout->column << ", " << layout->row;
    }
    if (wholeImages != 1)
        return ::testing::AssertionFailure() << wholeImages << " kitty images of " << width << " x " << height << " shown, expected 1";
    const int left = layout->column * layout->cellWidth;
    const int top = layout->row * layout->cellHeight;
    Differences differences;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* rgb = picture.kittyPixel(left + x, top + y);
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

::testing::AssertionResult showsCells(const TerminalPicture& picture, const Screen& screen, const TerminalSize& size)
{
    const CellLayout layout = cellLayout(size);
    Differences differences;
    for (int row = 0; row < layout.rows(); ++row)
        for (int column = 0; column < layout.width; ++column) {
            const TerminalPicture::Cell& cell = picture.cell(layout.column + column, layout.row + row);
            if (cell.glyph != "\u2580" && cell.glyph != "\u2584" && cell.glyph != "\u2588" && cell.glyph != " ") continue;
            int top = cell.background, bottom = cell.background;
            if (cell.glyph == "\u2580") top = cell.foreground;
            else if (cell.glyph == "\u2584") bottom = cell.foreground;
            else if (cell.glyph == "\u2588") top = bottom = cell.foreground;
            differences.compare(column, 2 * row, subPixelColour(screen, layout, column, 2 * row), top);
            differences.compare(column, 2 * row + 1, subPixelColour(screen, layout, column, 2 * row + 1), bottom);
        }
    return differences.result("half-cells");
}

}  // namespace

::testing::AssertionResult showsEnlargedSixel(const TerminalPicture& picture, const Screen& screen, const PixelLayout& layout)
{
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
                                       const TerminalSize& size)
{
    if (!picture.problems().empty()) return ::testing::AssertionFailure() << "decoding: " << picture.problems().front();
    switch (mode) {
    case PictureMode::kitty: return showsKitty(picture, screen, size);
    case PictureMode::sixel: return showsSixel(picture, screen, size);
    case PictureMode::cells: return showsCells(picture, screen, size);
    case PictureMode::none: break;
    }
    return ::testing::AssertionFailure() << "a picture in no mode shows nothing";
}

}  // namespace dialclock::testing
