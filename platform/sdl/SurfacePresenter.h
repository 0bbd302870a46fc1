#pragma once

#include <memory>

#include "platform/sdl/ScaledPicture.h"
#include "platform/sdl/WindowPresenter.h"

struct SDL_Window;
struct SDL_Surface;

namespace dialclock {

// Draws into the window's own surface and sends X (or the compositor) only the window pixels
// that changed: no GPU renderer, no texture, no copy of the whole window each second.
class SurfacePresenter final : public WindowPresenter {
public:
    // Nullptr when the window has no surface of 2 or 4 bytes a pixel.
    static std::unique_ptr<SurfacePresenter> create(SDL_Window* window);

    void showChanged(const Screen& screen, const Damage& changed) override;
    void showAll(const Screen* screen) override;

private:
    explicit SurfacePresenter(SDL_Window* window);
    // The window's surface, taken again when SDL made a new one (a size change); false when there
    // is none to draw on.
    bool takeSurface();
    Rect draw(const Screen& screen, const Rect& area);

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    PicturePlacement placement_;
    MappedPalette colours_{};
};

// Whether SDL gives this window a surface the presenter can draw on.
bool hasDrawableSurface(SDL_Window* window);

}  // namespace dialclock
