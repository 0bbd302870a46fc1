#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <utility>

#include "screen/Colour.h"
#include "screen/Damage.h"
#include "screen/PixelWords.h"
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

    // setPixel(x, y, colour) for the pixels nextPixel(0) to nextPixel(count - 1), in that order;
    // nextPixel(k) gives {x, y}. A line's pixels go through here in one loop.
    template <typename NextPixel>
    void setPixels(long count, NextPixel nextPixel, ColourIndex colour)
    {
        int top = height;
        int bottom = -1;
        for (long k = 0; k < count; ++k) {
            const auto [x, y] = nextPixel(k);
            if (!contains(x, y)) continue;
            ColourIndex& stored = pixels_[index(x, y)];
            if (stored == colour) continue;
            stored = colour;
            damage_.addToRow(x, y);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (bottom >= 0) damage_.includeRows(top, bottom);
    }

    // setPixels for a run of pixels that all held `colour` when the damage was last cleared: only
    // those the damage says may have changed since are looked at, the rest still hold it. This
    // spares a pass the memory of a line it draws again over itself.
    template <typename NextPixel>
    void setChangedPixels(long count, NextPixel nextPixel, ColourIndex colour)
    {
        setPixels(count, [&](long k) {
            const auto [x, y] = nextPixel(k);
            if (!contains(x, y)) return std::pair<int, int>{x, y};
            const Damage::Span& span = damage_.row(y);
            // Off the surface: setPixels drops it unlooked.
            return x < span.first || x > span.last ? std::pair<int, int>{-1, -1} : std::pair<int, int>{x, y};
        }, colour);
    }

    // Writes a row of pixels starting at (x, y), clipped like setPixel.
    void setRun(int x, int y, std::span<const ColourIndex> colours)
    {
        if (y < 0 || y >= height) return;
        const int first = std::max(x, 0);
        const int end = std::min(x + static_cast<int>(colours.size()), width);
        ColourIndex* stored = &pixels_[index(0, y)];
        const ColourIndex* source = colours.data();  // source[column - x] goes to column
        int firstChanged = end;
        int lastChanged = -1;
        int column = first;
        // Most runs a pass writes repeat what is there: skip unchanged words without looking at
        // each pixel.
        constexpr int word = sizeof(std::uint64_t);
        for (; column + word <= end; column += word)
            if (eightPixels(stored + column) != eightPixels(source + (column - x))) break;
        for (; column < end; ++column) {
            const ColourIndex colour = source[column - x];
            if (stored[column] == colour) continue;
            stored[column] = colour;
            firstChanged = std::min(firstChanged, column);
            lastChanged = column;
        }
        if (lastChanged >= 0) damage_.addRun(firstChanged, lastChanged, y);
    }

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
