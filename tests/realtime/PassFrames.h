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

}  // namespace dialclock::testing
