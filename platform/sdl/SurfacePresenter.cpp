/*
 * Draws the picture straight into the window's SDL surface, then has SDL bring the written pixels
 * to the screen. showChanged is the usual path: it redraws the bounding box of the damage and
 * updates that one rectangle, going over to showAll when the surface is new or the update fails.
 * showAll takes the surface again through takeSurface, which also sets the placement and colours
 * that draw relies on, so draw must not run before takeSurface has succeeded.
 */
#include "platform/sdl/SurfacePresenter.h"

#include <SDL.h>

#include "screen/Colour.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

bool isDrawable(const SDL_Surface* surface)
{
    // A palette surface holds colour indexes, not the channel bits mapPalette produces.
    if (surface == nullptr || surface->format == nullptr || surface->format->palette != nullptr) return false;
    const int bytes = surface->format->BytesPerPixel;
    return bytes == 2 || bytes == 4;
}

MappedPalette mapPalette(const SDL_PixelFormat* format)
{
    MappedPalette mapped{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        mapped[i] = SDL_MapRGB(format, palette[i].red, palette[i].green, palette[i].blue);
    return mapped;
}

// The surface's pixels for as long as it lives: locked, where SDL asks for that.
class LockedPixels {
public:
    // locked_ is also true for a surface that needs no lock, so the destructor asks SDL_MUSTLOCK
    // again before it unlocks.
    explicit LockedPixels(SDL_Surface* surface)
        : surface_(surface), locked_(!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0) {}
    ~LockedPixels()
    {
        if (locked_ && SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    bool usable() const { return locked_ && surface_->pixels != nullptr; }
    SurfacePixels pixels() const
    {
        return {static_cast<std::uint8_t*>(surface_->pixels), surface_->pitch, surface_->format->BytesPerPixel,
                surface_->w, surface_->h};
    }

private:
    SDL_Surface* surface_;
    bool locked_;
};

}  // namespace

bool hasDrawableSurface(SDL_Window* window) { return isDrawable(SDL_GetWindowSurface(window)); }

std::unique_ptr<SurfacePresenter> SurfacePresenter::create(SDL_Window* window)
{
    if (!hasDrawableSurface(window)) return nullptr;
    return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window));
}

SurfacePresenter::SurfacePresenter(SDL_Window* window) : window_(window) {}

bool SurfacePresenter::takeSurface()
{
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // Dropping the pointer makes the next showChanged start over with showAll.
    if (!isDrawable(surface)) {
        surface_ = nullptr;
        return false;
    }
    surface_ = surface;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    placement_ = placePicture(surface->w, surface->h);
    colours_ = mapPalette(surface->format);
    return true;
}

void SurfacePresenter::showChanged(const Screen& screen, const Damage& changed)
{
    // SDL hands out a new surface after a size change; everything must be drawn on it.
    SDL_Surface* current = SDL_GetWindowSurface(window_);
    // A new surface can sit at the old one's address, so the size is compared as well as the
    // pointer. The old surface may be gone by now and is not dereferenced.
    if (surface_ == nullptr || current != surface_ || current->w != surfaceWidth_ || current->h != surfaceHeight_) {
        showAll(&screen);
        return;
    }
    const Rect written = draw(screen, changed.bounds());
    // draw returns an empty area when the surface could not be locked, and then there is nothing
    // to send.
    if (written.empty()) return;
    const SDL_Rect rect{written.x, written.y, written.width, written.height};
    if (SDL_UpdateWindowSurfaceRects(window_, &rect, 1) != 0) showAll(&screen);
}

void SurfacePresenter::showAll(const Screen* screen)
{
    if (!takeSurface()) return;
    // Black goes over the whole surface first, which gives the bars and, with no screen, the
    // entire window.
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    if (screen != nullptr) draw(*screen, {0, 0, Screen::width, Screen::height});
    SDL_UpdateWindowSurface(window_);
}

Rect SurfacePresenter::draw(const Screen& screen, const Rect& area)
{
    // The lock ends with this function, so the pixels are unlocked before the caller asks SDL to
    // update the window.
    const LockedPixels locked(surface_);
    if (!locked.usable()) return {};
    return scalePicture(screen, area, placement_, colours_, locked.pixels());
}

}  // namespace dialclock
