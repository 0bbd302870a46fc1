#pragma once

#include "platform/Platform.h"

namespace dialclock {

// The program's entry: start-up, the running clock and the end, or the report of a fatal error.
// Returns the exit status: 0 after a key ends the clock, 1 after a fatal error was reported.
int runProgram(Platform& platform);

}  // namespace dialclock
