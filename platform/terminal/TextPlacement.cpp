/*
 * Walks the text layer row by row, cuts each row into runs of neighbouring cells with the same
 * pixelRow, and moves each run as a whole to the terminal. placed and sources grow together, so
 * the same index in both speaks of one character. Apart from that, single codes are turned into
 * UTF-8 through a table.
 */
#include "platform/terminal/TextPlacement.h"

#include <algorithm>
#include <cmath>

#include "screen/Screen.h"
#include "screen/TextLayer.h"
#include "text/KamenickyCodePage.h"

namespace dialclock {

namespace {

struct Run {
    int firstColumn;
    int layerRow;
    int length;
    int pixelRow;
};

bool alongTheFoot(const Run& run) { return run.pixelRow + TextLayer::cellHeight >= Screen::height; }

void placeRun(const TextLayer& text, const Run& run, const ScreenArea& area, int columns, int rows,
              std::vector<PlacedCharacter>& placed, std::vector<std::uint16_t>& sources)
{
    int row = 0;
    int start = 0;
    if (alongTheFoot(run)) {
        row = rows - 1;
        // 20 characters on 80 columns start at 30; a run longer than the terminal is wide starts
        // at 0 and loses its end.
        start = std::max(0, (columns - run.length) / 2);
    } else {
        const double middleX = (run.firstColumn + run.length / 2.0) * TextLayer::cellWidth;
        const double middleY = run.pixelRow + TextLayer::cellHeight / 2.0;
        const double middleColumn = area.column + middleX * area.columns / Screen::width;
        // The middle is mapped, not the left edge, as the run keeps its length: 10 characters
        // around column 40 start at 35.
        start = static_cast<int>(std::lround(middleColumn - run.length / 2.0));
        // The inner max() keeps the upper limit from falling below 0, which std::clamp does not
        // allow.
        start = std::clamp(start, 0, std::max(0, columns - run.length));
        row = area.row + static_cast<int>(std::floor(middleY * area.rows / Screen::height));
        // With 24 rows the limit is 22, leaving 23 to the foot; with one row both share row 0.
        row = std::clamp(row, 0, std::max(0, rows - 2));
    }
    for (int i = 0; i < run.length && start + i < columns; ++i) {
        const TextLayer::Cell& cell = text.at(run.firstColumn + i, run.layerRow);
        placed.push_back({start + i, row, cell.code, cell.foreground, cell.background});
        sources.push_back(static_cast<std::uint16_t>(run.layerRow * TextLayer::columns + run.firstColumn + i));
    }
}

}  // namespace

void placeText(const TextLayer& text, const ScreenArea& area, int columns, int rows, std::vector<PlacedCharacter>& placed,
               std::vector<std::uint16_t>& sources)
{
    placed.clear();
    sources.clear();
    if (columns < 1 || rows < 1) return;
    for (int row = 0; row < TextLayer::rows; ++row)
        for (int column = 0; column < TextLayer::columns;) {
            const TextLayer::Cell& first = text.at(column, row);
            if (!first.holdsText()) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < TextLayer::columns && text.at(end, row).pixelRow == first.pixelRow) ++end;
            placeRun(text, {column, row, end - column, first.pixelRow}, area, columns, rows, placed, sources);
            column = end;
        }
}

void appendCharacterOf(std::string& utf8, std::uint8_t code)
{
    char32_t c = kamenickyCodePoints[code];
    if (c == 0) c = U' ';
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes: U+010D becomes C4 8D.
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace dialclock
