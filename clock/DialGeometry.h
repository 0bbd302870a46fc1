#pragma once

#include <bit>
#include <cstdint>

namespace dialclock {

// Degrees become radians by a multiplication with the single nearest to 3.141592 / 180, a little
// smaller than pi / 180. Every angle of the clock goes through it, so the hands and the dial marks
// are not exactly on the axes.
inline constexpr float degreesToRadians = 0.017453289f;
static_assert(std::bit_cast<std::uint32_t>(degreesToRadians) == 0x3C8EFA33);

// Where the dial is and how long the hands are, fixed once at start-up.
struct DialGeometry {
    float centreX;
    float centreY;
    float dialRadius;
    float markRadius;
    float longHandLength;
    float shortHandLength;
};

DialGeometry makeDialGeometry();

}  // namespace dialclock
