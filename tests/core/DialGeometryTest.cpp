/*
 * Holds the dial's centre, radii and hand lengths to exact values, so even a last-digit change in
 * the float arithmetic fails here.
 */
#include <gtest/gtest.h>

#include "clock/DialGeometry.h"

namespace dialclock {
namespace {

TEST(DialGeometry, ValuesAreExactSinglePrecisionProducts)
{
    const DialGeometry dial = makeDialGeometry();
    EXPECT_EQ(dial.centreX, 320);
    EXPECT_EQ(dial.centreY, 240);
    EXPECT_EQ(dial.dialRadius, 200);
    EXPECT_EQ(dial.markRadius, 190);
    EXPECT_EQ(dial.longHandLength, 187);
    EXPECT_EQ(dial.shortHandLength, 160);
}

}  // namespace
}  // namespace dialclock
