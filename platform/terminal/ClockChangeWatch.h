#pragma once

#include <memory>

namespace dialclock {

// Wakes the terminal's idle wait when the system clock is set, so that the clock shows the new
// time at once instead of when a wait worked out from the old time runs out.
class ClockChangeWatch {
public:
    virtual ~ClockChangeWatch() = default;

    // Readable once the clock has been set; -1 when there is nothing to watch.
    virtual int fd() const = 0;

    // Takes the wake-up, if any, and watches for the next change.
    virtual void rearm() = 0;
};

// The system clock, watched by a timer far in the future that the kernel cancels when the clock
// is set (a timerfd with TFD_TIMER_CANCEL_ON_SET).
std::unique_ptr<ClockChangeWatch> watchSystemClock();

}  // namespace dialclock
