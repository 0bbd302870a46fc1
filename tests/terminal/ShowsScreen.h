#pragma once

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {

using PictureMode = TerminalDisplay::Mode;

// The picture shows `screen` exactly, the way `mode` lays it out on a terminal of `size`: a kitty
// image's RGB pixels, the sixel canvas's colour indices (at scale 1, as the played terminal limits
// it), or the colours of half-block cells (those holding characters of the text aside). A
// failure counts what differs and names the first.
::testing::AssertionResult showsScreen(const TerminalPicture& picture, const Screen& screen, PictureMode mode,
                                       const TerminalSize& size);

// The sixel canvas shows `screen` enlarged by the layout's scale, nearest neighbour, at its place.
::testing::AssertionResult showsEnlargedSixel(const TerminalPicture& picture, const Screen& screen, const PixelLayout& layout);

}  // namespace dialclock::testing
