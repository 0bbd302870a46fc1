#pragma once

struct SDL_Window;

namespace dialclock {

// Whether a window manager that follows the freedesktop window-manager hints looks after the
// window's X screen. Only such a manager acts on a request for full screen; without one SDL waits
// in vain for the window to move. True for a window that is not on X: there a compositor always
// decides.
bool hasFullScreenWindowManager(SDL_Window* window);

}  // namespace dialclock
