/*
 * Keeps a date and a time of day apart and moves them through advance(), which carries whole days
 * into the date so that the time of day stays from 0 to just under 24 hours.
 */
#include "platform/memory/ScriptedTimeSource.h"

namespace dialclock {

using namespace std::chrono;

ScriptedTimeSource::ScriptedTimeSource(int year, int month, int day, nanoseconds timeOfDay) { set(year, month, day, timeOfDay); }

void ScriptedTimeSource::set(int year, int month, int day, nanoseconds timeOfDay)
{
    date_ = sys_days{std::chrono::year{year} / month / std::chrono::day{static_cast<unsigned>(day)}};
    timeOfDay_ = nanoseconds{0};
    advance(timeOfDay);
    // Takes back what advance() has just counted, so setting the clock leaves elapsed_ as it was.
    elapsed_ -= timeOfDay;
}

void ScriptedTimeSource::advance(nanoseconds step)
{
    timeOfDay_ += step;
    elapsed_ += step;
    // floor rounds down, so a step back past midnight works too: -1 h becomes -1 day and 23 h.
    const auto wholeDays = floor<days>(timeOfDay_);
    date_ += wholeDays;
    timeOfDay_ -= wholeDays;
}

LocalTime ScriptedTimeSource::peek() const
{
    const year_month_day date{date_};
    const hh_mm_ss<nanoseconds> clock{timeOfDay_};
    LocalTime time;
    time.year = int{date.year()};
    time.month = static_cast<int>(unsigned{date.month()});
    time.day = static_cast<int>(unsigned{date.day()});
    time.hour = static_cast<int>(clock.hours().count());
    time.minute = static_cast<int>(clock.minutes().count());
    time.second = static_cast<int>(clock.seconds().count());
    time.nanosecond = static_cast<std::int32_t>(clock.subseconds().count());
    return time;
}

LocalTime ScriptedTimeSource::now()
{
    // Taken before the step, so a reading does not include its own stepPerRead.
    const LocalTime time = peek();
    advance(stepPerRead);
    return time;
}

}  // namespace dialclock
