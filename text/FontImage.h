#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dialclock {

// The glyph table read from the font file: up to 4096 bytes, 256 glyphs of 16 one-byte rows, the
// glyph of code c at bytes 16c to 16c + 15, bit 7 the leftmost pixel. It holds exactly what the
// file gave; the rows a short image lacks come from the compiled-in default font.
class FontImage {
public:
    static constexpr std::size_t fullSize = 4096;
    static constexpr int glyphHeight = 16;

    FontImage() = default;
    explicit FontImage(std::vector<std::uint8_t> bytes);

    std::span<const std::uint8_t> bytes() const { return bytes_; }

    std::uint8_t glyphRow(std::uint8_t code, int row) const
    {
        assert(row >= 0 && row < glyphHeight);
        const std::size_t at = std::size_t{code} * glyphHeight + static_cast<std::size_t>(row);
        return at < bytes_.size() ? bytes_[at] : defaultGlyphByte(at);
    }

private:
    static std::uint8_t defaultGlyphByte(std::size_t at);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace dialclock
