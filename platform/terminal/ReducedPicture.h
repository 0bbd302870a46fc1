#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/IndexImage.h"
#include "screen/Rect.h"

namespace dialclock {

class Damage;
class Screen;

// The colour that a block of screen pixels shows when the picture is made smaller: of the
// colours in the block other than `background`, the one that covers fewest pixels, so that a
// one-pixel line, dot or hand never disappears; `background` only when the block holds nothing
// else. Ties go to the lower colour index.
ColourIndex reducedColour(const Screen& screen, const Rect& block, ColourIndex background);

// The screen made smaller to `width` x `height` pixels (each at most the screen's own), kept up
// to date a changed area at a time.
class ReducedPicture {
public:
    ReducedPicture(int width, int height);

    // Reduces the whole screen, taking its most common colour as the background.
    void rebuild(const Screen& screen);
    // Reduces again the pixels that `area` (screen pixels) can have changed; returns them, in
    // pixels of the reduced picture.
    Rect update(const Screen& screen, const Rect& area);
    // The same, where only the pixels in `damage` can have changed since the picture was last
    // brought up to date.
    Rect update(const Screen& screen, const Damage& damage, const Rect& area);
    // Paints `area` (reduced pixels, clipped to the picture) in one colour.
    void fill(const Rect& area, ColourIndex colour);
    // Paints every reduced pixel whose block meets `area` (screen pixels) in one colour.
    void fillOver(const Rect& area, ColourIndex colour);

    const IndexImage& image() const { return image_; }
    Rect area() const { return {0, 0, image_.width, image_.height}; }
    // The screen pixels that reduced pixel (x, y) stands for.
    Rect block(int x, int y) const;

private:
    void reduceRow(const Screen& screen, int y, int from, int to);

    IndexImage image_;
    ColourIndex background_ = 0;
    // Where each reduced column's and row's block starts in screen pixels, and one past the last
    // (the blocks of a picture no larger than the screen tile it); and for each screen column and
    // row, the reduced one whose block holds it.
    std::vector<std::uint16_t> columnStarts_, rowStarts_;
    std::vector<std::uint16_t> columnOf_, rowOf_;
};

}  // namespace dialclock
