#pragma once

#include "tools/fontgen/PcfFont.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dialclock::fontgen {

// A glyph to put in a test font: its metrics and its rows, `metrics.height()` strings of
// `metrics.width()` characters, '#' for ink.
struct FixtureGlyph {
    char32_t codePoint = 0;
    GlyphMetrics metrics{0, 8, 8, 12, 4};
    std::vector<std::string> rows;
};

enum class AscentSource { bdfAccelerators, accelerators, properties, none };

// The format bits and tables of a test font.
struct PcfLayout {
    const char* name = "default";
    bool msByteFirst = true;
    bool msBitFirst = true;
    int rowPadding = 1;  // 1, 2, 4 or 8 bytes
    int scanUnit = 1;    // 1, 2 or 4 bytes, at most rowPadding
    bool compressedMetrics = false;
    AscentSource ascentSource = AscentSource::bdfAccelerators;
    int fontAscent = 12;
    int fontDescent = 4;
};

inline void PrintTo(const PcfLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

// The bytes of a PCF file holding `glyphs` laid out as `layout` says, written the way the X
// server's own font tools lay PCF out.
std::vector<std::uint8_t> makePcf(const std::vector<FixtureGlyph>& glyphs, const PcfLayout& layout);

// A glyph's rows as drawn in the file: the '#' pixels most significant bit first, each row padded
// to `layout.rowPadding`, then the bits and scan units reordered for the layout.
std::vector<std::uint8_t> encodeBitmap(const FixtureGlyph& glyph, const PcfLayout& layout);

// An 8 x 16 glyph whose rows are given; pads missing rows with blank ones.
FixtureGlyph cellGlyph(char32_t codePoint, std::vector<std::string> rows);

}  // namespace dialclock::fontgen
