#include "platform/sdl/DamageBands.h"

#include <algorithm>

namespace dialclock {

void damageBands(const Damage& damage, int bandRows, std::vector<Rect>& bands)
{
    bands.clear();
    if (damage.empty()) return;
    bandRows = std::max(bandRows, 1);
    for (int top = damage.top(); top <= damage.bottom(); top += bandRows) {
        const int end = std::min(top + bandRows, damage.bottom() + 1);
        int left = Damage::width;
        int right = -1;
        int first = -1;
        int last = -1;
        for (int y = top; y < end; ++y) {
            const Damage::Span& span = damage.row(y);
            if (span.empty()) continue;
            left = std::min(left, span.first);
            right = std::max(right, span.last);
            if (first < 0) first = y;
            last = y;
        }
        if (first >= 0) bands.push_back({left, first, right - left + 1, last - first + 1});
    }
}

}  // namespace dialclock
