/*
 * Finds a hand's tip by cosine and sine; y grows downwards, so -90 degrees with length 187 ends
 * near y 53.
 */
#include "clock/HandEnd.h"

#include <cmath>

namespace dialclock {

PointF handEnd(float angle, float length, const DialGeometry& dial)
{
    const double radians = double{angle} * double{degreesToRadians};
    return {static_cast<float>(std::cos(radians) * length + dial.centreX),
            static_cast<float>(std::sin(radians) * length + dial.centreY)};
}

}  // namespace dialclock
