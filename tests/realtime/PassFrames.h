#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TimeSource.h"

namespace dialclock::testing {

// The local time at `instant` (seconds since the epoch) in the time zone TZ names.
LocalTime localTimeAt(double instant);
double utcInstant(int year, int month, int day, int hour, int minute, int second);

// Whether the frames sent after start-up are, in order, those the passes at `passes` (instants)
// must show; frames beyond them are not looked at. Start-up frames, which show no second hand,
// are skipped. `passFrames` is set to the number of pass frames found.
::testing::AssertionResult framesShowPasses(const std::string& output, const std::vector<double>& passes, int& passFrames);

// The number of frames sent after start-up.
int passFramesIn(const std::string& output);

// The clock set by `by` seconds right after the pass `afterPass` (counted from 0) was shown.
struct ClockJump {
    int afterPass;
    double by;
};

// The instants that `count` passes show when the clock starts at `start` and the first pass
// comes `late` whole seconds after it: the first at once, then one whenever the rounded second
// changes, at 50 hundredths into a second, and a hundredth later as the program reads it.
std::vector<double> passInstants(double start, int count, const std::vector<ClockJump>& jumps, int late = 0);

// Whether the frames show the passes of a clock started at `start`, for the first pass drawn 0 to
// `latestLate` whole seconds after the start: a busy machine may start the program late, and its
// first pass then shows a later second, but the ones after it still follow one a second. At least
// `count` passes must be shown, and one more pass, if drawn, must show the second after.
::testing::AssertionResult framesShowPlan(const std::string& output, double start, int count, const std::vector<ClockJump>& jumps,
                                          int latestLate, int& passFrames);

}  // namespace dialclock::testing
