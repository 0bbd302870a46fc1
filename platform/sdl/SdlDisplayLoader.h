#pragma once

#include <memory>

#include "platform/DisplayDevice.h"

namespace dialclock {

// The name of the function the window module exports: it opens the full-screen window, or
// returns null when no desktop can show it.
inline constexpr char windowModuleEntry[] = "dialclockOpenWindow";
inline constexpr char windowModuleName[] = "dialclock-window.so";

// Opens the desktop window from the window module beside the program (a build tree) or in its
// installed folder. Null when no desktop is named in the environment (DISPLAY, WAYLAND_DISPLAY,
// SDL_VIDEODRIVER), when there is no module (built without SDL2), or when the window cannot open.
std::unique_ptr<DisplayDevice> loadSdlDisplay();

}  // namespace dialclock
