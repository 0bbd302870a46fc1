#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "TerminalPlayer.h"

namespace dialclock::testing {

// How to start a program on a played terminal: its command, where it runs, and how its
// environment differs from the test's own.
struct ClockLaunch {
    std::vector<std::string> command;  // the program first, or a wrapper such as valgrind in front of it
    std::string directory;
    std::vector<std::string> unset;  // names; one ending in '*' unsets every name that starts so
    std::vector<std::pair<std::string, std::string>> set;
    bool coreDumps = true;  // off where fatal signals are sent on purpose
    // Taken as standard input, output and error instead of the terminal when not -1 (a file, a
    // pipe), or left closed when closedStream.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    std::vector<int> ignoredSignals{};  // set to be ignored, as nohup does, before the program starts
    // LC_ALL, in place of every locale variable of the test's own; none of them changed when empty.
    std::string locale = "C.UTF-8";
};

inline constexpr int closedStream = -2;

// The program with the player's pseudo-terminal as its controlling terminal and standard streams.
// Everything the child needs is made before the fork, as the player's thread may hold locks.
pid_t startClockOn(TerminalPlayer& player, const ClockLaunch& launch);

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
