#pragma once

#include <vector>

#include "screen/Damage.h"

namespace dialclock {

// The damage as a few rectangles that hold every changed pixel: one per band of `bandHeight`
// rows, neighbours merged while that adds little area. Sending many small pieces costs a header
// each; sending one bounding box costs the pixels between the hands and the captions.
std::vector<Rect> damageRectangles(const Damage& damage, int bandHeight);
// The same into `rectangles`, whose room is kept from one call to the next.
void damageRectangles(const Damage& damage, int bandHeight, std::vector<Rect>& rectangles);

}  // namespace dialclock
