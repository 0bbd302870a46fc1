#pragma once

#include "tools/fontgen/PcfFont.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dialclock::fontgen {

// Glyphs as rows of '#' (ink) and '.', so that a failing comparison shows the two pictures.

inline std::vector<std::string> pictureOf(const GlyphBitmap& glyph)
{
    std::vector<std::string> rows;
    for (int y = 0; y < glyph.metrics.height(); ++y) {
        std::string row;
        for (int x = 0; x < glyph.metrics.width(); ++x) row += glyph.ink(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The 16 rows of the glyph of `code` in a font image of 16-byte glyphs.
inline std::vector<std::string> cellPicture(std::span<const std::uint8_t> image, int code)
{
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
        const std::uint8_t bits = image[static_cast<std::size_t>(16 * code + y)];
        std::string row;
        for (int x = 0; x < 8; ++x) row += (bits & (0x80 >> x)) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

inline bool isBlankCell(std::span<const std::uint8_t> image, int code)
{
    for (int y = 0; y < 16; ++y)
        if (image[static_cast<std::size_t>(16 * code + y)] != 0) return false;
    return true;
}

}  // namespace dialclock::fontgen
