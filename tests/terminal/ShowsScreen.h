#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "TerminalPicture.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {

using PictureMode = TerminalDisplay::Mode;

// The picture shows `screen` exactly, the way `mode` lays it out on a terminal of `size`: a kitty
// image's RGB pixels, the sixel canvas's colour indices (at scale 1, as the played terminal limits
// it), or the colours of block cells (those holding characters of the text aside) in `symbols`,
// or in the finest set the picture's glyphs show when not given. A cell whose sub-pixels hold
// more than two colours shows two of them, as the renderer promises. A failure counts what
// differs and names the first.
::testing::AssertionResult showsScreen(const TerminalPicture& picture, const Screen& screen, PictureMode mode,
                                       const TerminalSize& size, std::optional<CellSymbols> symbols = std::nullopt);

// The finest symbol set among the block glyphs the picture shows.
CellSymbols shownSymbols(const TerminalPicture& picture);

inline constexpr int notABlock = -3;
// The sub-pixels of `layout`, row by row, as the cells' glyphs and colours show them; notABlock
// where a cell shows a character.
std::vector<int> decodedSubPixels(const TerminalPicture& picture, const CellLayout& layout);
// The same sub-pixels as subPixelColour reduces the screen to them.
std::vector<int> reducedSubPixels(const Screen& screen, const CellLayout& layout);

// The sixel canvas shows `screen` enlarged by the layout's scale, nearest neighbour, at its place.
::testing::AssertionResult showsEnlargedSixel(const TerminalPicture& picture, const Screen& screen, const PixelLayout& layout);

}  // namespace dialclock::testing
