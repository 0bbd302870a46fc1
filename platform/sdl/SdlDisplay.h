#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "platform/DisplayDevice.h"
#include "platform/sdl/HeldXKeys.h"

struct SDL_Window;
union SDL_Event;

namespace dialclock {

class WindowPresenter;

// How the picture reaches the window: on X, drawn into an X image of the module's own and sent
// without waiting for the server, through shared memory where the server can read it; else into
// the window's own surface where SDL gives one that can be drawn on; else through an SDL
// renderer. Asked for the surface or the renderer, the window starts there.
enum class WindowDrawing { sharedXImage, xImage, surface, renderer };

// A full-screen desktop window (X11 or Wayland through SDL2) as display and keyboard. The
// 640 x 480 picture is shown at the largest whole-number scale, nearest neighbour, centred on
// black bars.
class SdlDisplay final : public DisplayDevice {
public:
    SdlDisplay(SDL_Window* window, std::unique_ptr<WindowPresenter> presenter, WindowDrawing drawing,
               bool scaledByServer = false);
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    bool enterGraphicsMode(const Screen& screen) override;
    void present() override;
    void idle(std::chrono::nanoseconds limit) override;
    void restoreStartMode() override;
    // A full-screen window covers the terminal it was started from.
    bool coversConsole() const override { return window_ != nullptr; }
    std::string pollKey() override;

    WindowDrawing drawing() const { return drawing_; }
    // Whether the X server enlarges the picture, for an X image of the window's own.
    bool scaledByServer() const { return scaledByServer_; }

private:
    void handleEvent(const SDL_Event& event);
    void drainEvents();
    void noteKeysHeldNow();
    void watchXKeys();
    void handleXEvent(const SDL_Event& event);

    SDL_Window* window_;
    std::unique_ptr<WindowPresenter> presenter_;
    WindowDrawing drawing_;
    bool scaledByServer_;
    const Screen* screen_ = nullptr;
    std::deque<std::string> keys_;
    // Keys that were down when the window appeared or got the focus: their first press is not
    // the user's answer to the clock, so it is ignored until they are let go.
    std::set<int> heldKeys_;
    // On X the same by keycode, for the presses the server repeats while a key is held, which SDL
    // cannot tell from new ones. Each X event comes just before what SDL makes of it.
    HeldXKeys heldXKeys_;
    bool nextKeyDownIsHeld_ = false;
};

// Opens the desktop's window, or returns nullptr when no real desktop display (X11, Wayland)
// answers within a few seconds. Each way of drawing falls back to the next where the window
// does not allow it.
std::unique_ptr<DisplayDevice> openSdlDisplay(WindowDrawing preferred = WindowDrawing::sharedXImage);

}  // namespace dialclock
