/*
 * Asks the X server whether the root window names a manager's check window, and answers true
 * without asking when the window is not on X11 or Xlib was not built in.
 */
#include "platform/sdl/WindowManagerPresence.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef DIALCLOCK_HAVE_XLIB
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace dialclock {

namespace {

#ifdef DIALCLOCK_HAVE_XLIB
// A running manager names its check window in this property of the root window.
bool rootNamesManager(Display* display, Window root)
{
    // True here means look up only: None says the server has no such atom, so no property can bear
    // that name.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status =
        XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &remaining, &value);
    // Success alone is not enough: Xlib also returns it for a missing property, with type None and
    // no items.
    const bool named = status == Success && type == XA_WINDOW && format == 32 && items == 1;
    if (value != nullptr) XFree(value);
    return named;
}
#endif

}  // namespace

bool hasFullScreenWindowManager(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
#ifdef DIALCLOCK_HAVE_XLIB
    Display* display = info.info.x11.display;
    return rootNamesManager(display, DefaultRootWindow(display));
#else
    return true;
#endif
}

}  // namespace dialclock
