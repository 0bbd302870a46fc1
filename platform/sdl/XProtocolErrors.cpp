#include "platform/sdl/XProtocolErrors.h"

#ifdef DIALCLOCK_HAVE_XLIB
#include <X11/Xlib.h>
#endif

namespace dialclock {

#ifdef DIALCLOCK_HAVE_XLIB
namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace
#endif

// Installed before SDL starts its X driver: SDL puts its own handler in front and hands every
// error on to the one it found, this one.
void ignoreXProtocolErrors()
{
#ifdef DIALCLOCK_HAVE_XLIB
    XSetErrorHandler(ignoreError);
#endif
}

}  // namespace dialclock
