#include "text/DrawText.h"

#include <array>
#include <cstdint>

#include "screen/Screen.h"
#include "text/FontImage.h"

namespace dialclock {

namespace {

constexpr int columnsPerRow = 80;
constexpr int cellWidth = 8;

void drawCell(Screen& screen, std::uint8_t code, const FontImage& font, ColourIndex foreground,
              ColourIndex background, int top, int column)
{
    std::array<ColourIndex, cellWidth> group{};
    for (int r = 0; r < FontImage::glyphHeight; ++r) {
        const std::uint8_t bits = font.glyphRow(code, r);
        for (int i = 0; i < cellWidth; ++i) group[static_cast<std::size_t>(i)] = (bits & (0x80 >> i)) ? foreground : background;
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
