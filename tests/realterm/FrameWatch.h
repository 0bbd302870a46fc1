#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "RealTerminal.h"
#include "screen/Screen.h"

namespace dialclock::testing {

// What screenshots of a terminal showed while a test waited for a frame.
struct Sighting {
    std::optional<int> second;  // seconds after the faked clock's start of the frame shown exactly
    int fewestDiffering = std::numeric_limits<int>::max();  // the closest any screenshot came
    int shots = 0;
    int shotsWithPicture = 0;
};

// Takes screenshots until one shows, pixel for pixel, the frame of a second in [first, last]
// after 2024-01-09 12:34:50 UTC, or `seconds` of real time have passed.
class FrameWatch {
public:
    FrameWatch(const RealTerminal& terminal, const TerminalKind& kind) : terminal_(terminal), kind_(kind) {}
    Sighting waitForSecond(int first, int last, double seconds);
    std::string describe(const Sighting& sighting) const;

private:
    const Screen& expected(int second);

    const RealTerminal& terminal_;
    const TerminalKind& kind_;
    std::map<int, std::unique_ptr<Screen>> frames_;
};

}  // namespace dialclock::testing
