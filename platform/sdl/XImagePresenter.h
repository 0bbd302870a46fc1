#pragma once

#include <memory>

#include "platform/sdl/WindowPresenter.h"

struct SDL_Window;

namespace dialclock {

// Draws the picture into an X image of its own and sends the X server only the changed pixels,
// without waiting for an answer: nothing comes back to wake the clock between its seconds. SDL
// still owns the window and its events, but makes no surface or renderer for it. Where the server
// can enlarge the picture itself the image holds its 640 x 480 pixels; elsewhere it covers the
// scaled picture in the window. The server fills the bars black itself.
class XImagePresenter : public WindowPresenter {
public:
    // Nullptr where the window is not on X, or its visual is not true colour at 16 or 32 bits a
    // pixel.
    static std::unique_ptr<XImagePresenter> create(SDL_Window* window);

    // Whether the server reads the picture from memory shared with it (MIT-SHM), rather than
    // from requests that carry the pixels (a remote display, or a server without the extension).
    virtual bool shared() const = 0;
    // Whether the server enlarges the picture (RENDER), so that the image holds only its
    // 640 x 480 pixels, rather than the client drawing it at the window's scale.
    virtual bool scaledByServer() const = 0;
};

}  // namespace dialclock
