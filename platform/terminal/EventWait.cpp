/*
 * Waits on a fixed set of descriptors through epoll, or through ppoll once epoll has refused one.
 * Each change goes both to the epoll set and to wanted_, so the fallback can take over at any
 * moment with the full list. A wait leaves its results in got_, by source, where they stay until
 * the next wait.
 */
#include "platform/terminal/EventWait.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace dialclock {

// Both speak in the same bits, so one set of events serves either way of waiting.
timespec asTimespec(std::chrono::nanoseconds duration)
{
    duration = std::max(duration, std::chrono::nanoseconds{0});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLERR == POLLERR && EPOLLHUP == POLLHUP);

EventWait::EventWait() : epoll_(::epoll_create1(EPOLL_CLOEXEC))
{
    for (pollfd& source : wanted_) source = {-1, 0, 0};
}

EventWait::~EventWait() = default;

void EventWait::pollInstead() { epoll_.reset(); }

void EventWait::set(int source, int fd, short events)
{
    pollfd& wanted = wanted_[static_cast<std::size_t>(source)];
    // With no descriptor the events count for nothing, so setting none twice compares equal and
    // returns early.
    if (fd < 0) events = 0;
    if (wanted.fd == fd && wanted.events == events) return;
    if (epoll_.valid()) {
        epoll_event event{};
        event.events = static_cast<std::uint32_t>(events);
        event.data.u32 = static_cast<std::uint32_t>(source);
        bool done = true;
        if (wanted.fd == fd) {
            done = ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event) == 0;
        } else {
            // The result is ignored: a descriptor closed beforehand has already left the set.
            if (wanted.fd >= 0) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, wanted.fd, nullptr);
            if (fd >= 0) done = ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) == 0;
        }
        if (!done) pollInstead();
    }
    // Recorded even when epoll refused it, since ppoll then reads this array and skips negative
    // descriptors.
    wanted = {fd, events, 0};
}

int EventWait::wait(const timespec* timeout)
{
    // epoll_wait reports just the ready sources, so the others must be cleared here.
    got_.fill(0);
    if (!epoll_.valid()) {
        const int ready = ::ppoll(wanted_.data(), sources, timeout, nullptr);
        for (std::size_t i = 0; i < wanted_.size(); ++i) got_[i] = ready > 0 ? wanted_[i].revents : 0;
        return ready;
    }
    // epoll's limit is in whole milliseconds: rounded up, the wait never ends early.
    int milliseconds = -1;
    // The bound keeps the product within an int. A timeout of 1,500,000 ns becomes 2 ms.
    if (timeout && timeout->tv_sec < INT_MAX / 1000 - 1)
        milliseconds = static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_nsec + 999'999) / 1'000'000);
    else if (timeout)
        milliseconds = INT_MAX;
    epoll_event ready[sources];
    const int count = ::epoll_wait(epoll_.get(), ready, sources, milliseconds);
    for (int i = 0; i < count; ++i) got_[ready[i].data.u32] = static_cast<short>(ready[i].events);
    return count;
}

}  // namespace dialclock
