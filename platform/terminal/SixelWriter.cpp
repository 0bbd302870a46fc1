#include "platform/terminal/SixelWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/SixelEncoder.h"
#include "platform/terminal/TextOverPicture.h"
#include "screen/PixelWords.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// A patch at one image pixel a screen pixel, over pixels the terminal keeps, made a band at a
// time: the damaged screen pixels that differ from what was sent, noted as sent as they go; all
// else unpainted. Eight pixels at a time, as most damaged pixels are as they were.
class ChangedPixelBands final : public SixelBands {
public:
    ChangedPixelBands(const Screen& screen, const Damage& damage, std::vector<ColourIndex>& sent, std::vector<ColourIndex>& rows, int left,
                      int top, int width)
        : screen_(screen), damage_(damage), sent_(sent), rows_(rows), left_(left), top_(top), width_(width),
          endSource_(std::min(Screen::width, left + width))
    {
        if (rows_.size() < 6 * stride()) rows_.resize(6 * stride());
    }

    SixelBand band(int top, int count) override
    {
        // The screen columns each row can have changed in, and those of the whole band.
        std::array<int, 6> first{}, end{};
        int bandFirst = endSource_, bandEnd = left_;
        for (int r = 0; r < count; ++r) {
            const int y = top_ + top + r;
            if (y >= Screen::height) {
                first[r] = end[r] = left_;  // black below the screen, as sent
                continue;
            }
            const Damage::Span& damaged = damage_.row(y);
            first[r] = std::clamp(damaged.first, left_, std::max(left_, endSource_));
            end[r] = std::clamp(damaged.last + 1, first[r], std::max(first[r], endSource_));
            if (first[r] < end[r]) {
                bandFirst = std::min(bandFirst, first[r]);
                bandEnd = std::max(bandEnd, end[r]);
            }
        }
        SixelBand band{{}, count, bandFirst - left_, bandEnd - left_};
        for (int r = 0; r < count; ++r) {
            ColourIndex* line = rows_.data() + static_cast<std::size_t>(r) * stride();
            band.rows[static_cast<std::size_t>(r)] = line;
            if (bandFirst < bandEnd) changedPixels(line, top_ + top + r, std::max(first[r], bandFirst), std::min(end[r], bandEnd), bandFirst, bandEnd);
        }
        return band;
    }

private:
    // A row of the patch and room for eight pixels more.
    std::size_t stride() const { return static_cast<std::size_t>(width_) + 8; }

    // Row `y`'s pixels from screen column `from` to `to` into `line`, which starts at the patch's
    // left edge; only those from `first` to `end` can have changed. Left to right, so that what
    // a run of eight unpainted writes beyond its end is written again, or lies in the row's room.
    void changedPixels(ColourIndex* line, int y, int first, int end, int from, int to) const
    {
        const auto at = [&](int x) { return line + (x - left_); };
        const auto unpaint = [&](int x, int stop) {
            for (; x < stop; x += 8) putEightPixels(at(x), ~std::uint64_t{0});
        };
        if (first >= end) {
            unpaint(from, to);
            return;
        }
        unpaint(from, first);
        const ColourIndex* now = screen_.row(y).data();
        ColourIndex* sent = sent_.data() + static_cast<std::size_t>(y) * Screen::width;
        // The last eight may reach past the damage, where pixels are as sent, and past the band,
        // where they are left as sent and come out unpainted.
        int x = first;
        for (; x < end && x + 8 <= Screen::width; x += 8) {
            const std::uint64_t shown = eightPixels(now + x), wasSent = eightPixels(sent + x);
            std::uint64_t painted = ~std::uint64_t{0};
            if (shown != wasSent) {
                std::uint64_t changed = differingBytes(shown, wasSent);
                if (to - x < 8) changed &= firstPixels(to - x);
                painted = (shown & changed) | ~changed;
                putEightPixels(sent + x, (shown & changed) | (wasSent & ~changed));
            }
            putEightPixels(at(x), painted);
        }
        for (; x < end; ++x) {
            *at(x) = now[x] != sent[x] ? now[x] : unpainted;
            sent[x] = now[x];
        }
        unpaint(x, to);
    }

    const Screen& screen_;
    const Damage& damage_;  // what may differ from what was sent
    std::vector<ColourIndex>& sent_;
    std::vector<ColourIndex>& rows_;
    const int left_, top_, width_, endSource_;
};

// The bands of a patch made whole, each read only over the columns its rows paint.
class PaintedBands final : public SixelBands {
public:
    PaintedBands(const IndexImage& image, const std::vector<std::pair<int, int>>& painted) : image_(image), painted_(painted) {}

    SixelBand band(int top, int count) override
    {
        SixelBand band{{}, count, image_.width, 0};
        for (int r = 0; r < count; ++r) {
            const auto [first, end] = painted_[static_cast<std::size_t>(top + r)];
            band.rows[static_cast<std::size_t>(r)] = image_.pixels.data() + static_cast<std::size_t>(top + r) * image_.width;
            if (first < end) {
                band.first = std::min(band.first, first);
                band.end = std::max(band.end, end);
            }
        }
        return band;
    }

private:
    const IndexImage& image_;
    const std::vector<std::pair<int, int>>& painted_;
};

}  // namespace

Rect SixelWriter::layOut(const TerminalSize& size, const PixelLayout& pixels)
{
    sent_.clear();
    return PictureWriter::layOut(size, pixels);
}

void SixelWriter::wholePicture(std::string& out, PictureFrame& frame)
{
    appendPatch(out, frame, 0, 0, frame.pixels.columns, frame.pixels.rows);
    rememberSentScreen(frame);
}

void SixelWriter::changedPicture(std::string& out, PictureFrame& frame)
{
    const PixelLayout& pixels = frame.pixels;
    // Cell rows in screen pixels, rounded down, so each band is a whole number of cells.
    const int band = std::max(1, pixels.cellHeight * Screen::height / pixels.height());
    damageRectangles(frame.damage, band, areas_);
    for (const Rect& area : areas_) {
        // The area in the picture's pixels: enlarged, or as the reduced picture redrew it.
        Rect shown{area.x * pixels.scale, area.y * pixels.scale, area.width * pixels.scale, area.height * pixels.scale};
        if (frame.text.reduced()) shown = frame.text.reduceAgain(frame.screen, frame.damage, area);
        if (shown.empty()) continue;
        const int firstColumn = shown.x / pixels.cellWidth;
        const int firstRow = shown.y / pixels.cellHeight;
        const int endColumn = std::min(pixels.columns, (shown.x + shown.width + pixels.cellWidth - 1) / pixels.cellWidth);
        const int endRow = std::min(pixels.rows, (shown.y + shown.height + pixels.cellHeight - 1) / pixels.cellHeight);
        // The rest of the picture is on the terminal already: where it stays under an image,
        // only what changed is painted.
        appendPatch(out, frame, firstColumn, firstRow, endColumn, endRow, !sent_.empty());
        frame.text.noteImaged({pixels.column + firstColumn, pixels.row + firstRow, endColumn - firstColumn, endRow - firstRow});
    }
    noteDamageSent(frame);
}

// Whole cells of the picture, so a terminal that blanks the rest of a partly covered cell never
// does; the cells' parts beyond the picture are black.
void SixelWriter::appendPatch(std::string& out, const PictureFrame& frame, int firstColumn, int firstRow, int endColumn, int endRow,
                              bool damagedOnly)
{
    const PixelLayout& pixels = frame.pixels;
    const ReducedPicture* reduced = frame.text.reduced();
    // One image for every patch: once it has grown, a patch allocates nothing for its pixels.
    IndexImage& image = image_;
    image.width = (endColumn - firstColumn) * pixels.cellWidth;
    image.height = (endRow - firstRow) * pixels.cellHeight;
    if (image.width <= 0 || image.height <= 0) return;
    const int left = firstColumn * pixels.cellWidth;
    const int top = firstRow * pixels.cellHeight;
    const bool keepsPixels = capabilities_.keepsPixelsUnderSixels();
    if (!reduced && damagedOnly && pixels.scale == 1 && keepsPixels) {
        ChangedPixelBands bands(frame.screen, frame.damage, sent_, band_, left, top, image.width);
        appendCursorMove(out, pixels.column + firstColumn, pixels.row + firstRow);
        appendSixel(out, image.width, image.height, bands);
        return;
    }
    // Every pixel of the patch is written before it is read, and its rows are found by its width:
    // the buffer only grows, so that a patch larger than the last is not first filled with zeros.
    if (const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height; image.pixels.size() < pixelCount)
        image.pixels.resize(pixelCount);
    if (reduced && damagedOnly && keepsPixels) {
        // A patch whose pixels are all as sent is left out.
        if (!changedReducedPixels(reduced->image(), left, top)) return;
        PaintedBands bands(image, painted_);
        appendCursorMove(out, pixels.column + firstColumn, pixels.row + firstRow);
        appendSixel(out, image.width, image.height, bands);
        return;
    }
    if (reduced) {
        copyReduced(reduced->image(), left, top);
    } else {
        copyEnlarged(frame, left, top);
        if (damagedOnly && keepsPixels) leaveUnchangedPixels(frame, left, top);
    }
    appendCursorMove(out, pixels.column + firstColumn, pixels.row + firstRow);
    appendSixel(out, image);
}

// The reduced pixels copied a row at a time, black past the picture's edges.
void SixelWriter::copyReduced(const IndexImage& source, int left, int top)
{
    IndexImage& image = image_;
    const int across = std::clamp(source.width - left, 0, image.width);
    for (int y = 0; y < image.height; ++y) {
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        const int shown = top + y < source.height ? across : 0;
        if (shown > 0) std::copy_n(source.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * source.width + left, shown, line);
        std::fill(line + shown, line + image.width, ColourIndex{Black});
    }
}

void SixelWriter::copyEnlarged(const PictureFrame& frame, int left, int top)
{
    IndexImage& image = image_;
    const int scale = frame.pixels.scale;
    // The screen column of each image column, worked out once for all rows.
    std::vector<int>& sourceColumns = columns_;
    sourceColumns.resize(static_cast<std::size_t>(image.width));
    for (int x = 0; x < image.width; ++x) sourceColumns[static_cast<std::size_t>(x)] = (left + x) / scale;
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = (top + y) / scale;
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (sourceY >= Screen::height) {
            std::fill(line, line + image.width, Black);
            continue;
        }
        const auto row = frame.screen.row(sourceY);
        if (y > 0 && (top + y - 1) / scale == sourceY) {
            std::copy(line - image.width, line, line);  // the same screen row as the line above
            continue;
        }
        if (scale == 1) {
            // Pixel for pixel: the part on the screen copied whole, black beyond it.
            const int onScreen = std::clamp(Screen::width - left, 0, image.width);
            if (onScreen > 0) std::copy_n(row.begin() + left, onScreen, line);
            std::fill(line + onScreen, line + image.width, Black);
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            const int sourceX = sourceColumns[static_cast<std::size_t>(x)];
            line[x] = sourceX < Screen::width ? row[static_cast<std::size_t>(sourceX)] : ColourIndex{Black};
        }
    }
}

// Marks the pixels of the patch whose screen pixels are as last sent `unpainted`, for a terminal
// that keeps what lies under a sixel image. Only damaged screen pixels can differ; each screen row
// is looked at once, however many lines of the patch it makes. What was sent is the screen as it
// was before this pass, noted only after its last patch (noteDamageSent): where a cell edge cuts
// through an enlarged pixel, its parts lie in two patches, and the second must paint its part too.
void SixelWriter::leaveUnchangedPixels(const PictureFrame& frame, int left, int top)
{
    IndexImage& image = image_;
    const Screen& screen = frame.screen;
    const int scale = frame.pixels.scale;
    const int firstSource = left / scale;
    const int endSource = std::min(Screen::width, (left + image.width + scale - 1) / scale);
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = (top + y) / scale;
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (sourceY >= Screen::height) {
            std::fill(line, line + image.width, unpainted);  // black below the screen, as sent
            continue;
        }
        if (y > 0 && (top + y - 1) / scale == sourceY) {
            std::copy(line - image.width, line, line);
            continue;
        }
        const Damage::Span& damaged = frame.damage.row(sourceY);
        const int first = std::max(firstSource, damaged.first);
        const int end = std::max(first, std::min(endSource, damaged.last + 1));
        const ColourIndex* now = screen.row(sourceY).data();
        const ColourIndex* sent = sent_.data() + static_cast<std::size_t>(sourceY) * Screen::width;
        // The patch's pixels of screen column x: the image columns x * scale - left onwards.
        const auto pixelsOf = [&](int x) { return std::clamp(x * scale - left, 0, image.width); };
        std::fill(line, line + pixelsOf(first), unpainted);
        std::fill(line + pixelsOf(end), line + image.width, unpainted);
        for (int x = first; x < end; ++x) {
            if (now[x] != sent[x]) continue;
            if (scale == 1) line[x - left] = unpainted;
            else std::fill(line + pixelsOf(x), line + pixelsOf(x + 1), unpainted);
        }
    }
}

// The patch over a reduced picture, whose pixels as sent are kept at its own size: each pixel
// that differs from what was sent, the others `unpainted`, read once and noted as sent. The
// pixels past the picture's edges are black, as they were sent, and never change. Each row's
// painted columns go into painted_, so that the bands read only those. False when none is painted.
bool SixelWriter::changedReducedPixels(const IndexImage& reduced, int left, int top)
{
    IndexImage& image = image_;
    // Room for a patch as tall as any picture: a taller one later allocates nothing.
    if (painted_.size() < static_cast<std::size_t>(image.height))
        painted_.resize(std::max(static_cast<std::size_t>(image.height), std::size_t{2} * Screen::height));
    bool anyPainted = false;
    const int across = std::clamp(reduced.width - left, 0, image.width);
    for (int y = 0; y < image.height; ++y) {
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        const int shown = top + y < reduced.height ? across : 0;
        const std::size_t offset = static_cast<std::size_t>(top + y) * reduced.width + left;
        const ColourIndex* now = reduced.pixels.data() + offset;
        ColourIndex* sent = sent_.data() + offset;
        int first = image.width, end = 0;
        // Eight at a time: unpainted is all ones, so a word's unchanged pixels become it at once.
        int x = 0;
        for (; x + 8 <= shown; x += 8) {
            const std::uint64_t shownNow = eightPixels(now + x), wasSent = eightPixels(sent + x);
            if (shownNow == wasSent) {
                putEightPixels(line + x, ~std::uint64_t{0});
                continue;
            }
            const std::uint64_t changed = differingBytes(shownNow, wasSent);
            putEightPixels(line + x, (shownNow & changed) | ~changed);
            putEightPixels(sent + x, shownNow);
            first = std::min(first, x);
            end = x + 8;
        }
        for (; x < shown; ++x) {
            if (now[x] == sent[x]) {
                line[x] = unpainted;
                continue;
            }
            line[x] = now[x];
            sent[x] = now[x];
            first = std::min(first, x);
            end = x + 1;
        }
        std::fill(line + shown, line + image.width, unpainted);
        painted_[static_cast<std::size_t>(y)] = {first, std::max(first, end)};
        anyPainted = anyPainted || first < end;
    }
    return anyPainted;
}

// The damaged screen pixels as the patches of this pass sent them; a reduced picture's patches,
// and those that paint only the changed pixels, note what they send themselves.
void SixelWriter::noteDamageSent(const PictureFrame& frame)
{
    if (sent_.empty() || frame.text.reduced()) return;
    // At one image pixel a screen pixel, the patches noted what they sent as they went.
    if (frame.pixels.scale == 1 && capabilities_.keepsPixelsUnderSixels()) return;
    const Screen& screen = frame.screen;
    const Damage& damage = frame.damage;
    for (int y = std::max(0, damage.top()); y <= std::min(Screen::height - 1, damage.bottom()); ++y) {
        const Damage::Span& damaged = damage.row(y);
        if (damaged.empty()) continue;
        const int first = std::max(0, damaged.first), end = std::min(Screen::width, damaged.last + 1);
        if (first < end)
            std::copy(screen.row(y).begin() + first, screen.row(y).begin() + end,
                      sent_.begin() + static_cast<std::ptrdiff_t>(y) * Screen::width + first);
    }
}

// What a whole picture showed, for the patches that follow to paint only what differs: kept
// whether or not the terminal has yet said it keeps the pixels under an image.
void SixelWriter::rememberSentScreen(const PictureFrame& frame)
{
    if (const ReducedPicture* reduced = frame.text.reduced()) {
        sent_ = reduced->image().pixels;
        return;
    }
    sent_.resize(static_cast<std::size_t>(Screen::width) * Screen::height);
    for (int y = 0; y < Screen::height; ++y)
        std::copy_n(frame.screen.row(y).begin(), Screen::width, sent_.begin() + static_cast<std::ptrdiff_t>(y) * Screen::width);
}

}  // namespace dialclock
