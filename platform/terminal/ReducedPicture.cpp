#include "platform/terminal/ReducedPicture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "platform/terminal/PictureLayout.h"
#include "screen/PixelWords.h"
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

namespace {

// The colour reducedColour gives a block whose colours other than the background are the bits
// of `used`, counted in `counts`; the counts it reads go back to zero for the next block.
ColourIndex fewestOf(unsigned used, std::array<std::uint16_t, 16>& counts)
{
    ColourIndex winner = static_cast<ColourIndex>(std::countr_zero(used));
    unsigned fewest = counts[winner];
    counts[winner] = 0;
    for (used &= used - 1; used != 0; used &= used - 1) {
        const int colour = std::countr_zero(used);
        if (counts[colour] < fewest) {
            winner = static_cast<ColourIndex>(colour);
            fewest = counts[colour];
        }
        counts[colour] = 0;
    }
    return winner;
}

// The first of columns `from` to `end` (not included) of `row` that is not `background`, or `end`.
int firstOther(const ColourIndex* row, int from, int end, ColourIndex background)
{
    const std::uint64_t all = eightOf(background);
    int column = from;
    for (; column + 8 <= end; column += 8)
        if (const std::uint64_t word = eightPixels(row + column); word != all) return column + firstDifferingPixel(word, all);
    while (column < end && row[column] == background) ++column;
    return column;
}

}  // namespace

ReducedPicture::ReducedPicture(int width, int height)
{
    assert(width >= 1 && width <= Screen::width && height >= 1 && height <= Screen::height);
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(static_cast<std::size_t>(width) * height, Black);
    const auto tile = [](int count, int length, std::vector<std::uint16_t>& starts, std::vector<std::uint16_t>& owners) {
        starts.resize(static_cast<std::size_t>(count) + 1);
        owners.resize(static_cast<std::size_t>(length));
        for (int index = 0; index < count; ++index) {
            const SourceRange range = sourceRange(index, count, length);
            starts[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(range.first);
            for (int pixel = range.first; pixel < range.end; ++pixel) owners[static_cast<std::size_t>(pixel)] = static_cast<std::uint16_t>(index);
        }
        starts[static_cast<std::size_t>(count)] = static_cast<std::uint16_t>(length);
    };
    tile(width, Screen::width, columnStarts_, columnOf_);
    tile(height, Screen::height, rowStarts_, rowOf_);
}

Rect ReducedPicture::block(int x, int y) const
{
    const auto at = [](const std::vector<std::uint16_t>& starts, int index) { return int{starts[static_cast<std::size_t>(index)]}; };
    return {at(columnStarts_, x), at(rowStarts_, y), at(columnStarts_, x + 1) - at(columnStarts_, x), at(rowStarts_, y + 1) - at(rowStarts_, y)};
}

void ReducedPicture::rebuild(const Screen& screen)
{
    // Eight pixels at a time where all eight are one colour, as most of the screen is.
    std::array<int, 16> counts{};
    for (int y = 0; y < Screen::height; ++y) {
        const ColourIndex* row = screen.row(y).data();
        int x = 0;
        for (; x + 8 <= Screen::width; x += 8) {
            if (eightPixels(row + x) == eightOf(row[x])) {
                counts[row[x] & 0x0F] += 8;
                continue;
            }
            for (int i = 0; i < 8; ++i) ++counts[row[x + i] & 0x0F];
        }
        for (; x < Screen::width; ++x) ++counts[row[x] & 0x0F];
    }
    background_ = static_cast<ColourIndex>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    for (int y = 0; y < image_.height; ++y) reduceRow(screen, y, 0, image_.width);
}

Rect ReducedPicture::update(const Screen& screen, const Rect& area) { return update(screen, screen.damage(), area); }

Rect ReducedPicture::update(const Screen& screen, const Damage& damage, const Rect& area)
{
    const Rect clipped = area.intersected({0, 0, Screen::width, Screen::height});
    if (clipped.empty()) return {};
    // The blocks tile the screen, so the reduced pixels whose blocks meet the area are those that
    // hold its first and last columns and rows, and the ones between.
    const int left = columnOf_[static_cast<std::size_t>(clipped.x)];
    const int right = columnOf_[static_cast<std::size_t>(clipped.x + clipped.width - 1)] + 1;
    const int top = rowOf_[static_cast<std::size_t>(clipped.y)];
    const int bottom = rowOf_[static_cast<std::size_t>(clipped.y + clipped.height - 1)] + 1;
    // Only a block holding a damaged pixel can have changed: in each reduced row,
    // the pixels over the damage of its block's rows, within the area's columns.
    for (int y = top; y < bottom; ++y) {
        int first = clipped.x + clipped.width, last = clipped.x - 1;
        for (int row = rowStarts_[static_cast<std::size_t>(y)]; row < rowStarts_[static_cast<std::size_t>(y) + 1]; ++row) {
            const Damage::Span& span = damage.row(row);
            first = std::min(first, std::max(span.first, clipped.x));
            last = std::max(last, std::min(span.last, clipped.x + clipped.width - 1));
        }
        if (first <= last) reduceRow(screen, y, columnOf_[static_cast<std::size_t>(first)], columnOf_[static_cast<std::size_t>(last)] + 1);
    }
    return {left, top, right - left, bottom - top};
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
    const Rect clipped = area.intersected({0, 0, Screen::width, Screen::height});
    if (clipped.empty()) return;
    const int left = columnOf_[static_cast<std::size_t>(clipped.x)];
    const int right = columnOf_[static_cast<std::size_t>(clipped.x + clipped.width - 1)] + 1;
    const int top = rowOf_[static_cast<std::size_t>(clipped.y)];
    const int bottom = rowOf_[static_cast<std::size_t>(clipped.y + clipped.height - 1)] + 1;
    fill({left, top, right - left, bottom - top}, colour);
}

// reducedColour for the blocks of reduced pixels `from` to `to` (not included) of row `y`. Most
// of a block's pixels are the background: the runs of it are found a word at a time, and only
// the blocks holding another colour are counted.
void ReducedPicture::reduceRow(const Screen& screen, int y, int from, int to)
{
    const auto start = [&](int x) { return int{columnStarts_[static_cast<std::size_t>(x)]}; };
    const int top = rowStarts_[static_cast<std::size_t>(y)], bottom = rowStarts_[static_cast<std::size_t>(y) + 1];
    const int end = start(to);
    ColourIndex* out = image_.pixels.data() + static_cast<std::size_t>(y) * image_.width;
    // Each source row's first other colour at or after the blocks reached: looked for again only
    // once the blocks have passed it, so that no pixel is read twice.
    std::array<int, Screen::height> nextOther;
    std::fill_n(nextOther.begin(), bottom - top, -1);
    std::array<std::uint16_t, 16> counts{};
    for (int x = from; x < to;) {
        int other = end;
        for (int row = top; row < bottom; ++row) {
            int& next = nextOther[static_cast<std::size_t>(row - top)];
            if (next < start(x)) next = firstOther(screen.row(row).data(), start(x), end, background_);
            other = std::min(other, next);
        }
        const int plain = other >= end ? to : columnOf_[static_cast<std::size_t>(other)];
        std::fill(out + x, out + plain, background_);
        if ((x = plain) >= to) break;
        unsigned used = 0;
        for (int row = top; row < bottom; ++row) {
            const ColourIndex* pixels = screen.row(row).data();
            for (int column = start(x); column < start(x + 1); ++column) {
                const int colour = pixels[column] & 0x0F;
                if (colour == background_) continue;
                used |= 1u << colour;
                ++counts[static_cast<std::size_t>(colour)];
            }
        }
        out[x++] = used == 0 ? background_ : fewestOf(used, counts);
    }
}

}  // namespace dialclock
