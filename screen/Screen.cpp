/*
 * Blanks pixels and text; fill bypasses setPixel, so damage is added separately.
 */
#include "screen/Screen.h"

namespace dialclock {

void Screen::reset()
{
    pixels_.fill(Black);
    damage_.addAll();
    text_.clear();
}

}  // namespace dialclock
