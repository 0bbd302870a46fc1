#include "platform/posix/PosixClock.h"

#include <ctime>

namespace dialclock {

PosixClock::PosixClock() { tzset(); }

LocalTime PosixClock::now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    time.nanosecond = static_cast<std::int32_t>(now.tv_nsec);
    return time;
}

}  // namespace dialclock
