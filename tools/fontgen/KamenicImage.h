#pragma once

#include "tools/fontgen/CodePageTable.h"
#include "tools/fontgen/PcfFont.h"

#include <array>
#include <cstdint>

namespace dialclock::fontgen {

// The font image the clock reads: 256 glyphs of 16 one-byte rows, the glyph of code c at bytes
// 16c to 16c + 15, bit 7 of each row its leftmost pixel.
using KamenicImage = std::array<std::uint8_t, 4096>;

constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

// Codes drawn as empty cells whatever the code page maps them to: NUL, space and no-break space.
constexpr std::array<std::uint8_t, 3> blankCodes = {0x00, 0x20, 0xFF};

// Draws the glyph of each byte's code point from `font` into its 8 x 16 cell, the baseline where
// the font puts it: the glyph's top row lands fontAscent - glyph ascent rows down the cell.
// Throws a FontGenError when the font is not 16 pixels high, lacks a code point, or has a glyph
// that does not fit the cell.
KamenicImage buildKamenicImage(const PcfFont& font, const CodePageTable& codePage);

}  // namespace dialclock::fontgen
