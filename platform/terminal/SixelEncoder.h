#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/IndexImage.h"
#include "screen/Colour.h"

namespace dialclock {

// A pixel of an IndexImage that a sixel image leaves as the terminal shows it.
constexpr ColourIndex unpainted = 0xFF;

// A sixel image of `image` in the screen's 16 colours: register i is always palette colour i, and
// an image defines the registers of the colours it uses only. Every pixel is painted but those
// that are `unpainted`; they, and pixels beyond the image's height in its last band of six rows,
// are left as they are.
std::string encodeSixel(const IndexImage& image);
// The same, appended to `out`.
void appendSixel(std::string& out, const IndexImage& image);

// Six rows of a sixel image, or the fewer of its last band. Every pixel outside columns
// [first, end) is unpainted, and only those columns of each row are read.
struct SixelBand {
    std::array<const ColourIndex*, 6> rows{};
    int count = 0;
    int first = 0;
    int end = 0;
};

// An image made a band at a time, for one whose pixels need not all be held at once.
class SixelBands {
public:
    // The `count` rows from `top` on; the rows stay as they are until the next call.
    virtual SixelBand band(int top, int count) = 0;

protected:
    ~SixelBands() = default;
};

// A `width` x `height` sixel image of the bands `source` makes, top to bottom, appended to `out`.
void appendSixel(std::string& out, int width, int height, SixelBands& source);

}  // namespace dialclock
