/*
 * Merges, clears and measures the row spans by walking just top_ to bottom_; rows outside that
 * range must be clean, so addToRow needs its includeRows before any of these run.
 */
#include "screen/Damage.h"

#include <algorithm>

namespace dialclock {

void Damage::addAll()
{
    rows_.fill(Span{0, width - 1});
    top_ = 0;
    bottom_ = height - 1;
}

void Damage::add(const Damage& other)
{
    for (int y = other.top_; y <= other.bottom_; ++y)
        if (const Span& span = other.row(y); !span.empty()) addRun(span.first, span.last, y);
}

void Damage::clear()
{
    // An empty damage has top_ 480 and bottom_ -1, which would hand std::fill a reversed range.
    if (empty()) return;
    std::fill(rows_.begin() + top_, rows_.begin() + bottom_ + 1, Span{});
    top_ = height;
    bottom_ = -1;
}

Rect Damage::bounds() const
{
    if (empty()) return {};
    int left = width;
    int right = -1;
    for (int y = top_; y <= bottom_; ++y) {
        const Span& span = row(y);
        if (span.empty()) continue;
        left = std::min(left, span.first);
        right = std::max(right, span.last);
    }
    return {left, top_, right - left + 1, bottom_ - top_ + 1};
}

Rect Damage::bounds(int top, int bottom) const
{
    int left = width, right = -1, first = -1, last = -1;
    for (int y = std::max(top, top_); y < std::min(bottom, bottom_ + 1); ++y) {
        const Span& span = row(y);
        if (span.empty()) continue;
        left = std::min(left, span.first);
        right = std::max(right, span.last);
        // Clean rows at either end are trimmed: with rows 10 and 20 changed, bounds(5, 15) gives y
        // 10 and height 1.
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {};
    return {left, first, right - left + 1, last - first + 1};
}

}  // namespace dialclock
