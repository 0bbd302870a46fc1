#pragma once

#include <signal.h>

#include <array>

namespace dialclock {

// Every signal whose default action ends the process and that a handler can catch, except
// SIGPIPE, which the program ignores: a closed pipe or a vanished terminal only loses output.
// Whoever changes the terminal's settings catches these to put them back before the signal takes
// its course.
inline constexpr std::array fatalSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,    SIGABRT, SIGSEGV, SIGBUS,
                                            SIGFPE,  SIGILL,  SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU, SIGXFSZ,
                                            SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGSTKFLT};

}  // namespace dialclock
