#pragma once

#include <algorithm>
#include <optional>

#include "platform/terminal/CellSymbols.h"
#include "screen/Damage.h"

namespace dialclock {

// The terminal's text area: cells, and the pixels of one cell when the terminal told them.
struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int cellWidth = 0;  // 0 when unknown
    int cellHeight = 0;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Where a pixel picture stands: the screen enlarged by a whole number, nearest neighbour, or made
// smaller to fit, its top left corner on a cell corner, centred, clear of the bottom row (an image
// there would scroll).
struct PixelLayout {
    int scale = 1;
    int column = 0;  // top-left cell, counted from 0
    int row = 0;
    int columns = 0;  // cells the picture touches
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int reducedWidth = 0;  // the pixels of a picture made smaller than the screen; 0 when enlarged
    int reducedHeight = 0;
    bool reduced() const { return reducedWidth > 0; }
    int width() const { return reduced() ? reducedWidth : Damage::width * scale; }
    int height() const { return reduced() ? reducedHeight : Damage::height * scale; }
    friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

// An enlarged picture sent at one image pixel a screen pixel, for the terminal to enlarge: the
// image, the screen and black to its right and below, and the cells the terminal stretches it
// over, from the layout's corner. The fewest cells, at least the layout's, whose pixels are a
// whole number of image pixels across and down, so that each image pixel becomes scale x scale.
struct TerminalEnlargement {
    int width = 0;  // of the image
    int height = 0;
    int columns = 0;
    int rows = 0;
    friend bool operator==(const TerminalEnlargement&, const TerminalEnlargement&) = default;
};

// Nothing when the picture is not enlarged or reduced, or the cells would not fit in `size` clear
// of its bottom row.
std::optional<TerminalEnlargement> terminalEnlargement(const PixelLayout& layout, const TerminalSize& size);

// Nothing when the pixel sizes are unknown or past belief (a cell smaller than 4 x 6 or larger
// than 1024 pixels), or the picture does not fit even at scale 1.
// `largestScale` caps the scale where the terminal limits an image's size (0: no limit).
std::optional<PixelLayout> pixelLayout(const TerminalSize& size, int largestScale = 0);

// The screen made smaller, as large as fits in the terminal (and in `largestWidth` x
// `largestHeight` pixels where the terminal limits an image; 0: no limit), keeping its shape.
// Nothing when the pixel sizes are unknown, when the screen fits unreduced, or when the picture
// would be too small to be worth pixels.
std::optional<PixelLayout> reducedPixelLayout(const TerminalSize& size, int largestWidth = 0, int largestHeight = 0);

// Where a picture of block cells stands: `width` x `height` sub-pixels, as many to a cell as the
// symbol set splits it into, a shrunk copy of the screen that keeps the dial round.
struct CellLayout {
    int column = 0;
    int row = 0;
    int width = 1;   // sub-pixels across
    int height = 1;  // sub-pixels down
    CellSymbols symbols = CellSymbols::halfBlocks;
    int across() const { return shapeOf(symbols).across; }
    int down() const { return shapeOf(symbols).down; }
    int columns() const { return (width + across() - 1) / across(); }
    int rows() const { return (height + down() - 1) / down(); }
    friend bool operator==(const CellLayout&, const CellLayout&) = default;
};

CellLayout cellLayout(const TerminalSize& size, CellSymbols symbols = CellSymbols::halfBlocks);

// The part of a terminal a half-block picture uses: all of it, or on a terminal larger than the
// largest picture (a sub-pixel a screen pixel: 640 columns, 240 rows and the row below for the
// text along its foot) that many cells centred on it, so that nothing costs more than that picture.
struct CellWindow {
    int column = 0;
    int row = 0;
    TerminalSize size;  // its cells, and the terminal's cell pixels
    friend bool operator==(const CellWindow&, const CellWindow&) = default;
};

CellWindow cellWindow(const TerminalSize& size);

// The cells round a picture of `columns` x `rows` cells, centred on the terminal: as many as the
// largest half-block picture's window has or the picture needs, at most the terminal's own.
Rect pictureSurroundings(const TerminalSize& size, int columns, int rows);

// The screen pixels that sub-pixel `index` of `count` covers along an axis of `length` pixels:
// [first, end).
struct SourceRange {
    int first;
    int end;
};
inline SourceRange sourceRange(int index, int count, int length)
{
    const int first = index * length / count;
    const int end = std::max(first + 1, (index + 1) * length / count);
    return {first, std::min(end, length)};
}

}  // namespace dialclock
