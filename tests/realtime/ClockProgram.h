#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TerminalPlayer.h"
#include "support/TemporaryDirectory.h"

namespace dialclock::testing {

// The real program on a played kitty terminal, as its controlling terminal, with no desktop to
// open a window on. Its wall clock can be faked by libfaketime: it then starts at a chosen
// instant, runs at real speed, and jumps when the test sets it, through libfaketime's timestamp
// file. Waits (the monotonic clock) are left real.
class ClockProgram {
public:
    struct Options {
        std::string timeZone = "UTC";
        std::optional<double> fakedStart;  // seconds since the epoch; the real clock when empty
        std::vector<std::string> wrapper;  // a command to run the program under, such as valgrind
        int fakedSpeed = 1;  // how many times as fast the faked clock runs (libfaketime shortens waits to match)
    };

    // libfaketime's preload library, or empty when it is not installed.
    static std::filesystem::path libfaketime();

    explicit ClockProgram(Options options);
    ~ClockProgram();
    ClockProgram(const ClockProgram&) = delete;
    ClockProgram& operator=(const ClockProgram&) = delete;

    // Sets the program's clock `seconds` forward (back when negative), at once.
    void setClockBy(double seconds);
    // Sleeps until the program has run for `seconds` of real time since it was started.
    void sleepUntil(double seconds) const;
    double runningFor() const;
    // A new window size, with SIGWINCH, as a terminal emulator gives it.
    void resize(int columns, int rows);

    // Frames sent so far, each ended by the end of a synchronized update.
    int frames() const;
    bool waitForFrames(int count, std::chrono::milliseconds limit) const;
    // Waits until `count` frames after start-up (the passes) have been sent.
    bool waitForPasses(int count, std::chrono::milliseconds limit) const;

    // Types a key and waits for the program to end: its wait status, or -1 when it had to be killed.
    int endWithKey(std::chrono::milliseconds limit);

    pid_t pid() const { return pid_; }
    std::string output() const { return player_.output(); }
    // VmRSS from /proc, -1 once the process is gone.
    long residentKilobytes() const;

private:
    void writeOffset();

    TerminalPlayer player_{TerminalKind::kitty};
    std::unique_ptr<TemporaryDirectory> offsetDirectory_;
    std::filesystem::path offsetFile_;
    double offset_ = 0;
    int speed_ = 1;
    std::chrono::steady_clock::time_point started_;
    pid_t pid_ = -1;
    mutable int startUpFrames_ = -1;
};

}  // namespace dialclock::testing
