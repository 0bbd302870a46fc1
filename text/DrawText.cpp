/*
 * Draws strings as character cells and keeps a text record beside the pixels. drawText walks the
 * bytes, wrapping at the right edge, and drawCell paints each glyph row through a mask table
 * computed at compile time. The same byte, position and colours then go to the screen's text
 * record, so the two must stay in step.
 */
#include "text/DrawText.h"

#include <array>
#include <bit>
#include <cstdint>

#include "screen/PixelWords.h"
#include "screen/Screen.h"
#include "text/FontImage.h"

namespace dialclock {

namespace {

constexpr int columnsPerRow = 80;
constexpr int cellWidth = 8;

// For each byte of glyph bits, the cell's eight pixels as one word: byte i (in memory order) is
// all ones where pixel i, leftmost first, is foreground.
constexpr std::array<std::uint64_t, 256> cellMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (std::size_t bits = 0; bits < masks.size(); ++bits) {
        std::array<std::uint8_t, cellWidth> pixels{};
        for (std::size_t i = 0; i < cellWidth; ++i) pixels[i] = (bits & (0x80u >> i)) ? 0xFF : 0x00;
        // The bit cast keeps memory order, so 0x81 sets bytes 0 and 7 whatever the machine's
        // endianness.
        masks[bits] = std::bit_cast<std::uint64_t>(pixels);
    }
    return masks;
}();

void drawCell(Screen& screen, std::uint8_t code, const FontImage& font, ColourIndex foreground,
              ColourIndex background, int top, int column)
{
    const std::uint64_t foregrounds = eightOf(foreground);
    const std::uint64_t backgrounds = eightOf(background);
    for (int r = 0; r < FontImage::glyphHeight; ++r) {
        const std::uint64_t mask = cellMasks[font.glyphRow(code, r)];
        std::array<ColourIndex, cellWidth> group;
        putEightPixels(group.data(), (foregrounds & mask) | (backgrounds & ~mask));
        screen.setRun(column * cellWidth, top + r, group);
    }
}

}  // namespace

void drawText(Screen& screen, std::string_view text, const FontImage& font, ColourIndex foreground,
              ColourIndex background, int pixelRow, int column)
{
    int y = pixelRow;
    int k = column;
    for (const char byte : text) {
        // Testing before drawing means text ending in column 79 starts no new row. Three bytes
        // from column 78 land in 78, 79 and 0. Only equality wraps, so the starting column must
        // not exceed 80.
        if (k == columnsPerRow) {
            k = 0;
            y += FontImage::glyphHeight;
        }
        drawCell(screen, static_cast<std::uint8_t>(byte), font, foreground, background, y, k);
        screen.text().put(y, k, static_cast<std::uint8_t>(byte), foreground, background);
        ++k;
    }
}

}  // namespace dialclock
