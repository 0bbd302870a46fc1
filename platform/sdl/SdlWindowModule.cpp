// The entry point of the window module, which the program loads when a desktop is named.
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlDisplayLoader.h"

extern "C" __attribute__((visibility("default"))) dialclock::DisplayDevice* dialclockOpenWindow()
{
    return dialclock::openSdlDisplay().release();
}
