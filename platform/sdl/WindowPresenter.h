#pragma once

#include "screen/Damage.h"

namespace dialclock {

class Screen;

// Puts the 640 x 480 picture on the window, scaled and centred on black bars.
class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;

    // Shows the changed pixels of the screen; the window shows the rest of it already.
    virtual void showChanged(const Screen& screen, const Damage& changed) = 0;

    // Shows everything again, after an expose, a new window size or a lost device; with no screen,
    // only black.
    virtual void showAll(const Screen* screen) = 0;
};

}  // namespace dialclock
