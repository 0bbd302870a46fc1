#pragma once

#include <array>
#include <cstdint>

#include "screen/Rect.h"

namespace dialclock {

class Screen;

// Where the 640 x 480 picture sits in a window: the largest whole-number scale that fits (at least
// 1), centred, with black bars around it.
struct PicturePlacement {
    int scale = 1;
    int left = 0;  // negative when the window is narrower than the picture: it is cropped
    int top = 0;
    friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

PicturePlacement placePicture(int windowWidth, int windowHeight);

// The window pixels that show `area` of the picture, before clipping to the window.
Rect scaledArea(const PicturePlacement& placement, const Rect& area);

// The window pixels that show the picture: its scaled area, clipped to the window.
Rect shownArea(const PicturePlacement& placement, int windowWidth, int windowHeight);

// The rest of the window round `shown`: the bars above and below it across the whole width, and
// those left and right of it; a bar the picture reaches is empty.
std::array<Rect, 4> barsAround(const Rect& shown, int windowWidth, int windowHeight);

// A window's pixels as SDL gives them: rows `pitch` bytes apart, 2 or 4 bytes a pixel in the
// machine's byte order.
struct SurfacePixels {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int bytesPerPixel = 4;
    int width = 0;
    int height = 0;
};

// Pixel values of the 16 colours in the surface's format.
using MappedPalette = std::array<std::uint32_t, 16>;

// Writes `area` of the screen into the surface nearest neighbour, each picture pixel a
// scale x scale block, and returns the window pixels written (clipped to the surface). Nothing
// outside them is touched.
Rect scalePicture(const Screen& screen, const Rect& area, const PicturePlacement& placement,
                  const MappedPalette& colours, const SurfacePixels& surface);

}  // namespace dialclock
