// Sends a request that the X server refuses (an event to a window that does not exist) after
// ignoreXProtocolErrors: Xlib's default handler would end the process with status 1 here.
// Exits 0 when the process lives on, 77 when there is no X server to ask.
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/sdl/XProtocolErrors.h"

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::puts("SKIPPED: no X server");
        return 77;
    }
    dialclock::ignoreXProtocolErrors();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.format = 32;
    const Window missing = 0x3fffffff;
    XSendEvent(display, missing, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    std::puts("a refused request left the process running");
    return 0;
}
