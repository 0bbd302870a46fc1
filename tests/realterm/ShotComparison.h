#pragma once

#include <optional>

#include "Desktop.h"
#include "screen/Screen.h"

namespace dialclock::testing {

// How a terminal's colours are held to the palette: kitty's are sent as RGB and must be exact;
// sixel's are given in percent, so 170 comes back as 171, and each channel may be one off.
enum class ColourMatch { Exact, WithinOne };

// Where the picture is on the screenshot, at `scale` screen pixels a picture pixel.
struct PicturePlace {
    int left = 0;
    int top = 0;
    int scale = 1;
};

// The first blue pixel, row by row, is the picture's top-left corner; nothing when there is none
// or the picture would not fit from there.
std::optional<PicturePlace> findPicture(const Screenshot& shot, int scale, ColourMatch colours);

// How many picture pixels the screenshot shows in another colour than `expected` (at a scale
// above 1, a pixel counts once however many of its screen pixels are off); counting stops past
// `enough`.
int differingPixels(const Screenshot& shot, const PicturePlace& place, const Screen& expected, ColourMatch colours,
                    int enough = Screen::width * Screen::height);

// The picture as it is on the screenshot, each pixel the nearest palette colour.
Screen pictureOnShot(const Screenshot& shot, const PicturePlace& place);

}  // namespace dialclock::testing
