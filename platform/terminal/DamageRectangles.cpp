#include "platform/terminal/DamageRectangles.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dialclock {

namespace {

int area(const Rect& rect) { return rect.width * rect.height; }

// A band's bounds and a covering's sides, with no initial values: as Rects or pairs, all 480 of
// them would be written first, KBs that a second's sleep leaves out of the cache, for the few
// dozen a pass has.
struct Band {
    int left, top, right, bottom;
};
struct Sides {
    int left, right;
};

}  // namespace

std::vector<Rect> damageRectangles(const Damage& damage, int bandHeight, int mergeAllowance)
{
    std::vector<Rect> rectangles;
    damageRectangles(damage, bandHeight, mergeAllowance, rectangles);
    return rectangles;
}

void damageRectangles(const Damage& damage, int bandHeight, std::vector<Rect>& rectangles)
{
    damageRectangles(damage, bandHeight, defaultMergeAllowance, rectangles);
}

void damageRectangles(const Damage& damage, int bandHeight, int mergeAllowance, std::vector<Rect>& rectangles)
{
    rectangles.clear();
    if (damage.empty()) return;
    bandHeight = std::max(bandHeight, 1);
    Rect current;
    for (int top = damage.top() / bandHeight * bandHeight; top <= damage.bottom(); top += bandHeight) {
        const Rect band = damage.bounds(top, std::min(top + bandHeight, Damage::height));
        if (band.empty()) continue;
        if (current.empty()) {
            current = band;
            continue;
        }
        const Rect merged = current.united(band);
        if (area(merged) <= area(current) + area(band) + mergeAllowance) {
            current = merged;
        } else {
            rectangles.push_back(current);
            current = band;
        }
    }
    if (!current.empty()) rectangles.push_back(current);
}

void cheapestDamageRectangles(const Damage& damage, int bandHeight, int rectangleCost, std::vector<Rect>& rectangles)
{
    rectangles.clear();
    if (damage.empty()) return;
    // Room for a rectangle a band at once: a pass of more of them than any before allocates nothing.
    if (rectangles.capacity() < static_cast<std::size_t>(Damage::height)) rectangles.reserve(Damage::height);
    bandHeight = std::max(bandHeight, 1);
    std::array<Band, Damage::height> bands;
    int count = 0;
    for (int top = damage.top() / bandHeight * bandHeight; top <= damage.bottom(); top += bandHeight)
        if (const Rect band = damage.bounds(top, std::min(top + bandHeight, Damage::height)); !band.empty())
            bands[static_cast<std::size_t>(count++)] = {band.x, band.y, band.x + band.width, band.y + band.height};
    // least[i]: the cheapest cover of the first i bands, whose last rectangle starts at band
    // start[i] and runs between sides[i].
    std::array<std::int64_t, Damage::height + 1> least;
    std::array<int, Damage::height + 1> start;
    std::array<Sides, Damage::height + 1> sides;
    least[0] = 0;
    for (int end = 1; end <= count; ++end) {
        // The bands come top to bottom, so a covering of bands first to end - 1 runs from the top
        // of the first to the bottom of the last, and only its sides need finding.
        const Band& last = bands[static_cast<std::size_t>(end - 1)];
        int left = last.left, right = last.right;
        std::int64_t best = INT64_MAX;
        for (int first = end - 1; first >= 0; --first) {
            const Band& band = bands[static_cast<std::size_t>(first)];
            left = std::min(left, band.left);
            right = std::max(right, band.right);
            const std::int64_t covering = std::int64_t{right - left} * (last.bottom - band.top) + rectangleCost;
            // The covering only grows as it takes earlier bands, so once it alone costs as much
            // as the best so far, no earlier start can be cheaper.
            if (covering >= best) break;
            if (const std::int64_t cost = least[static_cast<std::size_t>(first)] + covering; cost < best) {
                best = cost;
                start[static_cast<std::size_t>(end)] = first;
                sides[static_cast<std::size_t>(end)] = {left, right};
            }
        }
        least[static_cast<std::size_t>(end)] = best;
    }
    for (int end = count; end > 0; end = start[static_cast<std::size_t>(end)]) {
        const auto [left, right] = sides[static_cast<std::size_t>(end)];
        const int top = bands[static_cast<std::size_t>(start[static_cast<std::size_t>(end)])].top;
        rectangles.push_back({left, top, right - left, bands[static_cast<std::size_t>(end - 1)].bottom - top});
    }
    std::reverse(rectangles.begin(), rectangles.end());
}

}  // namespace dialclock
