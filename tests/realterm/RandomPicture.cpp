#include "RandomPicture.h"

#include <random>

namespace dialclock::testing {

std::unique_ptr<Screen> randomPicture()
{
    auto picture = std::make_unique<Screen>();
    // mt19937's numbers are fixed by the standard; a distribution's are not.
    std::mt19937 random(20241231);
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) picture->setPixel(x, y, static_cast<ColourIndex>(random() % 16));
    picture->setPixel(0, 0, Blue);
    return picture;
}

}  // namespace dialclock::testing
