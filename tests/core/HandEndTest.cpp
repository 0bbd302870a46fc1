#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "clock/HandEnd.h"
#include "screen/Primitives.h"
#include "support/ReferenceHands.h"

namespace dialclock {
namespace {

// Every expected value below was worked out outside the program: the exact end point with bc -l at
// 40 digits (radians = angle * 9370163 / 2^29, the exact value of the radian factor's bit pattern
// 3C8EFA33), then rounded to single precision by hand; the pixel is the nearest integer to the
// exact value. The near-half directions are those where computing in single precision throughout
// lands on the other pixel. The long double rendition of the tests' reference is checked against
// the written numbers too, since the whole-frame goldens are drawn with it.
struct HandEndCase {
    float angle, length;
    double exactX, exactY;
    std::uint32_t bitsX, bitsY;
    int pixelX, pixelY;
};

const std::vector<HandEndCase> handEndCases = {
    // on the axes, a little off them: the radian factor is smaller than pi / 180
    {-90, 187, 320.0000649720, 53.0000000000, 0x43A00002, 0x42540000, 320, 53},
    {0, 187, 507.0000000000, 240.0000000000, 0x43FD8000, 0x43700000, 507, 240},
    {180, 187, 133.0000000000, 240.0001299441, 0x43050000, 0x43700009, 133, 240},
    {0, 160, 480.0000000000, 240.0000000000, 0x43F00000, 0x43700000, 480, 240},
    {630, 160, 319.9996108626, 80.0000000005, 0x439FFFF3, 0x42A00000, 320, 80},  // the hour hand at 24:00:00
    {-90, 160, 320.0000555911, 80.0000000000, 0x43A00002, 0x42A00000, 320, 80},  // the same pixels as 630
    // the long hands within 0.0002 of a half pixel
    {30, 187, 481.9467613364, 333.4999812442, 0x43F0F92F, 0x43A6BFFF, 482, 333},
    {60, 187, 413.5000375116, 401.9467288503, 0x43CEC001, 0x43C8F92E, 414, 402},
    {120, 187, 226.5000750233, 401.9467938224, 0x43628005, 0x43C8F931, 227, 402},
    {150, 187, 158.0533036357, 333.5000937791, 0x431E0DA5, 0x43A6C003, 158, 334},
    {210, 187, 158.0531736916, 146.5001312907, 0x431E0D9D, 0x43128009, 158, 147},
    {240, 187, 226.4998499535, 78.0533361218, 0x43627FF6, 0x429C1B4F, 226, 78},
    {300, 187, 413.4998124418, 78.0531412057, 0x43CEBFFA, 0x429C1B35, 413, 78},
    {330, 187, 481.9466313921, 146.4997936861, 0x43F0F92B, 0x43127FF2, 482, 146},
    {-30, 187, 481.9467613364, 146.5000187558, 0x43F0F92F, 0x43128001, 482, 147},  // the minute hand at ten past
    // the hour hand within 0.001 of a half pixel
    {7, 160, 478.8073847895, 259.4990906533, 0x43EF6758, 0x4381BFE2, 479, 259},
    {-7, 160, 478.8073847895, 220.5009093467, 0x43EF6758, 0x435C803C, 479, 221},
    {83, 160, 339.4991458300, 398.8073780147, 0x43A9BFE4, 0x43C76758, 339, 399},
    {-83, 160, 339.4991458300, 81.1926219853, 0x43A9BFE4, 0x42A2629F, 339, 81},
    {97, 160, 300.5009645234, 398.8073915644, 0x43964020, 0x43C76759, 301, 399},
    {173, 160, 161.1926287602, 259.4992010067, 0x43213150, 0x4381BFE6, 161, 259},
};

TEST(HandEnd, IsTheExactEndRoundedOnceToSingle)
{
    const DialGeometry dial = makeDialGeometry();
    for (const HandEndCase& c : handEndCases) {
        const PointF end = handEnd(c.angle, c.length, dial);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(end.x), c.bitsX) << c.angle << " " << c.length << ": x " << end.x;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(end.y), c.bitsY) << c.angle << " " << c.length << ": y " << end.y;
        EXPECT_EQ(roundHalfToEven(end.x), c.pixelX) << c.angle << " " << c.length;
        EXPECT_EQ(roundHalfToEven(end.y), c.pixelY) << c.angle << " " << c.length;
    }
}

TEST(HandEnd, TheTestsLongDoubleReferenceAgreesWithTheWrittenValues)
{
    for (const HandEndCase& c : handEndCases) {
        const testing::ExactPoint exact = testing::exactHandEnd(c.angle, c.length);
        EXPECT_NEAR(static_cast<double>(exact.x), c.exactX, 1e-9) << c.angle << " " << c.length;
        EXPECT_NEAR(static_cast<double>(exact.y), c.exactY, 1e-9) << c.angle << " " << c.length;
        const auto [x, y] = testing::singleHandEnd(c.angle, c.length);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x), c.bitsX) << c.angle << " " << c.length;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(y), c.bitsY) << c.angle << " " << c.length;
    }
}

}  // namespace
}  // namespace dialclock
