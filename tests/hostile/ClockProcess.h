#pragma once

#include <sys/types.h>

#include <chrono>

#include "TerminalPlayer.h"

namespace dialclock::testing {

// The real program with the player's pseudo-terminal as its controlling terminal and no desktop,
// so the terminal is its display. Core dumps are off: fatal signals are sent on purpose.
pid_t startClockOn(TerminalPlayer& player);

struct Ending {
    int status = -1;      // as waitpid gives it; -1 when the process outlived the limit (it is killed)
    double cpuSeconds = 0;  // user and system time of the whole run
    std::chrono::milliseconds after{0};  // from the call until the process was gone
};
Ending waitGone(pid_t pid, std::chrono::milliseconds limit);

// Resident memory of a running process, in kilobytes; -1 when it cannot be read.
long residentKilobytes(pid_t pid);
// User and system time a running process has used so far.
double cpuSecondsSoFar(pid_t pid);

// A new window size, as a terminal emulator gives it: TIOCSWINSZ, and SIGWINCH to the program.
void resizeTerminal(TerminalPlayer& player, pid_t pid, int columns, int rows);

}  // namespace dialclock::testing
