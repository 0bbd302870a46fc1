/*
 * Builds each palette colour's pixel value by fitting its red, green and blue to the width of
 * their masks and joining the shifted results.
 */
#include "platform/sdl/TrueColourPalette.h"

#include <bit>

#include "screen/Colour.h"

namespace dialclock {

namespace {

std::uint32_t channel(std::uint8_t value, std::uint32_t mask)
{
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask >> shift);
    // Mask 0xF800 gives shift 11 and 5 bits, so 170 becomes 21; with 10 bits, 255 becomes 1023.
    const std::uint32_t scaled = bits <= 8 ? std::uint32_t{value} >> (8 - bits)
                                           : std::uint32_t{value} * ((std::uint32_t{1} << bits) - 1) / 255;
    return (scaled << shift) & mask;
}

}  // namespace

MappedPalette paletteForMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    MappedPalette mapped{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        mapped[i] = channel(palette[i].red, red) | channel(palette[i].green, green) | channel(palette[i].blue, blue);
    return mapped;
}

}  // namespace dialclock
