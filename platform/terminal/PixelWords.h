#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/Colour.h"

namespace dialclock {

// Eight pixels of a row as one word, for tests and copies eight at a time. The bytes keep their
// order in memory, so a word's byte masks apply to the same pixels whatever the machine's order.
inline std::uint64_t eightPixels(const ColourIndex* pixels)
{
    std::uint64_t word;
    std::memcpy(&word, pixels, sizeof word);
    return word;
}

inline void putEightPixels(ColourIndex* pixels, std::uint64_t word) { std::memcpy(pixels, &word, sizeof word); }

// The top bit of each byte of `word` that is not zero; no byte carries into the next.
inline std::uint64_t nonZeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    return (word | ((word & low7) + low7)) & ~low7;
}

// 0xFF in each byte where `a` and `b` differ, 0 in the others.
inline std::uint64_t differingBytes(std::uint64_t a, std::uint64_t b) { return (nonZeroBytes(a ^ b) >> 7) * 0xFF; }

// Which of eight pixels the lowest bit set in a word of top bits from nonZeroBytes stands for.
inline int pixelOfLowestByte(std::uint64_t topBits)
{
    const int index = std::countr_zero(topBits) / 8;
    return std::endian::native == std::endian::little ? index : 7 - index;
}

}  // namespace dialclock
