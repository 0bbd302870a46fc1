#pragma once

#include <string>

#include "platform/TimeSource.h"

namespace dialclock {

// "hh:mm:ss", rounded to the nearest second like the hands; the hour does not wrap, so the last
// half second of a day reads "24:00:00".
std::string readTimeText(const LocalTime& time);

// "mm-dd-yyyy", the calendar's own order.
std::string readDateText(const LocalTime& time);

// The date caption "dd.mm.yyyy", rearranged from the text of readDateText.
std::string formatDateCaption(const LocalTime& time);

}  // namespace dialclock
