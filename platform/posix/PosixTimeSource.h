#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "platform/IdleWatch.h"
#include "platform/TimeSource.h"
#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

// The system's wall clock in the local time zone (TZ). A new zone (/etc/localtime replaced, as
// setting the system's time zone does, or the file TZ names changed) is followed from the next
// reading: the zone file and the folders it lies in are watched (inotify), and a reading after
// any change there looks at the file, a stat, and reads the zone again when the file is another.
// Without a watch, every reading looks at the file.
//
// A display's idle wait may watch the zone watch for the clock (IdleWatch): after a wait that
// found no news there, readings ask the watch nothing until the next wait, and news that comes
// meanwhile ends that wait at once.
class PosixTimeSource final : public TimeSource, public IdleWatch {
public:
    PosixTimeSource();
    ~PosixTimeSource() override;
    PosixTimeSource(const PosixTimeSource&) = delete;
    PosixTimeSource& operator=(const PosixTimeSource&) = delete;
    LocalTime now() override;

    int descriptor() const override { return zoneWatch_.get(); }
    void afterWait(bool quiet) override { quietSinceWait_ = quiet; }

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
    void watchZoneFile();
    bool zoneMayHaveChanged();

    std::string zonePath_;  // empty when TZ is a rule with no file
    ZoneFile zone_;
    OwnedDescriptor zoneWatch_;  // inotify on the zone file and its folders; none without
    bool quietSinceWait_ = false;  // the last idle wait found no news on the watch
};

}  // namespace dialclock
