/*
 * Cuts the damaged rows into bands, counted from the first changed row, and collects their
 * non-empty bounds.
 */
#include "platform/sdl/DamageBands.h"

#include <algorithm>

namespace dialclock {

void damageBands(const Damage& damage, int bandRows, std::vector<Rect>& bands)
{
    bands.clear();
    if (damage.empty()) return;
    // A step below one would never reach the bottom.
    bandRows = std::max(bandRows, 1);
    for (int top = damage.top(); top <= damage.bottom(); top += bandRows) {
        const int end = std::min(top + bandRows, damage.bottom() + 1);
        if (const Rect band = damage.bounds(top, end); !band.empty()) bands.push_back(band);
    }
}

}  // namespace dialclock
