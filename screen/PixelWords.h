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

// Eight pixels of one colour.
inline std::uint64_t eightOf(ColourIndex colour) { return std::uint64_t{0x0101010101010101} * colour; }

// A mask of the first `count` (0 to 8) of eight pixels: the lowest bytes of the word, or the
// highest on a machine that keeps the most significant byte first.
inline std::uint64_t firstPixels(int count)
{
    if (count <= 0) return 0;
    if (count >= 8) return ~std::uint64_t{0};
    const int bits = 8 * count;
    return std::endian::native == std::endian::little ? ~std::uint64_t{0} >> (64 - bits) : ~std::uint64_t{0} << (64 - bits);
}

// The top bit of each byte of `word` that is not zero; no byte carries into the next.
inline std::uint64_t nonZeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    return (word | ((word & low7) + low7)) & ~low7;
}

// 0xFF in each byte where `a` and `b` differ, 0 in the others.
inline std::uint64_t differingBytes(std::uint64_t a, std::uint64_t b) { return (nonZeroBytes(a ^ b) >> 7) * 0xFF; }

// The first of eight pixels, in memory's order, where words `a` and `b` differ (they must).
inline int firstDifferingPixel(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t differ = a ^ b;
    return (std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ)) / 8;
}

// Which of eight pixels the lowest bit set in a word of top bits from nonZeroBytes stands for.
inline int pixelOfLowestByte(std::uint64_t topBits)
{
    const int index = std::countr_zero(topBits) / 8;
    return std::endian::native == std::endian::little ? index : 7 - index;
}

// Which pixel, in memory's order, the first set bit of a word of top bits from nonZeroBytes
// stands for; that bit is cleared, so that a loop takes the pixels in order.
inline int takeFirstPixel(std::uint64_t& topBits)
{
    if constexpr (std::endian::native == std::endian::little) {
        const int pixel = std::countr_zero(topBits) / 8;
        topBits &= topBits - 1;
        return pixel;
    } else {
        const int pixel = std::countl_zero(topBits) / 8;
        topBits &= ~(std::uint64_t{1} << (63 - std::countl_zero(topBits)));
        return pixel;
    }
}

// A word of pixels moved `count` pixels towards its first, in memory's order.
inline std::uint64_t towardsFirst(std::uint64_t word, int count)
{
    return std::endian::native == std::endian::little ? word >> (8 * count) : word << (8 * count);
}

// Eight pixels of colours 0 to 15 as four pairs: bytes 0, 2, 4 and 6 of the word (counted from its
// lowest) each hold one pixel's colour and 16 times the next one's. Where the machine keeps the
// lowest byte first, the first of each pair is pixel 0, 2, 4 or 6; elsewhere the pairs are the same
// but the pixels within and among them come in another order.
inline std::uint64_t pixelPairs(std::uint64_t eight)
{
    const std::uint64_t colours = eight & 0x0F0F0F0F0F0F0F0F;
    return colours | colours >> 4;
}

}  // namespace dialclock
