#pragma once

#include <array>
#include <string_view>

#include "clock/ClockState.h"
#include "text/KamenickyText.h"

namespace dialclock {

inline constexpr char fontFileName[] = "kamenic.fon";

// The line along the bottom of the screen: what the program is, and how to end it.
inline constexpr std::array<char, 80> bannerBytes =
    encodeKamenicky<80>(u8"Ručičkové hodiny: místní čas a dnešní datum. Stiskem libovolné klávesy skončíte.");
inline constexpr std::string_view bannerText{bannerBytes.data(), bannerBytes.size()};
static_assert(bannerText.size() == 80, "the banner fills one row of 80 cells");

// Graphics mode, the blue background, the font, the dial and the banner. Throws FatalError.
void startUp(ClockState& clock);

// Reads up to 4096 bytes of "kamenic.fon", creating it empty when missing. Throws FatalError
// when the file cannot be opened.
FontImage loadFont(FontFile& fontFile);

// The circle, the 60 minute dots and the 12 hour squares, in yellow.
void drawDial(Screen& screen, const DialGeometry& dial);

}  // namespace dialclock
