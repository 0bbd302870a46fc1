#pragma once

#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/FontFile.h"
#include "platform/Keyboard.h"
#include "platform/TimeSource.h"

namespace dialclock {

// Everything the clock needs from outside, chosen at start-up.
struct Platform {
    Display& display;
    Keyboard& keyboard;
    TimeSource& timeSource;
    Console& console;
    FontFile& fontFile;
};

}  // namespace dialclock
