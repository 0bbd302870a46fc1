#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dialclock {

// The block symbols a terminal is trusted to draw, each set splitting a cell into finer
// sub-pixels than the one before. Half blocks are in every font, the Linux console's too;
// quadrants in every desktop terminal's; sextants only where the terminal draws them itself.
enum class CellSymbols {
    halfBlocks,  // ▀ ▄: 1 x 2 sub-pixels a cell
    quadrants,   // ▘ ▝ ▖ ▗ and the half blocks: 2 x 2
    sextants,    // U+1FB00 to U+1FB3B and the half blocks: 2 x 3
    spaces,      // no symbol at all, a space on its colour: 1 x 1 (a character set without blocks)
};

// How many sub-pixels a cell of a symbol set holds, across and down.
struct CellShape {
    int across;
    int down;
    int count() const { return across * down; }
};

constexpr CellShape shapeOf(CellSymbols symbols)
{
    switch (symbols) {
    case CellSymbols::halfBlocks: return {1, 2};
    case CellSymbols::quadrants: return {2, 2};
    case CellSymbols::sextants: return {2, 3};
    case CellSymbols::spaces: return {1, 1};
    }
    return {1, 2};
}

// The sub-pixels of a cell, row by row and left to right, as bits from bit 0 up: a set bit shows
// the foreground, a clear one the background.
using SubPixelPattern = std::uint8_t;

// Appends the symbol that shows `pattern` in the shape of `symbols`, as UTF-8. A pattern of no set
// bits is a space and one of all set bits the full block.
void appendSymbol(std::string& out, CellSymbols symbols, SubPixelPattern pattern);

}  // namespace dialclock
