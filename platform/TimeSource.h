#pragma once

#include <cstdint>

namespace dialclock {

// One reading of the local wall clock.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0;
    int second = 0;           // 0 to 59 (a leap second reads as 59)
    std::int32_t nanosecond = 0;  // within the second
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalTime now() = 0;
};

}  // namespace dialclock
