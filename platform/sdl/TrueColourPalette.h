#pragma once

#include <cstdint>

#include "platform/sdl/ScaledPicture.h"

namespace dialclock {

// Pixel values of the 16 colours for a true-colour X visual, from the bits each channel takes in
// a pixel. A channel narrower than 8 bits keeps its top bits.
MappedPalette paletteForMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);

}  // namespace dialclock
