#pragma once

#include "clock/DialGeometry.h"
#include "screen/Primitives.h"

namespace dialclock {

// The end point of a hand of `length` pixels pointing in `angle` degrees from the dial centre.
PointF handEnd(float angle, float length, const DialGeometry& dial);

}  // namespace dialclock
