#pragma once

#include <memory>

#include "clock/ClockState.h"
#include "platform/memory/MemoryDisplay.h"
#include "platform/memory/ScriptedTimeSource.h"
#include "text/DefaultFont.h"

namespace dialclock {

// The whole clock in memory: every platform interface, the screen and the clock's own state, with
// the real font's bytes in "kamenic.fon" and the clock at 12:34:56.70 on 9 January 2024.
struct MemoryPlatform {
    ScriptedTimeSource clock{2024, 1, 9, clockTime(12, 34, 56, 70)};
    MemoryDisplay display{clock};
    MemoryConsole console;
    MemoryFontFile fontFile;
    Platform platform{display, display, clock, console, fontFile};
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    ClockState state{platform, *screen, {}, makeDialGeometry(), {}};

    MemoryPlatform()
    {
        const auto font = defaultFontImage();
        fontFile.content.assign(font.begin(), font.end());
    }
};

}  // namespace dialclock
