#include "platform/terminal/ClockChangeWatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

namespace {

class SystemClockWatch final : public ClockChangeWatch {
public:
    SystemClockWatch() : fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) { arm(); }
    int fd() const override { return fd_.get(); }

    void rearm() override
    {
        if (!fd_.valid()) return;
        // Fails with ECANCELED after the clock was set, which is the news itself; it also takes
        // the wake-up, so the next wait does not return at once.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(fd_.get(), &expirations, sizeof expirations);
        arm();
    }

private:
    void arm()
    {
        if (!fd_.valid()) return;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        itimerspec farAway{};
        farAway.it_value.tv_sec = now.tv_sec + 10 * 365 * 24 * 3600L;
        timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr);
    }

    OwnedDescriptor fd_;
};

}  // namespace

std::unique_ptr<ClockChangeWatch> watchSystemClock() { return std::make_unique<SystemClockWatch>(); }

}  // namespace dialclock
