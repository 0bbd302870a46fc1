#include "clock/Captions.h"

#include <cstdio>

namespace dialclock {

namespace {

constexpr std::int32_t halfSecondInNanoseconds = 500'000'000;

}  // namespace

std::string readTimeText(const LocalTime& time)
{
    int hour = time.hour;
    int minute = time.minute;
    int second = time.second;
    if (time.nanosecond >= halfSecondInNanoseconds && ++second == 60) {
        second = 0;
        if (++minute == 60) {
            minute = 0;
            ++hour;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour % 100, minute, second);
    return text;
}

std::string readDateText(const LocalTime& time)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.month % 100, time.day % 100, time.year % 10000);
    return text;
}

std::string formatDateCaption(const LocalTime& time)
{
    const std::string date = readDateText(time);
    return date.substr(3, 2) + "." + date.substr(0, 2) + "." + date.substr(6, 4);
}

}  // namespace dialclock
