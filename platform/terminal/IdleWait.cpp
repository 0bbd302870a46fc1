#include "platform/terminal/IdleWait.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>

namespace dialclock {

IdleWait::~IdleWait() = default;

void IdleWait::start(std::shared_ptr<ClockChangeWatch> clockChange)
{
    clockChange_ = clockChange ? std::move(clockChange) : watchSystemClock();
}

void IdleWait::stop()
{
    events_.reset();
    clockChange_.reset();
}

void IdleWait::begin()
{
    if (idleWatch_) idleWatch_->afterWait(false);
}

void IdleWait::pause(std::chrono::nanoseconds limit)
{
    const timespec pause = asTimespec(limit);
    nanosleep(&pause, nullptr);
}

IdleWait::Woken IdleWait::wait(int terminalFd, bool wantWritable, int signalFd, std::chrono::nanoseconds timeout)
{
    if (!events_) events_.emplace();
    EventWait& events = *events_;
    events.set(terminalEvents, terminalFd, static_cast<short>(POLLIN | (wantWritable ? POLLOUT : 0)));
    events.set(signalEvents, signalFd, POLLIN);
    events.set(clockChangeEvents, clockChange_ ? clockChange_->fd() : -1, POLLIN);
    events.set(watchEvents, idleWatch_ ? idleWatch_->descriptor() : -1, POLLIN);
    const timespec wait = asTimespec(timeout);
    // The kernel lets a poll's own timeout run late by a thousandth of it (a millisecond for the
    // wait to the next second); a timer in the poll set fires on time.
    const bool timed = armWakeTimer(timeout);
    // A timer left armed but not waited on would only be read as readable later: it is harmless,
    // the next wait sets it again before it looks.
    events.set(wakeTimerEvents, timed ? wakeTimer_.get() : -1, POLLIN);
    Woken woken;
    woken.ready = events.wait(timed ? nullptr : &wait);
    if (idleWatch_)
        idleWatch_->afterWait(woken.ready >= 0 && idleWatch_->descriptor() >= 0 && (events.events(watchEvents) & POLLIN) == 0);
    const short terminal = events.events(terminalEvents);
    woken.readable = terminal & POLLIN;
    woken.writable = terminal & POLLOUT;
    woken.hungUp = terminal & (POLLHUP | POLLERR);
    woken.timer = events.events(wakeTimerEvents) & POLLIN;
    woken.signalled = events.events(signalEvents) & POLLIN;
    woken.clockChanged = events.events(clockChangeEvents) & POLLIN;
    return woken;
}

void IdleWait::rearmClockChange() { clockChange_->rearm(); }

bool IdleWait::armWakeTimer(std::chrono::nanoseconds timeout)
{
    if (timeout <= std::chrono::nanoseconds{0}) return false;  // over already: the poll only looks
    if (!wakeTimer_.valid()) wakeTimer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!wakeTimer_.valid()) return false;
    const itimerspec when{{0, 0}, asTimespec(timeout)};
    if (::timerfd_settime(wakeTimer_.get(), 0, &when, nullptr) != 0) return false;
    // A library preloaded to run the clock faster (libfaketime) shortens the timer by its factor,
    // and a wait of a few nanoseconds becomes zero, which disarms the timer: the poll would then
    // wait for input that never comes. A timer that reads as disarmed is not waited on. A wait of
    // a millisecond or more stays armed under any factor below a million.
    if (timeout >= std::chrono::milliseconds(1)) return true;
    itimerspec armed{};
    return ::timerfd_gettime(wakeTimer_.get(), &armed) == 0 && (armed.it_value.tv_sec != 0 || armed.it_value.tv_nsec != 0);
}

}  // namespace dialclock
