/*
 * Converts palette pixels to ARGB in a streaming texture, then redraws the whole window from it.
 * The texture keeps what lies outside the uploaded rectangle, so uploading a small change still
 * yields a complete picture; with no screen the window is just cleared.
 */
#include "platform/sdl/RendererPresenter.h"

#include <SDL.h>

#include <array>
#include <cstdint>

#include "screen/Colour.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// Packed as alpha, red, green, blue from the top byte down to match the ARGB8888 texture: red
// 0x12, green 0x34, blue 0x56 gives 0xFF123456.
constexpr std::array<std::uint32_t, 16> argbPalette = [] {
    std::array<std::uint32_t, 16> argb{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        argb[i] = 0xFF000000u | std::uint32_t{palette[i].red} << 16 | std::uint32_t{palette[i].green} << 8 |
                  std::uint32_t{palette[i].blue};
    return argb;
}();

}  // namespace

RendererPresenter::RendererPresenter(SDL_Renderer* renderer, SDL_Texture* texture)
    : renderer_(renderer), texture_(texture) {}

RendererPresenter::~RendererPresenter()
{
    // The texture goes first, because destroying a renderer frees its textures too.
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
}

void RendererPresenter::showChanged(const Screen& screen, const Damage& changed)
{
    upload(screen, changed.bounds());
    showTexture(true);
}

// The texture's contents may be gone with a lost device, so everything is uploaded again.
void RendererPresenter::showAll(const Screen* screen)
{
    if (screen != nullptr) upload(*screen, {0, 0, Screen::width, Screen::height});
    showTexture(screen != nullptr);
}

void RendererPresenter::upload(const Screen& screen, const Rect& area)
{
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &target, &pixels, &pitch) != 0) return;
    auto* rowStart = static_cast<std::uint8_t*>(pixels);
    for (int y = area.y; y < area.y + area.height; ++y, rowStart += pitch) {
        auto* out = reinterpret_cast<std::uint32_t*>(rowStart);
        const auto colours = screen.row(y).subspan(static_cast<std::size_t>(area.x), static_cast<std::size_t>(area.width));
        for (const ColourIndex colour : colours) *out++ = argbPalette[colour & 0x0F];
    }
    SDL_UnlockTexture(texture_);
}

void RendererPresenter::showTexture(bool withPicture)
{
    // The back buffer is undefined after a present, so each frame starts with a clear, which also
    // blackens the bars.
    SDL_RenderClear(renderer_);
    if (withPicture) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace dialclock
