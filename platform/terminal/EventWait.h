#pragma once

#include <poll.h>
#include <time.h>

#include <array>
#include <chrono>

#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

// `duration` as ppoll and timerfd take it; what is past already, as none.
timespec asTimespec(std::chrono::nanoseconds duration);

// The descriptors the terminal's idle wait watches, as a fixed number of sources, each a
// descriptor (or none) and the poll events wanted of it. They are kept in one epoll set, so that a
// wait costs the kernel nothing for each descriptor, as poll's setting up and tearing down would
// every second. Where epoll cannot take a descriptor (a regular file, say), every wait is a ppoll
// over the sources instead, with the same results.
class EventWait {
public:
    static constexpr int sources = 5;

    EventWait();
    ~EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // What `source` (0 to sources - 1) is from now on: `fd` (-1: none) and the events (POLLIN,
    // POLLOUT) to wait for. Changes the set only when it differs from before.
    void set(int source, int fd, short events);

    // Waits for an event on any source, at most `timeout` (null: no limit); as ppoll, the number
    // of sources with events, 0 when the time ran out, -1 on an error or a signal.
    int wait(const timespec* timeout);

    // The events of `source` in the last wait, in poll's terms (hang-ups and errors included).
    short events(int source) const { return got_[static_cast<std::size_t>(source)]; }

private:
    void pollInstead();

    OwnedDescriptor epoll_;  // none: ppoll
    std::array<pollfd, sources> wanted_{};
    std::array<short, sources> got_{};
};

}  // namespace dialclock
