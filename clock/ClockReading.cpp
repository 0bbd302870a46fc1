/*
 * Turns a local time into seconds since midnight, rounds that to a whole second, and derives the
 * hours, minutes, seconds and hand angles from the rounded value alone, so the fields agree with
 * one another.
 */
#include "clock/ClockReading.h"

#include <cmath>

namespace dialclock {

namespace {

constexpr std::int32_t nanosecondsPerHundredth = 10'000'000;

}  // namespace

float readTimeOfDay(const LocalTime& time)
{
    // Integer division drops anything below a hundredth: 23:59:59.499 counts as 86399.49 and still
    // rounds down to 86399.
    const long hundredths = ((long{time.hour} * 60 + time.minute) * 60 + time.second) * 100 +
                            time.nanosecond / nanosecondsPerHundredth;
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

// Each field is computed wide from single-precision inputs and rounded once when stored.
ClockReading clockReadingAt(float timeOfDay)
{
    ClockReading reading{};
    reading.roundedTime = static_cast<float>(std::floor(double{timeOfDay} + 0.5));
    const double totalMinutes = std::floor(double{reading.roundedTime} / 60.0);
    reading.seconds = static_cast<float>(double{reading.roundedTime} - 60.0 * totalMinutes);
    reading.hours = static_cast<float>(std::floor(totalMinutes / 60.0));
    reading.minutes = static_cast<float>(totalMinutes - 60.0 * double{reading.hours});
    reading.secondAngle = static_cast<float>(double{reading.seconds} * 6.0 + -90.0);
    // The minute hand moves half a degree every five seconds: at 10 minutes 37 seconds, floor(37 /
    // 5) = 7 twelfths give 63.5 - 90 = -26.5.
    reading.minuteAngle =
        static_cast<float>((std::floor(double{reading.seconds} / 5.0) / 12.0 + double{reading.minutes}) * 6.0 + -90.0);
    // Seconds are left out, so the hour hand moves only with the minute: 3:30 gives 3.5 * 30 - 90
    // = 15.
    reading.hourAngle = static_cast<float>((double{reading.minutes} / 60.0 + double{reading.hours}) * 30.0 + -90.0);
    return reading;
}

ClockReading readClock(const LocalTime& time) { return clockReadingAt(readTimeOfDay(time)); }

}  // namespace dialclock
