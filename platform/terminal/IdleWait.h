#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/IdleWatch.h"
#include "platform/terminal/ClockChangeWatch.h"
#include "platform/terminal/EventWait.h"

namespace dialclock {

// The display's wait between frames: for the terminal, the signals that ask for a repaint, the
// system clock being set, the idle watch's descriptor, or the time to run out, whichever is first.
class IdleWait {
public:
    IdleWait() = default;
    ~IdleWait();
    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

    // What one wait saw.
    struct Woken {
        int ready = 0;  // as ppoll: the sources with events, 0 when the time ran out, -1 on an error or a signal
        bool readable = false;  // the terminal
        bool writable = false;
        bool hungUp = false;
        bool timer = false;  // the time ran out
        bool signalled = false;
        bool clockChanged = false;
    };

    // From the terminal's entry on: what wakes the wait when the system clock is set (the system
    // clock's own when null).
    void start(std::shared_ptr<ClockChangeWatch> clockChange);
    // When the terminal is left: drops what the waits watch.
    void stop();
    void watch(IdleWatch& watch) { idleWatch_ = &watch; }
    // Tells the idle watch that a wait starts: until it has looked, the watch's owner must look
    // for itself.
    void begin();
    // Waits at most `timeout` for the terminal `terminalFd` (to be written too, `wantWritable`),
    // the signal descriptor `signalFd` and the rest.
    Woken wait(int terminalFd, bool wantWritable, int signalFd, std::chrono::nanoseconds timeout);
    // Takes the clock change's wake-up and watches for the next.
    void rearmClockChange();
    // Sleeps `limit` when there is nothing to wait on.
    static void pause(std::chrono::nanoseconds limit);

private:
    // Sets the wait's timer to fire after `timeout`; false when there is no timer to set.
    bool armWakeTimer(std::chrono::nanoseconds timeout);

    std::shared_ptr<ClockChangeWatch> clockChange_;
    OwnedDescriptor wakeTimer_;  // a timerfd, made on the first wait
    // What the wait watches, made on the first wait and dropped when the terminal is left.
    enum EventSource { terminalEvents, signalEvents, clockChangeEvents, wakeTimerEvents, watchEvents };
    std::optional<EventWait> events_;
    IdleWatch* idleWatch_ = nullptr;
};

}  // namespace dialclock
