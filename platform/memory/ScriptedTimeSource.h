#pragma once

#include <chrono>
#include <cstdint>

#include "platform/TimeSource.h"

namespace dialclock {

// A clock under the test's control. Time stands still unless it is moved: by advance(), by an
// idle display, or by `stepPerRead` after every reading, which lets a test model the time that
// each turn of the clock's loop takes.
class ScriptedTimeSource final : public TimeSource {
public:
    ScriptedTimeSource(int year, int month, int day, std::chrono::nanoseconds timeOfDay);

    LocalTime now() override;

    void set(int year, int month, int day, std::chrono::nanoseconds timeOfDay);
    void advance(std::chrono::nanoseconds step);
    std::chrono::nanoseconds timeOfDay() const { return timeOfDay_; }
    // Time that has passed on this clock through advance(); setting the clock does not count.
    std::chrono::nanoseconds elapsed() const { return elapsed_; }
    LocalTime peek() const;

    std::chrono::nanoseconds stepPerRead{0};

private:
    std::chrono::sys_days date_;
    std::chrono::nanoseconds timeOfDay_;
    std::chrono::nanoseconds elapsed_{0};
};

// hh:mm:ss.hh as a duration since midnight, for readable scripts.
constexpr std::chrono::nanoseconds clockTime(int hour, int minute, int second, int hundredths = 0)
{
    return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second) +
           std::chrono::milliseconds(10 * hundredths);
}

}  // namespace dialclock
