#pragma once

#include <cstddef>

#include "clock/DialGeometry.h"
#include "clock/HandMemory.h"
#include "platform/Platform.h"
#include "screen/Screen.h"
#include "text/FontImage.h"

namespace dialclock {

// What the running program owns: the screen it draws on, the font and dial geometry fixed by
// start-up, and the memory of the hands last drawn.
struct ClockState {
    Platform& platform;
    Screen& screen;
    FontImage font;
    DialGeometry dial = makeDialGeometry();
    HandMemory hands;
    std::size_t dateCaptionCells = 0;  // the cells the date caption last covered
};

// Shows what changed on the screen since the last present.
void presentScreen(ClockState& clock);

}  // namespace dialclock
