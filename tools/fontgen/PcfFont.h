#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dialclock::fontgen {

// A glyph's box as PCF gives it: columns leftBearing to rightBearing - 1 from the origin, rows
// ascent above the baseline to descent below it, and the advance to the next glyph.
struct GlyphMetrics {
    int leftBearing = 0;
    int rightBearing = 0;
    int advance = 0;
    int ascent = 0;
    int descent = 0;

    int width() const { return rightBearing - leftBearing; }
    int height() const { return ascent + descent; }
};

// A glyph's bitmap in one form, whatever the file's format bits: rows top to bottom, each
// `stride` bytes (row padding included), bit 7 of a row's first byte its leftmost pixel.
struct GlyphBitmap {
    GlyphMetrics metrics;
    std::size_t stride = 0;
    std::span<const std::uint8_t> rows;

    bool ink(int x, int y) const
    {
        return (rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
    }
};

// The font's map from code points to glyphs, indexed by the code point's high byte (byte 1) and
// low byte (byte 2) within the ranges the font covers.
struct PcfEncoding {
    static constexpr std::uint16_t noGlyph = 0xFFFF;

    int firstByte2 = 0;
    int lastByte2 = -1;
    int firstByte1 = 0;
    int lastByte1 = -1;
    std::vector<std::uint16_t> glyphIndices;  // byte 1 major, noGlyph where the font has none

    std::optional<std::size_t> glyphIndexFor(char32_t codePoint) const;
};

// A bitmap font read from the bytes of a PCF file (the X11 Portable Compiled Format): the glyph
// metrics, the bitmaps, the encoding from code points to glyphs and the font's ascent and descent.
class PcfFont {
public:
    // Throws FontGenError for anything that is not a well-formed PCF font; every offset, count and
    // size in the file is checked against the bytes that are there.
    explicit PcfFont(std::span<const std::uint8_t> file);

    int fontAscent() const { return fontAscent_; }
    int fontDescent() const { return fontDescent_; }

    // The glyph that the font's encoding gives for `codePoint`, or nothing when it has none.
    std::optional<GlyphBitmap> glyphFor(char32_t codePoint) const;

private:
    int fontAscent_ = 0;
    int fontDescent_ = 0;
    std::vector<GlyphMetrics> metrics_;
    std::vector<std::size_t> bitmapOffsets_;
    std::vector<std::uint8_t> bitmaps_;  // normalised to most significant bit and byte first
    std::size_t rowPadding_ = 1;
    PcfEncoding encoding_;
};

}  // namespace dialclock::fontgen
