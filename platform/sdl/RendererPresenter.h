#pragma once

#include "platform/sdl/WindowPresenter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace dialclock {

// Shows the picture through an SDL renderer: a 640 x 480 streaming texture that the renderer
// scales. Used where the window has no surface to draw on.
class RendererPresenter final : public WindowPresenter {
public:
    // Takes over the renderer and the texture, made by the window's opening.
    RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture);
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    void showChanged(const Screen& screen, const Damage& changed) override;
    void showAll(const Screen* screen) override;

private:
    void upload(const Screen& screen, const Rect& area);
    void showTexture(bool withPicture);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
};

}  // namespace dialclock
