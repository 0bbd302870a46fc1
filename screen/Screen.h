#pragma once

#include <array>
#include <cassert>
#include <span>

#include "screen/Colour.h"
#include "screen/Damage.h"
#include "screen/TextLayer.h"

namespace dialclock {

// The one drawing surface: 640 x 480 colour indices, (0, 0) at the top left. Every write that
// changes a pixel is recorded in the damage, which a display reads to send only what changed.
class Screen {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    Screen() { damage_.addAll(); }

    static constexpr bool contains(int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; }

    ColourIndex pixel(int x, int y) const
    {
        assert(contains(x, y));
        return pixels_[index(x, y)];
    }

    // The one place where drawing clips: pixels off the surface are dropped.
    void setPixel(int x, int y, ColourIndex colour)
    {
        if (!contains(x, y)) return;
        ColourIndex& stored = pixels_[index(x, y)];
        if (stored == colour) return;
        stored = colour;
        damage_.add(x, y);
    }

    // Writes a row of pixels starting at (x, y), clipped like setPixel.
    void setRun(int x, int y, std::span<const ColourIndex> colours);

    // Every pixel back to black, as a freshly set-up surface; the whole surface counts as damaged.
    void reset();

    std::span<const ColourIndex> row(int y) const
    {
        assert(y >= 0 && y < height);
        return std::span<const ColourIndex>(pixels_).subspan(index(0, y), width);
    }

    const Damage& damage() const { return damage_; }
    void clearDamage()
    {
        damage_.clear();
        text_.clearDamage();
    }

    // The text drawn on the surface, cell by cell, recorded by drawText beside its pixels.
    const TextLayer& text() const { return text_; }
    TextLayer& text() { return text_; }

    friend bool operator==(const Screen& a, const Screen& b) { return a.pixels_ == b.pixels_; }

private:
    static constexpr std::size_t index(int x, int y)
    {
        return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    }

    std::array<ColourIndex, static_cast<std::size_t>(width) * height> pixels_{};
    Damage damage_;
    TextLayer text_;
};

}  // namespace dialclock
