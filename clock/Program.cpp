/*
 * Runs start-up, the clock and the end in order; a FatalError from any of them gives status 1.
 */
#include "clock/Program.h"

#include <memory>

#include "clock/ClockState.h"
#include "clock/ProgramEnd.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"

namespace dialclock {

int runProgram(Platform& platform)
{
    // The clock state only refers to this screen, which must outlive it.
    const auto screen = std::make_unique<Screen>();
    ClockState clock{platform, *screen, {}, makeDialGeometry(), {}};
    try {
        startUp(clock);
        runClock(clock);
        endProgram(platform);
    } catch (const FatalError& error) {
        reportFatalError(platform, error);
        return 1;
    }
    return 0;
}

}  // namespace dialclock
