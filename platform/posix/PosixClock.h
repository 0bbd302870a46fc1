#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "platform/TimeSource.h"

namespace dialclock {

// The system's wall clock in the local time zone (TZ). A new zone (/etc/localtime replaced, as
// setting the system's time zone does, or the file TZ names changed) is followed from the next
// reading: each reading looks at the zone file once, a stat, and reads the zone again when the file
// is another.
class PosixClock final : public TimeSource {
public:
    PosixClock();
    LocalTime now() override;

private:
    // What tells one zone file from another; all zero when there is none.
    struct ZoneFile {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        friend bool operator==(const ZoneFile&, const ZoneFile&) = default;
    };
    ZoneFile lookAtZoneFile() const;
    void followZoneFile();

    std::string zonePath_;  // empty when TZ is a rule with no file
    ZoneFile zone_;
};

}  // namespace dialclock
