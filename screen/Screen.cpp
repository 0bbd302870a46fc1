#include "screen/Screen.h"

namespace dialclock {

void Screen::setRun(int x, int y, std::span<const ColourIndex> colours)
{
    if (y < 0 || y >= height) return;
    for (std::size_t i = 0; i < colours.size(); ++i) setPixel(x + static_cast<int>(i), y, colours[i]);
}

void Screen::reset()
{
    pixels_.fill(Black);
    damage_.addAll();
    text_.clear();
}

}  // namespace dialclock
