/*
 * Checks how a time of day becomes the numbers that place the hands. A table covers the rounding
 * and the three angles, then a sweep over the 86,400 seconds of a day checks that the angles stay
 * on half degrees. The comparisons allow no tolerance, because whole and half degrees are exact as
 * floats.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/DialGeometry.h"
#include "clock/HandEnd.h"
#include "screen/Primitives.h"
#include "support/ReferenceHands.h"

namespace dialclock {
namespace {

LocalTime at(int hour, int minute, int second, int hundredths)
{
    LocalTime time;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    // With 49 hundredths this is 499,999,999, the last nanosecond that still rounds down.
    time.nanosecond = hundredths * 10'000'000 + 9'999'999;  // the hundredths are truncated
    return time;
}

TEST(ReadClock, RoundsToTheSecondAndGivesHandDirections)
{
    struct Case {
        LocalTime time;
        float roundedTime, hours, minutes, seconds, secondAngle, minuteAngle, hourAngle;
    };
    // Degrees run clockwise from three o'clock and are not reduced to one turn. At 12:34:56 the
    // second hand stands at 6 * 56 - 90 = 246, the minute hand at 6 * 34 + 5.5 - 90 = 119.5 and
    // the hour hand at 30 * 12 + 17 - 90 = 287.
    const std::vector<Case> cases = {
        {at(12, 34, 56, 49), 45296, 12, 34, 56, 246, 119.5f, 287},
        {at(12, 34, 56, 50), 45297, 12, 34, 57, 252, 119.5f, 287},
        {at(9, 30, 30, 0), 34230, 9, 30, 30, 90, 93, 195},
        {at(15, 47, 59, 0), 56879, 15, 47, 59, 264, 197.5f, 383.5f},
        {at(3, 0, 0, 0), 10800, 3, 0, 0, -90, -90, 0},
        {at(23, 59, 59, 49), 86399, 23, 59, 59, 264, 269.5f, 629.5f},
        {at(23, 59, 59, 50), 86400, 24, 0, 0, -90, -90, 630},
        {at(23, 59, 59, 99), 86400, 24, 0, 0, -90, -90, 630},
        {at(0, 0, 0, 0), 0, 0, 0, 0, -90, -90, -90},
        {at(0, 0, 0, 49), 0, 0, 0, 0, -90, -90, -90},
        {at(0, 0, 0, 50), 1, 0, 0, 1, -84, -90, -90},
        {at(11, 59, 54, 50), 43195, 11, 59, 55, 240, 269.5f, 269.5f},
    };
    for (const Case& c : cases) {
        const ClockReading reading = readClock(c.time);
        const ClockReading expected{c.roundedTime, c.hours, c.minutes, c.seconds, c.secondAngle, c.minuteAngle, c.hourAngle};
        EXPECT_EQ(reading, expected) << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "."
                                     << c.time.nanosecond / 10'000'000;
    }
}

TEST(ReadClock, EveryAngleOfADayIsAnExactHalfOrWhole)
{
    for (int second = 0; second < 86400; ++second) {
        const ClockReading reading = clockReadingAt(static_cast<float>(second));
        for (const float angle : {reading.secondAngle, reading.minuteAngle, reading.hourAngle})
            ASSERT_EQ(angle * 2, static_cast<float>(static_cast<int>(angle * 2))) << "second " << second;
        // The division by 5 is in integers, so the hand moves half a degree every five seconds: 56
        // gives 11 / 2 = 5.5.
        const float minuteAngleByAlternativeFormula = 6 * reading.minutes + static_cast<float>(static_cast<int>(reading.seconds) / 5) / 2 - 90;
        ASSERT_EQ(reading.minuteAngle, minuteAngleByAlternativeFormula) << "second " << second;
    }
}

}  // namespace
}  // namespace dialclock
