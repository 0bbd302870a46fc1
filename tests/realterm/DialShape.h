#pragma once

#include "Desktop.h"

namespace dialclock::testing {

// The box round everything yellow on a screenshot: the dial and what is drawn inside it. Yellow
// is loose here, since in cells a terminal shows ANSI yellow in its own shade.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box yellowBox(const Screenshot& shot);

// Round: the box is square within 5 % and a yellow ring fills it.
bool roundDial(const Screenshot& shot, const Box& box);

}  // namespace dialclock::testing
