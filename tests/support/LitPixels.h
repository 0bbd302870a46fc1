#pragma once

#include <memory>
#include <set>
#include <utility>

#include "screen/Screen.h"

namespace dialclock::testing {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a screen that are not black.
inline Pixels litPixels(const Screen& screen)
{
    Pixels lit;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x)
            if (screen.pixel(x, y) != Black) lit.insert({x, y});
    return lit;
}

// A black screen with nothing damaged.
inline std::unique_ptr<Screen> blankScreen()
{
    auto screen = std::make_unique<Screen>();
    screen->clearDamage();
    return screen;
}

}  // namespace dialclock::testing
