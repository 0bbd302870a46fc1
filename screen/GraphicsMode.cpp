/*
 * Blanks the surface before the display takes it over, and turns a refused mode into a FatalError.
 */
#include "screen/GraphicsMode.h"

#include "platform/Display.h"
#include "platform/FatalError.h"
#include "screen/Screen.h"

namespace dialclock {

void setGraphicsMode(Screen& screen, Display& display)
{
    screen.reset();
    if (!display.enterGraphicsMode(screen)) throw FatalError{"Illegal function call", {0x1000, 0x0019}};
}

}  // namespace dialclock
