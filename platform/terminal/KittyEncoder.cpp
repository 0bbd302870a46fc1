#include "platform/terminal/KittyEncoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/terminal/AppendNumber.h"
#include "screen/Colour.h"
#include "screen/PixelWords.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

constexpr std::size_t chunkSize = 4096;  // base64 bytes per command, a multiple of 4

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// `name` is the key with its '=', as "s=".
void appendKey(std::string& out, std::string_view name, int value)
{
    if (!out.empty()) out += ',';
    out += name;
    appendNumber(out, value);
}

// `out` becomes `bytes` in base64, padded with '='.
void assignBase64(std::string& out, std::string_view bytes)
{
    const std::size_t length = (bytes.size() + 2) / 3 * 4;
    // Twice the room it needs: the whole picture is sent anew now and then, and the first one, the
    // dial before its hands, comes to little more than half of what the later ones do.
    if (out.capacity() < length) out.reserve(2 * length);
    out.resize(length);
    char* digits = out.data();
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const std::uint32_t bits = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        *digits++ = base64Digits[bits >> 18 & 63];
        *digits++ = base64Digits[bits >> 12 & 63];
        *digits++ = base64Digits[bits >> 6 & 63];
        *digits++ = base64Digits[bits & 63];
    }
    const std::size_t left = bytes.size() - whole;
    if (left == 0) return;
    const std::uint32_t bits = std::uint32_t{in[whole]} << 16 | (left > 1 ? std::uint32_t{in[whole + 1]} << 8 : 0);
    *digits++ = base64Digits[bits >> 18 & 63];
    *digits++ = base64Digits[bits >> 12 & 63];
    *digits++ = left > 1 ? base64Digits[bits >> 6 & 63] : '=';
    *digits = '=';
}

// The colours of two pixels by the first's index and 16 times the second's, as a bit for each.
constexpr std::array<std::uint16_t, 256> makePairColours()
{
    std::array<std::uint16_t, 256> colours{};
    for (unsigned pair = 0; pair < colours.size(); ++pair) colours[pair] = static_cast<std::uint16_t>(1u << (pair & 0x0F) | 1u << (pair >> 4));
    return colours;
}
constexpr std::array<std::uint16_t, 256> pairColours = makePairColours();

// The colours of eight pixels, as a bit for each: one test where all eight are one colour, as the
// clock's background mostly is, and four lookups where they are not.
unsigned coloursOfEight(std::uint64_t eight, ColourIndex first)
{
    if (eight == eightOf(first)) return 1u << (first & 0x0F);
    const std::uint64_t pairs = pixelPairs(eight);
    return pairColours[pairs & 0xFF] | pairColours[pairs >> 16 & 0xFF] | pairColours[pairs >> 32 & 0xFF] | pairColours[pairs >> 48 & 0xFF];
}

// The colours of a row of `width` pixels, as a bit for each, eight at a time.
unsigned coloursOfRow(const ColourIndex* pixels, int width)
{
    unsigned colours = 0;
    int x = 0;
    for (; x + 8 <= width; x += 8) colours |= coloursOfEight(eightPixels(pixels + x), pixels[x]);
    for (; x < width; ++x) colours |= 1u << (pixels[x] & 0x0F);
    return colours;
}

// Whether a row of `width` pixels is `before` again, read once: where it is not, the colours of
// the pixels that differ go into `colours`. Those that agree are `before`'s, whose colours are
// there already, so `colours` then holds the row's colours as well.
bool sameRowElseColours(const ColourIndex* pixels, const ColourIndex* before, int width, unsigned& colours)
{
    unsigned found = 0;
    bool same = true;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const std::uint64_t eight = eightPixels(pixels + x);
        if (eight == eightPixels(before + x)) continue;
        same = false;
        found |= coloursOfEight(eight, pixels[x]);
    }
    for (; x < width; ++x) {
        if (pixels[x] == before[x]) continue;
        same = false;
        found |= 1u << (pixels[x] & 0x0F);
    }
    colours |= found;
    return same;
}

}  // namespace

// The colours of `area` of the rows that start at `pixels`, `stride` apart, as a bit for each; and
// into runs_, the runs of its rows that repeat the row above (about half the rows of the clock's
// pieces), each row read once.
std::uint16_t KittyEncoder::coloursAndRuns(const ColourIndex* pixelRows, std::size_t stride, const Rect& area)
{
    runs_.clear();
    // Room for a run a row: a whole picture sent anew can have more runs than any before it.
    if (runs_.capacity() < static_cast<std::size_t>(std::max(area.height, Screen::height)))
        runs_.reserve(static_cast<std::size_t>(std::max(area.height, Screen::height)));
    unsigned colours = 0;
    const ColourIndex* first = nullptr;  // of the run
    for (int y = area.y; y < area.y + area.height; ++y) {
        const ColourIndex* pixels = pixelRows + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(area.x);
        if (!first) {
            colours = coloursOfRow(pixels, area.width);
        } else if (sameRowElseColours(pixels, first, area.width, colours)) {
            ++runs_.back();
            continue;
        }
        first = pixels;
        runs_.push_back(1);
    }
    return static_cast<std::uint16_t>(colours);
}

KittyEncoder::KittyEncoder(int level) : png_(level) {}

KittyEncoder::~KittyEncoder() = default;

void KittyEncoder::encodePixels(const ColourIndex* pixelRows, std::size_t stride, const Rect& area, int scale)
{
    png_.start(area.width * scale, area.height * scale, coloursAndRuns(pixelRows, stride, area), scale);
    int y = area.y;
    for (const int run : runs_) {
        png_.addRows(pixelRows + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(area.x), run * scale, scale);
        y += run;
    }
    assignBase64(payload_, png_.finish());
}

// Terminal pixels `left` to `left + width` of a screen row (none: below the screen) enlarged
// `scale` times, into row_: each screen pixel `scale` times, black past the screen's right edge.
void KittyEncoder::enlargeRow(const ColourIndex* pixels, int left, int width, int scale)
{
    ColourIndex* out = row_.data();
    const int end = left + width;
    int x = left;
    if (pixels) {
        const int inside = std::min(end, Screen::width * scale);
        if (scale == 1 && x < inside) {
            std::memcpy(out, pixels + x, static_cast<std::size_t>(inside - x));
            out += inside - x;
            x = inside;
        }
        while (x < inside) {
            const int sourceX = x / scale;
            const int next = std::min(inside, (sourceX + 1) * scale);
            for (const ColourIndex colour = pixels[sourceX]; x < next; ++x) *out++ = colour;
        }
    }
    if (x < end) std::memset(out, Black, static_cast<std::size_t>(end - x));
}

void KittyEncoder::encodeEnlarged(const Screen& screen, const Rect& area, int scale)
{
    // The screen's pixels under the area, and black where it reaches past them.
    const int left = area.x / scale, top = area.y / scale;
    const int right = (area.x + area.width + scale - 1) / scale, bottom = (area.y + area.height + scale - 1) / scale;
    const Rect source{left, top, std::min(right, int{Screen::width}) - left, std::min(bottom, int{Screen::height}) - top};
    runs_.clear();
    std::uint16_t colours = source.width > 0 && source.height > 0 ? coloursAndRuns(screen.row(0).data(), Screen::width, source) : 0;
    if (right > Screen::width || bottom > Screen::height) colours |= 1u << Black;
    png_.start(area.width, area.height, colours, scale);
    const std::size_t width = static_cast<std::size_t>(area.width);
    if (row_.size() < width) row_.resize(width);
    // Where the area starts on a screen pixel and lies within the screen's width, its rows are
    // the screen's, enlarged as they are packed.
    const bool aligned = area.x % scale == 0 && right <= Screen::width;
    const int end = area.y + area.height;
    std::size_t run = 0;
    int runEnd = top + (runs_.empty() ? 0 : runs_.front());  // the screen row after the run
    for (int y = area.y; y < end;) {
        const int sourceY = y / scale;
        int repeat = std::min(end, (sourceY + 1) * scale) - y;
        if (aligned && sourceY < Screen::height) {
            // With the screen rows below it that are the same.
            while (runEnd <= sourceY) runEnd += runs_[++run];
            repeat = std::min(end, runEnd * scale) - y;
            png_.addRows(screen.row(sourceY).data() + left, repeat, scale);
        } else {
            enlargeRow(sourceY < Screen::height ? screen.row(sourceY).data() : nullptr, area.x, area.width, scale);
            png_.addRows(row_.data(), repeat);
        }
        y += repeat;
    }
    assignBase64(payload_, png_.finish());
}

void KittyEncoder::appendChunked(std::string& out) const
{
    std::size_t offset = 0;
    do {
        const std::string_view chunk = std::string_view(payload_).substr(offset, chunkSize);
        const bool first = offset == 0;
        offset += chunk.size();
        out += "\x1b_G";
        out += first ? keys_ : continuation_;
        out += offset < payload_.size() ? ",m=1;" : ",m=0;";
        out += chunk;
        out += "\x1b\\";
    } while (offset < payload_.size());
}

void KittyEncoder::setTransmitKeys(int imageId, int z)
{
    keys_ = "a=T,f=100";
    appendKey(keys_, "i=", imageId);
    appendKey(keys_, "z=", z);
    keys_ += ",q=2,C=1";
    continuation_.clear();
    appendKey(continuation_, "i=", imageId);
    continuation_ += ",q=2";
}

void KittyEncoder::transmit(std::string& out, const Screen& screen, int scale, int imageId, int z)
{
    encodePixels(screen.row(0).data(), Screen::width, {0, 0, Screen::width, Screen::height}, scale);
    setTransmitKeys(imageId, z);
    appendChunked(out);
}

void KittyEncoder::placeToFill(std::string& out, const Screen& screen, const Rect& area, int columns, int rows, int imageId, int z)
{
    encodeEnlarged(screen, area, 1);
    setTransmitKeys(imageId, z);
    appendKey(keys_, "c=", columns);
    appendKey(keys_, "r=", rows);
    appendChunked(out);
}

void KittyEncoder::transmitImage(std::string& out, const IndexImage& image, int imageId, int z)
{
    encodePixels(image.pixels.data(), static_cast<std::size_t>(image.width), {0, 0, image.width, image.height}, 1);
    setTransmitKeys(imageId, z);
    appendChunked(out);
}

void KittyEncoder::placeImagePart(std::string& out, const IndexImage& image, const Rect& area, int imageId, int z)
{
    encodePixels(image.pixels.data(), static_cast<std::size_t>(image.width), area, 1);
    setTransmitKeys(imageId, z);
    appendChunked(out);
}

void KittyEncoder::placeEnlarged(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId, int z)
{
    encodeEnlarged(screen, area, scale);
    setTransmitKeys(imageId, z);
    appendChunked(out);
}

void KittyEncoder::setEditKeys(int x, int y, int imageId)
{
    keys_ = "a=f,r=1";
    appendKey(keys_, "i=", imageId);
    appendKey(keys_, "x=", x);
    appendKey(keys_, "y=", y);
    // No composition key: a PNG of palette colours is opaque, so kitty's default blending of an
    // edit over the frame replaces its pixels as overwriting would.
    keys_ += ",f=100,q=2";
    continuation_ = "a=f,r=1";
    appendKey(continuation_, "i=", imageId);
    continuation_ += ",q=2";
}

void KittyEncoder::edit(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId)
{
    encodePixels(screen.row(0).data(), Screen::width, area, scale);
    setEditKeys(area.x * scale, area.y * scale, imageId);
    appendChunked(out);
}

void KittyEncoder::editImage(std::string& out, const IndexImage& image, const Rect& area, int imageId)
{
    encodePixels(image.pixels.data(), static_cast<std::size_t>(image.width), area, 1);
    setEditKeys(area.x, area.y, imageId);
    appendChunked(out);
}

void appendKittyDelete(std::string& out, int imageId)
{
    out += "\x1b_Ga=d,d=I,i=";
    appendNumber(out, imageId);
    out += ",q=2\x1b\\";
}

std::string kittyDelete(int imageId)
{
    std::string out;
    appendKittyDelete(out, imageId);
    return out;
}

}  // namespace dialclock
