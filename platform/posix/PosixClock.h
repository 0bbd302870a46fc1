#pragma once

#include "platform/TimeSource.h"

namespace dialclock {

// The system's wall clock in the local time zone (TZ).
class PosixClock final : public TimeSource {
public:
    PosixClock();
    LocalTime now() override;
};

}  // namespace dialclock
