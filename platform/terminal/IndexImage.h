#pragma once

#include <cstddef>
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

}  // namespace dialclock
