#include "platform/sdl/SdlDisplay.h"

namespace dialclock {

// Built without SDL2: there is never a desktop window.
std::unique_ptr<DisplayDevice> openSdlDisplay(WindowDrawing) { return nullptr; }

}  // namespace dialclock
