#pragma once

#include <vector>

#include "screen/Damage.h"

namespace dialclock {

// The damage as one rectangle per band of `bandRows` rows that holds a change: the bounds of
// that band's changed pixels, top to bottom. Written into `bands`, whose room is kept from one
// call to the next.
void damageBands(const Damage& damage, int bandRows, std::vector<Rect>& bands);

}  // namespace dialclock
