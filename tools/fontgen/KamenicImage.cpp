/*
 * Assembles the image one code at a time: code page to code point, font to glyph, then a fit check
 * and the drawing into that code's 16 bytes. checkFits has to pass before drawGlyph runs, because
 * drawGlyph indexes rows and shifts bits without checks of its own. Any failure throws, so a
 * partly drawn image is never returned.
 */
#include "tools/fontgen/KamenicImage.h"

#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/HexText.h"

#include <algorithm>
#include <span>
#include <string>

namespace dialclock::fontgen {

namespace {

std::string glyphName(std::uint8_t byte, char32_t codePoint)
{
    return codePointText(codePoint) + " (byte " + byteText(byte) + ")";
}

void checkFits(const GlyphMetrics& metrics, int fontAscent, const std::string& name)
{
    // With a font ascent of 12 and a glyph ascent of 9, the glyph starts at row 3; a height of 11
    // then ends it at row 13, inside the cell.
    const int top = fontAscent - metrics.ascent;
    const bool fits = metrics.advance == cellWidth && metrics.leftBearing >= 0 && metrics.rightBearing <= cellWidth
                      && top >= 0 && top + metrics.height() <= cellHeight;
    if (fits) return;
    throw FontGenError("the glyph for " + name + " is not 8 x 16: it advances " + std::to_string(metrics.advance)
                       + " pixels and covers columns " + std::to_string(metrics.leftBearing) + " to "
                       + std::to_string(metrics.rightBearing - 1) + ", rows " + std::to_string(top) + " to "
                       + std::to_string(top + metrics.height() - 1) + " of the cell");
}

void drawGlyph(const GlyphBitmap& glyph, int fontAscent, std::span<std::uint8_t, cellHeight> cell)
{
    const GlyphMetrics& metrics = glyph.metrics;
    const int top = fontAscent - metrics.ascent;
    for (int y = 0; y < metrics.height(); ++y) {
        auto& row = cell[static_cast<std::size_t>(top + y)];
        // Cell column 0 is bit 7, so left bearing 1 and x = 2 give column 3 and the mask 0x10.
        // Pixels are OR-ed in, leaving the row's other bits as they were.
        for (int x = 0; x < metrics.width(); ++x)
            if (glyph.ink(x, y)) row = static_cast<std::uint8_t>(row | (0x80 >> (metrics.leftBearing + x)));
    }
}

}  // namespace

KamenicImage buildKamenicImage(const PcfFont& font, const CodePageTable& codePage)
{
    if (font.fontAscent() + font.fontDescent() != cellHeight)
        throw FontGenError("the font is " + std::to_string(font.fontAscent() + font.fontDescent())
                           + " pixels high, not 16");

    // Zeroed here because drawing only sets bits; skipped codes stay empty for the same reason.
    KamenicImage image{};
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        // Skipped before the lookup, so the font need not have glyphs for the characters these
        // codes map to.
        if (std::find(blankCodes.begin(), blankCodes.end(), byte) != blankCodes.end()) continue;

        const char32_t codePoint = codePage[byte];
        const auto glyph = font.glyphFor(codePoint);
        if (!glyph) throw FontGenError("the font has no glyph for " + glyphName(byte, codePoint));
        checkFits(glyph->metrics, font.fontAscent(), glyphName(byte, codePoint));
        // Code 0x41 is 65, so its cell starts at byte 1040.
        drawGlyph(*glyph, font.fontAscent(), std::span<std::uint8_t, cellHeight>(image.data() + cellHeight * code, cellHeight));
    }
    return image;
}

}  // namespace dialclock::fontgen
