#pragma once

#include <chrono>

#include "platform/IdleWatch.h"

namespace dialclock {

class Screen;

// Where the picture is shown: a window, a terminal. Chosen once at start-up.
class Display {
public:
    virtual ~Display() = default;

    // Switches to a 640 x 480, 16-colour picture that shows `screen` from now on, until
    // restoreStartMode. The display keeps the reference and reads the screen's pixels whenever it
    // needs to repaint (a resize, an expose). False when this display cannot show such a picture.
    virtual bool enterGraphicsMode(const Screen& screen) = 0;

    // Shows what changed on the screen since the last present (the screen's damage). The caller
    // clears the damage afterwards.
    virtual void present() = 0;

    // Sleeps until `limit` has passed, a key may be waiting, or something needs the clock's
    // attention (the system clock was set). Display events that come meanwhile (resize, expose)
    // are handled here. May return early; never waits longer than `limit`.
    virtual void idle(std::chrono::nanoseconds limit) = 0;

    // Back to the mode the display showed when the program started, with nothing of the clock
    // left on it. Does nothing when graphics mode was never entered; safe to call twice.
    virtual void restoreStartMode() = 0;

    // True while the picture hides the console that a fatal error is reported on: a full-screen
    // window over the terminal, or the picture on that very terminal, whose screen is cleared when
    // the display is restored.
    virtual bool coversConsole() const { return false; }

    // From now on the idle wait also ends on news from `watch`, and tells it what each wait saw.
    // A display whose wait cannot watch a descriptor ignores it, and its owner keeps asking for
    // itself. `watch` must outlive the display's waits.
    virtual void watchWhileIdle(IdleWatch& watch) { static_cast<void>(watch); }
};

}  // namespace dialclock
