#pragma once

#include "TerminalPlayer.h"
#include "platform/terminal/TerminalDisplay.h"

namespace dialclock::testing {

// What the terminal display's whole once-a-second path allocates on a played terminal, from the
// redraw pass to the write, the idle waits and the key poll: counted (CountingAllocator) on the
// test's own thread over a minute of passes, after a first picture and a minute in which the
// captions and the date take every length they have. The minute hand moves within the counted
// minute.
struct DisplayPassAllocations {
    TerminalDisplay::Mode mode = TerminalDisplay::Mode::none;
    bool reduced = false;  // the picture was made smaller than the screen
    long allocations = -1;
};

DisplayPassAllocations countDisplayPassAllocations(TerminalKind kind, PlayedSize size = {});

}  // namespace dialclock::testing
