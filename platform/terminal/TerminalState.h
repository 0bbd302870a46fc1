#pragma once

#include <memory>
#include <string>

#include "platform/terminal/EscapeSequences.h"

namespace dialclock {

// The terminal's own state while the clock shows on it: settings, alternate screen, hidden
// cursor, and the signals that must not leave it broken. Each change is undone by leave(), in the
// reverse order; a fatal signal undoes them all with one write and one tcsetattr, then the signal
// takes its course. Only one terminal is held at a time.
class TerminalState {
public:
    explicit TerminalState(int fd);
    ~TerminalState();
    TerminalState(const TerminalState&) = delete;
    TerminalState& operator=(const TerminalState&) = delete;

    // Saves the settings and switches to raw mode (Ctrl-C and Ctrl-Z arrive as keys), the
    // alternate screen and a hidden cursor; installs the signal handlers. False, with nothing
    // changed, when the settings cannot be read or set.
    bool enter();

    // Sets what a fatal signal writes before the terminal's leave sequence (deleting images).
    void setCleanup(const std::string& cleanup);

    // Writes the cleanup and the leave sequence, then restores the saved settings, letting keys
    // typed meanwhile wait for the next program. Safe to call twice.
    void leave();

    bool entered() const { return entered_; }

    // Readable when a signal asks for attention: a resize, or the program continued after a stop.
    int signalFd() const;

    enum class Event { none, resized, continued };
    // Takes the events the signals left; `continued` wins over `resized`.
    Event takeEvents();

private:
    int fd_;
    bool entered_ = false;
};

// Gives a held terminal back at once, as a fatal signal does, for a program that has to end
// without unwinding (an exception that could not even be thrown). Nothing when none is held.
void restoreHeldTerminal();

}  // namespace dialclock
