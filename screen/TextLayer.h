#pragma once

#include <array>
#include <cstdint>

#include "screen/Colour.h"

namespace dialclock {

// What text stands where on the screen, beside its pixels: for each 8 x 16 cell, the code-page
// byte and the colours last drawn there as text, and the pixel row its band starts at (text may
// start on any row; it is kept in the cell row nearest its band). A display that cannot show the
// glyphs' pixels readably writes these as characters; one that shows every pixel ignores them.
class TextLayer {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 30;
    static constexpr int cellWidth = 8;
    static constexpr int cellHeight = 16;

    struct Cell {
        std::uint8_t code = 0;
        ColourIndex foreground = 0;
        ColourIndex background = 0;
        std::int16_t pixelRow = none;  // where the band starts; `none`: no text here
        bool holdsText() const { return pixelRow != none; }
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    static constexpr std::int16_t none = -32768;

    // Records a cell of text whose band starts at `pixelRow`; cells off the screen are dropped.
    void put(int pixelRow, int column, std::uint8_t code, ColourIndex foreground, ColourIndex background)
    {
        if (column < 0 || column >= columns || pixelRow <= -cellHeight || pixelRow >= rows * cellHeight) return;
        const int row = rowOf(pixelRow);
        Cell& stored = cells_[static_cast<std::size_t>(row * columns + column)];
        const Cell cell{code, foreground, background, static_cast<std::int16_t>(pixelRow)};
        if (stored == cell) return;
        if (stored.pixelRow != cell.pixelRow || stored.background != cell.background) changes_.cover = true;
        stored = cell;
        changes_.text = true;
    }

    const Cell& at(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns + column)]; }

    // What changed since the damage was last cleared, or over several such times once OR-ed.
    struct Changes {
        bool text = false;   // any cell
        bool cover = false;  // where the text stands or what it covers its pixels with
        Changes& operator|=(const Changes& other)
        {
            text = text || other.text;
            cover = cover || other.cover;
            return *this;
        }
        friend bool operator==(const Changes&, const Changes&) = default;
    };

    // Whether any cell changed since the damage was last cleared.
    bool changed() const { return changes_.text; }
    // Whether any cell took text, lost it, moved its band or changed its background since then:
    // where the text stands and what it covers its pixels with, as opposed to what it says.
    bool coverChanged() const { return changes_.cover; }
    Changes changes() const { return changes_; }
    void clearDamage() { changes_ = {}; }
    // No text anywhere, as on a freshly set-up surface; counts as a change.
    void clear()
    {
        cells_.fill(Cell{});
        changes_ = {true, true};
    }

    // The cell row that holds a band starting at `pixelRow`: the one its middle falls in.
    static constexpr int rowOf(int pixelRow)
    {
        const int middle = pixelRow + cellHeight / 2;
        return middle < 0 ? 0 : (middle / cellHeight < rows ? middle / cellHeight : rows - 1);
    }

private:
    std::array<Cell, static_cast<std::size_t>(columns) * rows> cells_{};
    Changes changes_;
};

}  // namespace dialclock
