#pragma once

#include <chrono>

#include "clock/ClockReading.h"
#include "clock/ClockState.h"

namespace dialclock {

// Redraws the hands and captions once a second until a key is pressed.
void runClock(ClockState& clock);

// Erases the hands that moved, redraws both captions and draws the hands for `reading`.
void drawRedrawPass(ClockState& clock, const ClockReading& reading);

// How long from `time` until the rounded second can next change: the next moment with 50
// hundredths.
std::chrono::nanoseconds timeUntilRoundedSecondChanges(const LocalTime& time);

}  // namespace dialclock
