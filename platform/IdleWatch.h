#pragma once

namespace dialclock {

// News that a display's idle wait can watch for someone else: a descriptor that turns readable
// when there is some. The wait tells the owner what it saw, so that until the next wait the owner
// can trust a quiet descriptor instead of asking the kernel at every use. News that comes after a
// wait ends is seen by the next one, which then ends at once.
class IdleWatch {
public:
    virtual ~IdleWatch() = default;

    // -1 when there is nothing to watch.
    virtual int descriptor() const = 0;

    // Called as each wait ends: `quiet` when the descriptor was in the wait and had no news at its
    // end; false for a wait that did not look (the owner must then look for itself).
    virtual void afterWait(bool quiet) = 0;
};

}  // namespace dialclock
