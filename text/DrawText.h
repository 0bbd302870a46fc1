#pragma once

#include <string_view>

#include "screen/Colour.h"

namespace dialclock {

class FontImage;
class Screen;

// Draws `text`, one byte per 8 x 16 cell, from character column `column` at pixel row
// `pixelRow`. Every cell is opaque. Before each character, a column of 80 wraps to column 0, 16
// rows lower. Bytes are glyph indices 0 to 255; none of them is a control character.
void drawText(Screen& screen, std::string_view text, const FontImage& font, ColourIndex foreground,
              ColourIndex background, int pixelRow, int column);

}  // namespace dialclock
