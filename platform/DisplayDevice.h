#pragma once

#include "platform/Display.h"
#include "platform/Keyboard.h"

namespace dialclock {

// A display together with the keyboard that comes with it: a window and its key events, a
// terminal and its input.
class DisplayDevice : public Display, public Keyboard {};

}  // namespace dialclock
