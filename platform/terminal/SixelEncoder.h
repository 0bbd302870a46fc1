#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/Colour.h"

namespace dialclock {

// A rectangle of colour indices, row by row.
struct IndexImage {
    int width = 0;
    int height = 0;
    std::vector<ColourIndex> pixels;
    ColourIndex at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A pixel of an IndexImage that a sixel image leaves as the terminal shows it.
constexpr ColourIndex unpainted = 0xFF;

// A sixel image of `image` in the screen's 16 colours: register i is always palette colour i, and
// an image defines the registers of the colours it uses only. Every pixel is painted but those
// that are `unpainted`; they, and pixels beyond the image's height in its last band of six rows,
// are left as they are.
std::string encodeSixel(const IndexImage& image);
// The same, appended to `out`.
void appendSixel(std::string& out, const IndexImage& image);

}  // namespace dialclock
