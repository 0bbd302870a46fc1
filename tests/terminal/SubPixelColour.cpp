#include "SubPixelColour.h"

#include <array>

#include "screen/Screen.h"
#include "screen/TextLayer.h"

namespace dialclock {

namespace {

// The colour screen pixel (x, y) counts as: the background of the first text cell, top down,
// whose band covers it, or else its own.
ColourIndex countedColour(const Screen& screen, int x, int y)
{
    const TextLayer& text = screen.text();
    const int column = x / TextLayer::cellWidth;
    for (int row = TextLayer::rowOf(y - TextLayer::cellHeight + 1); row <= TextLayer::rowOf(y); ++row) {
        const TextLayer::Cell& cell = text.at(column, row);
        if (cell.holdsText() && cell.pixelRow <= y && y < cell.pixelRow + TextLayer::cellHeight) return cell.background;
    }
    return screen.pixel(x, y);
}

// Whether the band of a text cell reaches into pixels [columns) x [rows): only then is each pixel
// looked up, which keeps the reference fast enough to judge every pass of a test.
bool nearText(const TextLayer& text, const SourceRange& columns, const SourceRange& rows)
{
    for (int row = TextLayer::rowOf(rows.first - TextLayer::cellHeight + 1); row <= TextLayer::rowOf(rows.end - 1); ++row)
        for (int column = columns.first / TextLayer::cellWidth; column <= (columns.end - 1) / TextLayer::cellWidth; ++column) {
            const TextLayer::Cell& cell = text.at(column, row);
            if (cell.holdsText() && cell.pixelRow < rows.end && rows.first < cell.pixelRow + TextLayer::cellHeight) return true;
        }
    return false;
}

bool isGround(int colour) { return colour == Black || colour == Blue; }

}  // namespace

ColourIndex subPixelColour(const Screen& screen, const CellLayout& layout, int x, int y)
{
    if (y >= layout.height) return Black;
    const SourceRange columns = sourceRange(x, layout.width, Screen::width);
    const SourceRange rows = sourceRange(y, layout.height, Screen::height);
    const bool lookUpText = nearText(screen.text(), columns, rows);
    std::array<int, 16> pixels{};
    for (int sy = rows.first; sy < rows.end; ++sy)
        for (int sx = columns.first; sx < columns.end; ++sx)
            ++pixels[(lookUpText ? countedColour(screen, sx, sy) : screen.pixel(sx, sy)) & 0x0F];

    int drawn = -1, ground = -1;
    for (int colour = 0; colour < 16; ++colour) {
        if (pixels[colour] == 0) continue;
        int& fewest = isGround(colour) ? ground : drawn;
        if (fewest < 0 || pixels[colour] < pixels[fewest]) fewest = colour;
    }
    return static_cast<ColourIndex>(drawn >= 0 ? drawn : ground >= 0 ? ground : Black);
}

}  // namespace dialclock
