#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "platform/DisplayDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace dialclock {

struct Rect;

// A full-screen desktop window (X11 or Wayland through SDL2) as display and keyboard. The
// 640 x 480 picture is shown at the largest whole-number scale, nearest neighbour, centred on
// black bars.
class SdlDisplay final : public DisplayDevice {
public:
    SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    bool enterGraphicsMode(const Screen& screen) override;
    void present() override;
    void idle(std::chrono::nanoseconds limit) override;
    void restoreStartMode() override;
    std::string pollKey() override;

private:
    void handleEvent(const SDL_Event& event);
    void drainEvents();
    void noteKeysHeldNow();
    void upload(const Rect& area);
    void showTexture();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    const Screen* screen_ = nullptr;
    std::deque<std::string> keys_;
    // Keys that were down when the window appeared or got the focus: their first press is not
    // the user's answer to the clock, so it is ignored until they are let go.
    std::set<int> heldKeys_;
};

// Opens the desktop's window, or returns nullptr when no real desktop display (X11, Wayland)
// answers within a few seconds.
std::unique_ptr<DisplayDevice> openSdlDisplay();

}  // namespace dialclock
