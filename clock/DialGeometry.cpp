#include "clock/DialGeometry.h"

namespace dialclock {

namespace {

// Products are formed wide and rounded once: 0.95f and 0.8f times 200 give exactly 190 and 160.
float product(float factor, float value) { return static_cast<float>(double{factor} * double{value}); }

}  // namespace

DialGeometry makeDialGeometry()
{
    DialGeometry dial{};
    dial.centreX = 320;
    dial.centreY = 240;
    dial.dialRadius = 200;
    dial.markRadius = product(0.95f, dial.dialRadius);
    dial.longHandLength = static_cast<float>(double{dial.markRadius} + -3.0);
    dial.shortHandLength = product(0.8f, dial.dialRadius);
    return dial;
}

}  // namespace dialclock
