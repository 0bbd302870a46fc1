#pragma once

namespace dialclock {

class Display;
class Screen;

// Switches the display to the 640 x 480, 16-colour picture of `screen` and sets every pixel to
// black. Throws FatalError "Illegal function call" when the display cannot show it.
void setGraphicsMode(Screen& screen, Display& display);

}  // namespace dialclock
