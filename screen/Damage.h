#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "screen/Rect.h"

namespace dialclock {

// The pixels of a 640 x 480 surface that changed since it was last presented, kept as one span of
// columns per row: exact enough for a display to send little, cheap enough to keep on every write.
class Damage {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    struct Span {
        int first = width;  // first > last: the row is clean
        int last = -1;
        bool empty() const { return first > last; }
    };

    void add(int x, int y) { addRun(x, x, y); }
    // add(x, y) in two halves, for a writer of many pixels that keeps the rows it touched and
    // widens the rows once at the end: the row's span only, then the range of rows.
    void addToRow(int x, int y)
    {
        Span& span = rows_[static_cast<std::size_t>(y)];
        span.first = std::min(span.first, x);
        span.last = std::max(span.last, x);
    }
    void includeRows(int top, int bottom)
    {
        top_ = std::min(top_, top);
        bottom_ = std::max(bottom_, bottom);
    }
    // Columns first to last of row y, both included; first <= last.
    void addRun(int first, int last, int y)
    {
        // Stores only on a change: a fill writes row after row without touching these again.
        Span& span = rows_[static_cast<std::size_t>(y)];
        if (first < span.first) span.first = first;
        if (last > span.last) span.last = last;
        if (y < top_) top_ = y;
        if (y > bottom_) bottom_ = y;
    }
    // Every pixel of `other` too, each row's span widened to hold both.
    void add(const Damage& other);
    void addAll();
    void clear();

    bool empty() const { return top_ > bottom_; }
    const Span& row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    // The smallest rectangle holding every changed pixel; empty when nothing changed.
    Rect bounds() const;
    // The same for the changed pixels of rows [top, bottom).
    Rect bounds(int top, int bottom) const;

private:
    std::array<Span, height> rows_{};
    int top_ = height;
    int bottom_ = -1;
};

}  // namespace dialclock
