#pragma once

#include <array>
#include <cstdint>

namespace dialclock::fontgen::pcf {

inline constexpr std::array<std::uint8_t, 4> magic = {0x01, 'f', 'c', 'p'};

// Table types in the file's table of contents.
inline constexpr std::uint32_t propertiesTable = 1u << 0;
inline constexpr std::uint32_t acceleratorsTable = 1u << 1;
inline constexpr std::uint32_t metricsTable = 1u << 2;
inline constexpr std::uint32_t bitmapsTable = 1u << 3;
inline constexpr std::uint32_t bdfEncodingsTable = 1u << 5;
inline constexpr std::uint32_t bdfAcceleratorsTable = 1u << 8;

// A table's format word: its kind in the high bits, the layout of its data in the low byte.
inline constexpr std::uint32_t formatKindMask = 0xFFFFFF00;
inline constexpr std::uint32_t defaultFormat = 0x000;
inline constexpr std::uint32_t acceleratorsWithInkBounds = 0x100;
inline constexpr std::uint32_t compressedMetrics = 0x100;
inline constexpr std::uint32_t glyphPadMask = 3u << 0;  // glyph rows padded to 1 << n bytes
inline constexpr std::uint32_t byteMask = 1u << 2;      // set: most significant byte first
inline constexpr std::uint32_t bitMask = 1u << 3;       // set: most significant bit is the leftmost pixel
inline constexpr std::uint32_t scanUnitMask = 3u << 4;  // bitmap bytes ordered in units of 1 << n bytes

}  // namespace dialclock::fontgen::pcf
