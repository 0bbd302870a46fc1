/*
 * Hands the display a screen already black and wholly damaged; a refusal throws with that reset
 * done.
 */
#include "screen/GraphicsMode.h"

#include "platform/Display.h"
#include "platform/FatalError.h"
#include "screen/Screen.h"

namespace dialclock {

void setGraphicsMode(Screen& screen, Display& display)
{
    screen.reset();
    if (!display.enterGraphicsMode(screen)) throw FatalError{"Illegal function call", graphicsModeAddress};
}

}  // namespace dialclock
