#include "platform/terminal/DamageRectangles.h"

#include <algorithm>

namespace dialclock {

namespace {

// Extra pixels worth covering to save one more piece's header.
constexpr int mergeAllowance = 2048;

int area(const Rect& rect) { return rect.width * rect.height; }

Rect unite(const Rect& a, const Rect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

Rect bandBounds(const Damage& damage, int top, int bottom)
{
    int left = Damage::width, right = -1, first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
        const Damage::Span& span = damage.row(y);
        if (span.empty()) continue;
        left = std::min(left, span.first);
        right = std::max(right, span.last);
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {};
    return {left, first, right - left + 1, last - first + 1};
}

}  // namespace

std::vector<Rect> damageRectangles(const Damage& damage, int bandHeight)
{
    std::vector<Rect> rectangles;
    damageRectangles(damage, bandHeight, rectangles);
    return rectangles;
}

void damageRectangles(const Damage& damage, int bandHeight, std::vector<Rect>& rectangles)
{
    rectangles.clear();
    if (damage.empty()) return;
    bandHeight = std::max(bandHeight, 1);
    Rect current;
    for (int top = damage.top() / bandHeight * bandHeight; top <= damage.bottom(); top += bandHeight) {
        const Rect band = bandBounds(damage, top, std::min(top + bandHeight, Damage::height));
        if (band.empty()) continue;
        if (current.empty()) {
            current = band;
            continue;
        }
        const Rect merged = unite(current, band);
        if (area(merged) <= area(current) + area(band) + mergeAllowance) {
            current = merged;
        } else {
            rectangles.push_back(current);
            current = band;
        }
    }
    if (!current.empty()) rectangles.push_back(current);
}

}  // namespace dialclock
