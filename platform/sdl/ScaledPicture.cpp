/*
 * Enlarges a picture of palette indices by a whole number straight into a window's pixel memory.
 * The placement comes first; the scaled rectangles follow from it, are clipped, and bound the rows
 * then written in 2-byte or 4-byte pixels. Nothing is kept between calls, so drawing and bars
 * agree only when worked out from the same placement and window size.
 */
#include "platform/sdl/ScaledPicture.h"

#include <algorithm>
#include <cstring>

#include "screen/Screen.h"

namespace dialclock {

namespace {

// One window row of the picture's row `source`, from window column `target.x` on.
template <class Pixel>
void writeRow(std::uint8_t* out, std::span<const ColourIndex> source, const Rect& target,
              const PicturePlacement& placement, const MappedPalette& colours)
{
    // Clipping may start the row inside the picture: with left -20 and scale 1, window column 0
    // shows picture column 20. The remainder is how much of the first block is already cut off.
    const int intoPicture = target.x - placement.left;
    int column = intoPicture / placement.scale;
    int repeat = intoPicture % placement.scale;
    auto* pixel = reinterpret_cast<Pixel*>(out);
    for (int written = 0; written < target.width; ++written) {
        *pixel++ = static_cast<Pixel>(colours[source[static_cast<std::size_t>(column)] & 0x0F]);
        if (++repeat == placement.scale) {
            repeat = 0;
            ++column;
        }
    }
}

template <class Pixel>
void writeRows(const Screen& screen, const Rect& target, const PicturePlacement& placement,
               const MappedPalette& colours, const SurfacePixels& surface)
{
    const auto rowBytes = static_cast<std::size_t>(target.width) * sizeof(Pixel);
    std::uint8_t* out = surface.pixels + static_cast<std::ptrdiff_t>(target.y) * surface.pitch +
                        static_cast<std::ptrdiff_t>(target.x) * static_cast<std::ptrdiff_t>(sizeof(Pixel));
    for (int y = target.y; y < target.y + target.height; ++y, out += surface.pitch) {
        const int intoPicture = y - placement.top;
        // The other rows of a block are copies of its first.
        if (y != target.y && intoPicture % placement.scale != 0) {
            // The row above was written by this same loop. The target's first row never comes
            // here, even in mid-block, because what lies above it may be stale or outside the
            // surface.
            std::memcpy(out, out - surface.pitch, rowBytes);
            continue;
        }
        writeRow<Pixel>(out, screen.row(intoPicture / placement.scale), target, placement, colours);
    }
}

}  // namespace

PicturePlacement placePicture(int windowWidth, int windowHeight)
{
    // A 1920 x 1080 window gives min(3, 2) = 2, left 320 and top 60. At 600 x 400 the quotient 0
    // is raised to 1, and left -20 and top -40 crop opposite edges equally.
    const int scale = std::max(1, std::min(windowWidth / Screen::width, windowHeight / Screen::height));
    return {scale, (windowWidth - scale * Screen::width) / 2, (windowHeight - scale * Screen::height) / 2};
}

Rect scaledArea(const PicturePlacement& placement, const Rect& area)
{
    const int scale = placement.scale;
    return {placement.left + area.x * scale, placement.top + area.y * scale, area.width * scale, area.height * scale};
}

Rect shownArea(const PicturePlacement& placement, int windowWidth, int windowHeight)
{
    return scaledArea(placement, {0, 0, Screen::width, Screen::height}).intersected({0, 0, windowWidth, windowHeight});
}

std::array<Rect, 4> barsAround(const Rect& shown, int windowWidth, int windowHeight)
{
    if (shown.empty()) return {Rect{0, 0, windowWidth, windowHeight}, Rect{}, Rect{}, Rect{}};
    const int below = shown.y + shown.height;
    const int right = shown.x + shown.width;
    // The side bars span just the picture's rows, so no two bars overlap.
    return {Rect{0, 0, windowWidth, shown.y}, Rect{0, below, windowWidth, windowHeight - below},
            Rect{0, shown.y, shown.x, shown.height}, Rect{right, shown.y, windowWidth - right, shown.height}};
}

Rect scalePicture(const Screen& screen, const Rect& area, const PicturePlacement& placement,
                  const MappedPalette& colours, const SurfacePixels& surface)
{
    // Clipping to the picture first keeps the reads within the screen's rows and columns; clipping
    // to the surface afterwards keeps the writes within its memory.
    const Rect picture = area.intersected({0, 0, Screen::width, Screen::height});
    const Rect target = scaledArea(placement, picture).intersected({0, 0, surface.width, surface.height});
    if (target.empty()) return {};
    switch (surface.bytesPerPixel) {
    case 2: writeRows<std::uint16_t>(screen, target, placement, colours, surface); break;
    case 4: writeRows<std::uint32_t>(screen, target, placement, colours, surface); break;
    default: return {};
    }
    return target;
}

}  // namespace dialclock
