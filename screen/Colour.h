#pragma once

#include <array>
#include <cstdint>

namespace dialclock {

// A colour index of the screen's fixed 16-colour palette.
using ColourIndex = std::uint8_t;

enum Colour : ColourIndex {
    Black = 0,
    Blue = 1,
    LightCyan = 11,
    LightRed = 12,
    Yellow = 14,
};

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(Rgb, Rgb) = default;
};

// The 16 colours of the classic PC graphics palette; the clock uses black, blue, light cyan,
// light red and yellow.
inline constexpr std::array<Rgb, 16> palette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

}  // namespace dialclock
