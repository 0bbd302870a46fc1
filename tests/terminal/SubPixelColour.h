#pragma once

#include "platform/terminal/PictureLayout.h"
#include "screen/Colour.h"

namespace dialclock {

class Screen;

// The cell renderer's rule, written the plain way as the tests' reference: the colour a sub-pixel
// of `layout` shows. Of the screen pixels it covers, the colour that covers fewest (the lowest of
// equals), black and blue (the ground) only where no other colour is; black below the picture's
// last sub-pixel row. The pixels of a text cell's band count as the text's background.
ColourIndex subPixelColour(const Screen& screen, const CellLayout& layout, int x, int y);

}  // namespace dialclock
