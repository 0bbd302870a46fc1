#pragma once

#include "platform/Platform.h"

namespace dialclock {

// The program's entry: start-up, the running clock and the end, or the report of a fatal error.
// Returns the exit status, which is always 0.
int runProgram(Platform& platform);

}  // namespace dialclock
