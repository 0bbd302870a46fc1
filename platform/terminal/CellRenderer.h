#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/PictureLayout.h"
#include "screen/Colour.h"

namespace dialclock {

class Screen;

enum class CellColours {
    ansi16,      // the terminal's 16 colours, SGR 30-37, 90-97 and backgrounds
    trueColour,  // 24-bit SGR 38;2 and 48;2
};

// The colour a sub-pixel of `layout` shows: of the screen pixels it covers, the colour that
// covers fewest, so that a 1-pixel hand stays visible where averaging would lose it. Black below
// the picture's last sub-pixel row.
ColourIndex subPixelColour(const Screen& screen, const CellLayout& layout, int x, int y);

// The picture as half-block cells, two sub-pixels a cell. Remembers what each cell shows, so
// that it sends only the cells that changed.
class CellRenderer {
public:
    CellRenderer(const CellLayout& layout, CellColours colours, bool noBrightBackgrounds);

    // The text that brings the cells up to date with the screen: every cell when `everything`,
    // else those that the damage can have changed.
    std::string render(const Screen& screen, bool everything);

    const CellLayout& layout() const { return layout_; }

private:
    struct Cell {
        ColourIndex top = 0xFF;  // 0xFF: not drawn yet
        ColourIndex bottom = 0xFF;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    // subPixelColour, with the source ranges worked out once.
    ColourIndex sample(const Screen& screen, int x, int y) const;
    void renderRow(const Screen& screen, int row, int firstColumn, int lastColumn, std::string& out);
    void appendCell(const Cell& cell, std::string& out);
    std::string colourCode(ColourIndex colour, bool background) const;

    CellLayout layout_;
    CellColours colours_;
    bool noBrightBackgrounds_;
    std::vector<Cell> shown_;
    std::vector<SourceRange> sourceColumns_;  // the screen pixels under each sub-pixel column
    std::vector<SourceRange> sourceRows_;     // and each sub-pixel row
    ColourIndex foreground_ = 0xFF;
    ColourIndex background_ = 0xFF;
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
};

}  // namespace dialclock
