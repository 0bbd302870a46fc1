#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/TimeSource.h"
#include "screen/Screen.h"

namespace dialclock::testing {

// A second, deliberately plain rendition of the hands, written from the drawing rules alone and
// sharing no code with the program's handEnd or drawLine: the radian factor is written out as the
// exact rational value of its single-precision bit pattern, the trigonometry runs in long double,
// and pixels are rounded with the current floating-point rounding mode (to nearest, ties to even).

struct ExactPoint {
    long double x;
    long double y;
};

// The end of a hand of `length` pixels at `angle` degrees from (320, 240), before any rounding.
ExactPoint exactHandEnd(long double angle, long double length);

// The end of that hand as the program must store it: each coordinate rounded once to single.
std::pair<float, float> singleHandEnd(long double angle, long double length);

using Pixel = std::pair<int, int>;

// The pixels of a hand from the centre to `end`, in drawing order.
std::vector<Pixel> handPixels(std::pair<float, float> end);

// The frame after the first pass at `time`: the start-up picture and the two captions as the
// program draws them, with the three hands drawn over them by the functions above.
std::unique_ptr<Screen> referenceFrame(const LocalTime& time);

}  // namespace dialclock::testing
