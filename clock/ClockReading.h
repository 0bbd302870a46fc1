#pragma once

#include "platform/TimeSource.h"

namespace dialclock {

// One reading of the time of day and the directions of the hands it gives, in degrees (0 points
// right, angles grow clockwise, -90 is twelve o'clock). Every field is a whole number or a half.
struct ClockReading {
    float roundedTime;  // seconds since midnight, rounded to the second: 0 to 86400
    float hours;        // 0 to 24; 24 only in the last half second of a day
    float minutes;
    float seconds;
    float secondAngle;  // -90 to 264, steps of 6
    float minuteAngle;  // -90 to 269.5, steps of 0.5
    float hourAngle;    // -90 to 630, steps of 0.5; not reduced modulo 360
    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

// Seconds since midnight to the hundredth, as a single-precision real.
float readTimeOfDay(const LocalTime& time);

ClockReading clockReadingAt(float timeOfDay);

ClockReading readClock(const LocalTime& time);

}  // namespace dialclock
