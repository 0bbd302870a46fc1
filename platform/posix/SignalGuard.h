#pragma once

#include <span>

namespace dialclock {

// What one holder of a terminal's settings does when a signal interrupts the program. Each runs
// inside a signal handler, with the other guarded signals blocked: async-signal-safe calls only.
struct SignalHooks {
    void (*end)();     // the signal ends the program: give the terminal back for good
    void (*stop)();    // the program is about to stop: give the terminal back to the shell
    void (*resume)();  // continued after a stop, however it was stopped: take the terminal again
};

// Catches every signal whose default action ends the process, and the stop and continue signals,
// while at least one holder is registered. A signal that the program was started to ignore (nohup)
// stays ignored. On an ending signal every holder gives its terminal back, the latest first, then
// the signal takes its default course; a stop gives them back the same way, and a continue takes them
// again, the earliest first. Hooks registered twice count once.
void guardSignals(const SignalHooks& hooks);
void releaseSignals(const SignalHooks& hooks);

// Every signal whose default action ends the process and that a handler can catch, the real-time
// ones included.
std::span<const int> terminatingSignals();

}  // namespace dialclock
