#pragma once

#include <cstddef>
#include <string>

#include "platform/TimeSource.h"

namespace dialclock {

// "hh:mm:ss", rounded to the nearest second like the hands; the hour does not wrap, so the last
// half second of a day reads "24:00:00".
std::string readTimeText(const LocalTime& time);

// "mm-dd-yyyy", the calendar's own order; a year of more than four digits keeps them all.
std::string readDateText(const LocalTime& time);

// The date caption "dd.mm.yyyy", rearranged from the text of readDateText.
std::string formatDateCaption(const LocalTime& time);

// The date caption cut to the `room` cells it has, and padded with blanks over the cells that a
// longer one covered before (`cellsBefore`, updated), so that no digit of it stays behind when a
// clock is set back from the year 10000.
std::string fitDateCaption(std::string caption, std::size_t room, std::size_t& cellsBefore);

}  // namespace dialclock
