#pragma once

#include <algorithm>

namespace dialclock {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }

    bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    // Whether the two share a pixel.
    bool intersects(const Rect& other) const
    {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }

    // The smallest rectangle holding both.
    Rect united(const Rect& other) const
    {
        const int left = std::min(x, other.x);
        const int top = std::min(y, other.y);
        return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
    }
    // The pixels in both; an empty rectangle at the origin when there are none.
    Rect intersected(const Rect& other) const
    {
        const int left = std::max(x, other.x);
        const int top = std::max(y, other.y);
        const int r = std::min(right(), other.right());
        const int b = std::min(bottom(), other.bottom());
        if (r <= left || b <= top) return {};
        return {left, top, r - left, b - top};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace dialclock
