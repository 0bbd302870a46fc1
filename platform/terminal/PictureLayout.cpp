#include "platform/terminal/PictureLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dialclock {

namespace {

// Rounds up, so a partly covered cell counts as touched: 17 pixels over cells of 8 give 24 / 8 =
// 3.
int ceilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

// Sizes past these come from a terminal that is wrong about itself, or from a window's pixels
// that wrapped past 65,535 (a cell of 10,000 x 10,000 cells of 8 x 16 pixels comes out 1 x 2): a
// picture built on them would not fit in memory, or cover millions of cells. No font is smaller.
constexpr int largestCellPixels = 1024;
constexpr int smallestCellWidth = 4;
constexpr int smallestCellHeight = 6;

bool believable(const TerminalSize& size)
{
    return size.cellWidth >= smallestCellWidth && size.cellHeight >= smallestCellHeight && size.cellWidth <= largestCellPixels &&
           size.cellHeight <= largestCellPixels;
}
// The largest screens made are 8K (7680 x 4320): 4320 rows hold the screen's 480 nine times. A
// larger picture would be larger than any screen that could show it, and cost the square of its
// scale in memory, bytes written and time.
constexpr int largestPictureScale = 9;

// The largest half-block picture's cells: a sub-pixel a screen pixel, and the row below it.
constexpr int largestCellColumns = Damage::width;
constexpr int largestCellRows = Damage::height / 2 + 1;

}  // namespace

std::optional<PixelLayout> pixelLayout(const TerminalSize& size, int largestScale)
{
    if (!believable(size)) return std::nullopt;
    const int usableRows = size.rows - 1;
    const std::int64_t fitting = std::min(std::int64_t{size.columns} * size.cellWidth / Damage::width,
                                          std::int64_t{usableRows} * size.cellHeight / Damage::height);
    int scale = static_cast<int>(std::min<std::int64_t>(fitting, largestPictureScale));
    if (largestScale > 0) scale = std::min(scale, largestScale);
    if (scale < 1) return std::nullopt;
    PixelLayout layout;
    layout.scale = scale;
    layout.cellWidth = size.cellWidth;
    layout.cellHeight = size.cellHeight;
    layout.columns = ceilDiv(Damage::width * scale, size.cellWidth);
    layout.rows = ceilDiv(Damage::height * scale, size.cellHeight);
    layout.column = (size.columns - layout.columns) / 2;
    layout.row = (usableRows - layout.rows) / 2;
    return layout;
}

std::optional<TerminalEnlargement> terminalEnlargement(const PixelLayout& layout, const TerminalSize& size)
{
    if (layout.reduced() || layout.scale < 2) return std::nullopt;
    // A multiple of the scale cells always holds a whole number: at most scale - 1 more.
    TerminalEnlargement enlargement{0, 0, layout.columns, layout.rows};
    while (enlargement.columns * layout.cellWidth % layout.scale != 0) ++enlargement.columns;
    while (enlargement.rows * layout.cellHeight % layout.scale != 0) ++enlargement.rows;
    if (layout.column + enlargement.columns > size.columns || layout.row + enlargement.rows > size.rows - 1) return std::nullopt;
    enlargement.width = enlargement.columns * layout.cellWidth / layout.scale;
    enlargement.height = enlargement.rows * layout.cellHeight / layout.scale;
    return enlargement;
}

std::optional<PixelLayout> reducedPixelLayout(const TerminalSize& size, int largestWidth, int largestHeight)
{
    constexpr int smallestWidth = 64;
    if (!believable(size)) return std::nullopt;
    std::int64_t width = std::int64_t{size.columns} * size.cellWidth;
    std::int64_t height = std::int64_t{size.rows - 1} * size.cellHeight;
    if (largestWidth > 0) width = std::min<std::int64_t>(width, largestWidth);
    if (largestHeight > 0) height = std::min<std::int64_t>(height, largestHeight);
    if (width >= Damage::width && height >= Damage::height) return std::nullopt;
    // The larger picture of the screen's shape that both sides allow.
    if (width * Damage::height <= height * Damage::width) {
        height = width * Damage::height / Damage::width;
    } else {
        width = height * Damage::width / Damage::height;
    }
    if (width < smallestWidth || height < 1) return std::nullopt;
    PixelLayout layout;
    layout.scale = 1;
    layout.cellWidth = size.cellWidth;
    layout.cellHeight = size.cellHeight;
    layout.reducedWidth = static_cast<int>(width);
    layout.reducedHeight = static_cast<int>(height);
    layout.columns = ceilDiv(layout.reducedWidth, size.cellWidth);
    layout.rows = ceilDiv(layout.reducedHeight, size.cellHeight);
    layout.column = (size.columns - layout.columns) / 2;
    layout.row = (size.rows - 1 - layout.rows) / 2;
    return layout;
}

CellLayout cellLayout(const TerminalSize& size, CellSymbols symbols)
{
    const CellShape shape = shapeOf(symbols);
    // Height of a sub-pixel over its width; a cell is taken as twice as high as wide when its
    // pixels are unknown.
    const double cellAspect = size.cellWidth > 0 && size.cellHeight > 0 ? static_cast<double>(size.cellHeight) / size.cellWidth : 2.0;
    const double aspect = cellAspect * shape.across / shape.down;
    const double heightPerWidth = double{Damage::height} / Damage::width / aspect;
    const int maxWidth = std::clamp(size.columns * shape.across, 1, Damage::width);
    const int maxHeight = std::clamp(shape.down * (size.rows - 1), 1, Damage::height);
    CellLayout layout;
    layout.symbols = symbols;
    layout.width = maxWidth;
    layout.height = static_cast<int>(std::lround(maxWidth * heightPerWidth));
    if (layout.height > maxHeight) {
        layout.height = maxHeight;
        layout.width = std::clamp(static_cast<int>(std::lround(maxHeight / heightPerWidth)), 1, maxWidth);
    }
    layout.height = std::clamp(layout.height, 1, maxHeight);
    layout.column = std::max(0, (size.columns - layout.columns()) / 2);
    layout.row = std::max(0, (size.rows - 1 - layout.rows()) / 2);
    return layout;
}

CellWindow cellWindow(const TerminalSize& size)
{
    CellWindow window;
    window.size = size;
    window.size.columns = std::clamp(size.columns, 1, largestCellColumns);
    window.size.rows = std::clamp(size.rows, 1, largestCellRows);
    window.column = std::max(0, (size.columns - window.size.columns) / 2);
    window.row = std::max(0, (size.rows - window.size.rows) / 2);
    return window;
}

Rect pictureSurroundings(const TerminalSize& size, int columns, int rows)
{
    const int width = std::clamp(std::max(columns, largestCellColumns), 0, std::max(0, size.columns));
    const int height = std::clamp(std::max(rows, largestCellRows), 0, std::max(0, size.rows));
    return {(size.columns - width) / 2, (size.rows - height) / 2, width, height};
}

}  // namespace dialclock
