#include "ShownPicture.h"

#include <ctime>

#include "platform/terminal/CellRenderer.h"
#include "support/ExpectedFrame.h"

namespace dialclock::testing {

namespace {

constexpr char wholeRepaint[] = "\x1b[0;40m\x1b[2J";

LocalTime localTimeOf(std::time_t seconds, std::int32_t nanosecond)
{
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, nanosecond};
}

}  // namespace

TerminalPicture pictureSinceLastRepaint(const std::string& output, const TerminalSize& size)
{
    TerminalPicture picture(size.columns, size.rows, size.cellWidth, size.cellHeight);
    const std::size_t start = output.rfind(wholeRepaint);
    picture.feed(std::string_view(output).substr(start == std::string::npos ? 0 : start));
    return picture;
}

::testing::AssertionResult showsScreen(const TerminalPicture& picture, const Screen& screen, PictureMode mode,
                                       const TerminalSize& size)
{
    if (!picture.problems().empty()) return ::testing::AssertionFailure() << "decoding: " << picture.problems().front();
    int differing = 0;
    std::string first;
    auto differ = [&](int x, int y, int expected, int actual) {
        if (differing++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") expected " + std::to_string(expected) + " got " +
                    std::to_string(actual);
    };
    if (mode == PictureMode::kitty) {
        const std::optional<PixelLayout> layout = pixelLayout(size);
        if (!layout) return ::testing::AssertionFailure() << "no pixel layout for this size";
        if (picture.kittyImages().size() != 1) return ::testing::AssertionFailure() << picture.kittyImages().size() << " kitty images shown";
        const auto& image = picture.kittyImages().begin()->second;
        if (image.column != layout->column || image.row != layout->row || image.width != Screen::width * layout->scale)
            return ::testing::AssertionFailure() << "image placed at cell " << image.column << ", " << image.row;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* rgb = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
                const int expected = screen.pixel(x / layout->scale, y / layout->scale);
                const int actual = paletteIndexOf(rgb[0], rgb[1], rgb[2]);
                if (actual != expected) differ(x, y, expected, actual);
            }
    } else if (mode == PictureMode::sixel) {
        const std::optional<PixelLayout> layout = pixelLayout(size, 1);
        if (!layout) return ::testing::AssertionFailure() << "no pixel layout for this size";
        const int left = layout->column * layout->cellWidth;
        const int top = layout->row * layout->cellHeight;
        for (int y = 0; y < Screen::height; ++y)
            for (int x = 0; x < Screen::width; ++x) {
                const int expected = screen.pixel(x, y);
                const int actual = picture.sixelPixel(left + x, top + y);
                if (actual != expected) differ(x, y, expected, actual);
            }
    } else {
        const CellLayout layout = cellLayout(size);
        for (int row = 0; row < layout.rows(); ++row)
            for (int column = 0; column < layout.width; ++column) {
                const TerminalPicture::Cell& cell = picture.cell(layout.column + column, layout.row + row);
                int top = cell.background, bottom = cell.background;
                if (cell.glyph == "\u2580") top = cell.foreground;
                else if (cell.glyph == "\u2584") bottom = cell.foreground;
                else if (cell.glyph == "\u2588") top = bottom = cell.foreground;
                const int expectedTop = subPixelColour(screen, layout, column, 2 * row);
                const int expectedBottom = subPixelColour(screen, layout, column, 2 * row + 1);
                if (top != expectedTop) differ(column, 2 * row, expectedTop, top);
                if (bottom != expectedBottom) differ(column, 2 * row + 1, expectedBottom, bottom);
            }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " differ, the first at " << first;
}

::testing::AssertionResult showsTimeOfNow(const TerminalPicture& picture, PictureMode mode, const TerminalSize& size)
{
    const std::time_t now = std::time(nullptr);
    ::testing::AssertionResult closest = ::testing::AssertionFailure();
    // The shown second is rounded, so it may be just ahead of the wall clock or a little behind it.
    for (std::time_t second = now + 1; second >= now - 3; --second) {
        for (const std::int32_t nanosecond : {0, 600'000'000}) {
            const auto expected = expectedFrame(localTimeOf(second, nanosecond));
            ::testing::AssertionResult result = showsScreen(picture, *expected, mode, size);
            if (result) return result;
            if (second == now) closest = result;
        }
    }
    return closest << " (against the frames of the last few seconds)";
}

}  // namespace dialclock::testing
