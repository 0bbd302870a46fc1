#pragma once

#include <signal.h>
#include <string.h>

#include <string>
#include <vector>

namespace dialclock::testing {

// Every signal that a handler can catch and whose default action ends the process (signal(7):
// "Term" or "Core"), written out from the manual page. SIGPIPE is left out: the program ignores
// it. SIGPOLL is SIGIO on Linux.
inline std::vector<int> catchableTerminatingSignals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,   SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// "HUP", "RTMIN", "RTMIN+3", ...: a test name for a signal.
inline std::string signalName(int signal)
{
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return signal == SIGRTMIN ? "RTMIN" : "RTMIN_" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

}  // namespace dialclock::testing
