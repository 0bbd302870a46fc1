/*
 * Keeps a shrunken copy of the screen in which each pixel takes its colour from one block of
 * screen pixels. A rebuild picks the background colour and reduces everything; later updates reuse
 * that background and recompute only what the screen's damage touches, so a rebuild has to come
 * first. The fills paint over the copy without touching the screen, and what they paint lasts
 * until those pixels are reduced again.
 */
#include "platform/terminal/ReducedPicture.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/terminal/PictureLayout.h"
#include "screen/Screen.h"

namespace dialclock {

// Counts the block's pixels by colour, then takes the rarest that is not background: with 6 pixels
// of background, 2 of colour 3 and 1 of colour 7, the answer is 7.
ColourIndex reducedColour(const Screen& screen, const Rect& block, ColourIndex background)
{
    std::array<int, 16> counts{};
    for (int y = block.y; y < block.y + block.height; ++y) {
        const auto row = screen.row(y);
        for (int x = block.x; x < block.x + block.width; ++x) ++counts[row[static_cast<std::size_t>(x)] & 0x0F];
    }
    ColourIndex winner = background;
    int fewest = 0;
    for (ColourIndex colour = 0; colour < 16; ++colour) {
        const int count = counts[colour];
        if (colour == background || count == 0) continue;
        // A count of 0 means no candidate yet; the strict comparison leaves a tie with the lower
        // index.
        if (fewest == 0 || count < fewest) {
            winner = colour;
            fewest = count;
        }
    }
    return winner;
}

ReducedPicture::ReducedPicture(int width, int height)
{
    // With no more reduced pixels than screen pixels on either axis, each block has at least one
    // pixel and no two overlap.
    assert(width >= 1 && width <= Screen::width && height >= 1 && height <= Screen::height);
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(static_cast<std::size_t>(width) * height, Black);
}

// Blocks differ in size where the division is not even: 10 screen pixels reduced to 4 would give
// [0, 2), [2, 5), [5, 7) and [7, 10).
Rect ReducedPicture::block(int x, int y) const
{
    const SourceRange columns = sourceRange(x, image_.width, Screen::width);
    const SourceRange rows = sourceRange(y, image_.height, Screen::height);
    return {columns.first, rows.first, columns.end - columns.first, rows.end - rows.first};
}

void ReducedPicture::rebuild(const Screen& screen)
{
    std::array<int, 16> counts{};
    for (int y = 0; y < Screen::height; ++y)
        for (const ColourIndex colour : screen.row(y)) ++counts[colour & 0x0F];
    // The first maximum wins, so a tie goes to the lower index. The choice stands until the next
    // rebuild, even if later updates make another colour the most common.
    background_ = static_cast<ColourIndex>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    reduce(screen, {0, 0, image_.width, image_.height});
}

Rect ReducedPicture::update(const Screen& screen, const Rect& area)
{
    // The reduced pixels whose blocks meet the area: one to either side of the scaled edges
    // covers the blocks that sourceRange widens.
    const int left = std::max(0, area.x * image_.width / Screen::width - 1);
    const int top = std::max(0, area.y * image_.height / Screen::height - 1);
    const int right = std::min(image_.width, (area.x + area.width) * image_.width / Screen::width + 2);
    const int bottom = std::min(image_.height, (area.y + area.height) * image_.height / Screen::height + 2);
    const Rect reduced{left, top, right - left, bottom - top};
    if (reduced.empty()) return {};
    // Only a block holding a pixel in the screen's damage can have changed: in each reduced row,
    // the pixels over the damage of its block's rows, within the area's columns.
    const Damage& damage = screen.damage();
    for (int y = reduced.y; y < reduced.y + reduced.height; ++y) {
        const SourceRange rows = sourceRange(y, image_.height, Screen::height);
        // Starts as an empty range, first just past last, so a row without damage inside the area
        // is skipped below.
        int first = area.x + area.width, last = area.x - 1;
        for (int row = rows.first; row < rows.end; ++row) {
            const Damage::Span& span = damage.row(row);
            // Spans are clipped to the area. One wholly to its left moves first to the area's edge
            // but leaves last alone, so by itself it adds nothing.
            first = std::min(first, std::max(span.first, area.x));
            last = std::max(last, std::min(span.last, area.x + area.width - 1));
        }
        if (first > last) continue;
        const int from = std::max(reduced.x, first * image_.width / Screen::width - 1);
        // Span ends are inclusive, hence last + 1; the margins are those used for the whole area
        // above.
        const int to = std::min(reduced.x + reduced.width, (last + 1) * image_.width / Screen::width + 2);
        reduce(screen, {from, y, to - from, 1});
    }
    // The whole rectangle is returned, including rows that were skipped, so it can be larger than
    // what was recomputed.
    return reduced;
}

void ReducedPicture::fill(const Rect& area, ColourIndex colour)
{
    const int left = std::max(0, area.x), right = std::min(image_.width, area.x + area.width);
    const int top = std::max(0, area.y), bottom = std::min(image_.height, area.y + area.height);
    // An area beside the picture can leave right below left, so the count is held at 0 or more.
    for (int y = top; y < bottom; ++y)
        std::fill_n(image_.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image_.width + left, std::max(0, right - left), colour);
}

void ReducedPicture::fillOver(const Rect& area, ColourIndex colour)
{
    if (area.empty()) return;
    // The first reduced pixel whose block ends past the area's start, and the first that starts
    // at or past its end: blocks run in order, so both are found by halving.
    const auto firstWhere = [](int count, auto holds) {
        // Each test passed in is false up to some pixel and true from there on, as halving
        // requires; if it never holds, the result is count.
        int first = 0;
        for (int end = count; first < end;) {
            const int middle = first + (end - first) / 2;
            if (holds(middle)) end = middle;
            else first = middle + 1;
        }
        return first;
    };
    const int width = image_.width, height = image_.height;
    // The edges are exact, without the margins of update(), so no neighbour is painted. With 10
    // pixels reduced to 4, an area [4, 6) gives left 1, whose block ends at 5, and right 3, whose
    // block starts at 7: pixels 1 and 2.
    const int left = firstWhere(width, [&](int x) { return sourceRange(x, width, Screen::width).end > area.x; });
    const int right = firstWhere(width, [&](int x) { return sourceRange(x, width, Screen::width).first >= area.x + area.width; });
    const int top = firstWhere(height, [&](int y) { return sourceRange(y, height, Screen::height).end > area.y; });
    const int bottom = firstWhere(height, [&](int y) { return sourceRange(y, height, Screen::height).first >= area.y + area.height; });
    fill({left, top, right - left, bottom - top}, colour);
}

// Does no clipping: the callers pass areas already inside the picture.
void ReducedPicture::reduce(const Screen& screen, const Rect& area)
{
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            image_.pixels[static_cast<std::size_t>(y) * image_.width + x] = reducedColour(screen, block(x, y), background_);
}

}  // namespace dialclock
