/*
 * Turns a local time into the texts of the time and date captions. The date is first written in
 * calendar order, then rearranged, then fitted to its cells using a count the caller keeps between
 * passes. Only the time is rounded, so its carry stops at the hour and never moves the date.
 */
#include "clock/Captions.h"

#include <cstdio>

namespace dialclock {

namespace {

constexpr std::int32_t halfSecondInNanoseconds = 500'000'000;

// printf's "%0<width>d": the digits by hand where they fit the width, which they always do on
// the once-a-second path, printf for the rest.
void appendPadded(std::string& out, int value, int width)
{
    int limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    if (value < 0 || value >= limit) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*d", width, value);
        out += text;
        return;
    }
    // Width 2 and value 7: limit is 100, so units 10 and 1 give '0' then '7'.
    for (int unit = limit / 10; unit > 0; unit /= 10) out += static_cast<char>('0' + value / unit % 10);
}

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
    std::string text;
    appendPadded(text, hour % 100, 2);
    text += ':';
    appendPadded(text, minute, 2);
    text += ':';
    appendPadded(text, second, 2);
    return text;
}

std::string readDateText(const LocalTime& time)
{
    std::string text;
    appendPadded(text, time.month % 100, 2);
    text += '-';
    appendPadded(text, time.day % 100, 2);
    text += '-';
    appendPadded(text, time.year, 4);  // every digit: the year 10000 is not 0000
    return text;
}

std::string formatDateCaption(const LocalTime& time)
{
    const std::string date = readDateText(time);
    // The year runs to the end of the text, so a fifth digit survives.
    return date.substr(3, 2) + "." + date.substr(0, 2) + "." + date.substr(6);
}

std::string fitDateCaption(std::string caption, std::size_t room, std::size_t& cellsBefore)
{
    if (caption.size() > room) caption.resize(room);
    // The padded size becomes the new count, which therefore never falls: after 11 cells, a
    // 10-character date keeps one trailing blank.
    if (caption.size() < cellsBefore) caption.resize(cellsBefore, ' ');
    cellsBefore = caption.size();
    return caption;
}

}  // namespace dialclock
