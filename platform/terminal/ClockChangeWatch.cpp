#include "platform/terminal/ClockChangeWatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

namespace dialclock {

namespace {

class SystemClockWatch final : public ClockChangeWatch {
public:
    SystemClockWatch() : fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) { arm(); }
    ~SystemClockWatch() override
    {
        if (fd_ >= 0) ::close(fd_);
    }
    SystemClockWatch(const SystemClockWatch&) = delete;
    SystemClockWatch& operator=(const SystemClockWatch&) = delete;

    int fd() const override { return fd_; }

    void rearm() override
    {
        if (fd_ < 0) return;
        // Fails with ECANCELED after the clock was set, which is the news itself; it also takes
        // the wake-up, so the next wait does not return at once.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(fd_, &expirations, sizeof expirations);
        arm();
    }

private:
    void arm()
    {
        if (fd_ < 0) return;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        itimerspec farAway{};
        farAway.it_value.tv_sec = now.tv_sec + 10 * 365 * 24 * 3600L;
        timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr);
    }

    int fd_;
};

}  // namespace

std::unique_ptr<ClockChangeWatch> watchSystemClock() { return std::make_unique<SystemClockWatch>(); }

}  // namespace dialclock
