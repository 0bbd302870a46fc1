#pragma once

#include <chrono>

#include "clock/Clock.h"
#include "clock/ClockReading.h"

namespace dialclock {

// Redraws the hands and captions once a second until a key is pressed.
void runClock(Clock& clock);

// Erases the hands that moved, redraws both captions and draws the hands for `reading`.
void drawRedrawPass(Clock& clock, const ClockReading& reading);

// How long from `time` until the rounded second can next change: the next moment with 50
// hundredths.
std::chrono::nanoseconds timeUntilRoundedSecondChanges(const LocalTime& time);

}  // namespace dialclock
