/*
 * Checks how a 640 by 480 picture is fitted into a window of another size, copied into its pixels
 * and framed by bars. The placement (scale, left, top) is worked out first, and both the copying
 * and the bars build on it. The main copying test fills a padded pixel buffer with a marker value,
 * lets scalePicture write one area and reads back the whole window, so that a missed pixel shows
 * as well as a stray write. The tests share only constants and builders of fresh values, so they
 * can run in any order.
 */
#include "platform/sdl/ScaledPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "screen/Screen.h"

namespace dialclock {
namespace {

constexpr std::uint32_t untouched = 0xDEADBEEF;

TEST(PlacePicture, LargestWholeScaleCentredOnBars)
{
    struct Case {
        int width, height;
        PicturePlacement expected;
    };
    // The expected scale is the smaller of width / 640 and height / 480 in whole numbers, but at
    // least 1, and half of what is left over goes to the left and the top. For 1920 x 1080 that is
    // min(3, 2) = 2, then (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60. A window smaller than
    // the picture gets negative offsets.
    const Case cases[] = {
        {640, 480, {1, 0, 0}},        {1366, 768, {1, 363, 144}},  {1279, 959, {1, 319, 239}},
        {1280, 960, {2, 0, 0}},       {1920, 1080, {2, 320, 60}},  {1280, 1024, {2, 0, 32}},
        {3840, 2160, {4, 640, 120}},  {2000, 961, {2, 360, 0}},    {600, 400, {1, -20, -40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placePicture(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

// A picture where neighbouring pixels, rows and columns differ, so that an off-by-one shows.
Screen patternedScreen()
{
    Screen screen;
    // One step right adds 7 and one step down adds 3, modulo 16, so a direct neighbour never has
    // the same colour.
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, static_cast<ColourIndex>((x * 7 + y * 3) % 16));
    return screen;
}

MappedPalette distinctColours()
{
    MappedPalette colours{};
    // The low halves must differ too, since a 2-byte surface keeps nothing else: indices 0 to 15
    // give 0x1000 to 0x2E2D there, which also stays clear of the marker's 0xBEEF.
    for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = 0x00A01000u + i * 0x00010203u;
    return colours;
}

struct Surface {
    int width, height, bytesPerPixel, pitch;
    std::vector<std::uint8_t> bytes;

    // The members are initialised in the order they are declared, so pitch has its value by the
    // time bytes is sized from it. Code that took width * bytesPerPixel for the length of a row
    // would drift by 12 bytes with every row.
    Surface(int w, int h, int bpp)
        : width(w), height(h), bytesPerPixel(bpp), pitch(w * bpp + 12),  // rows padded like SDL's may be
          bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, untouched);
    }
    // The result points into bytes, so it is good only as long as this Surface lives.
    SurfacePixels pixels() { return {bytes.data(), pitch, bytesPerPixel, width, height}; }
    std::uint8_t* at(int x, int y) { return bytes.data() + static_cast<std::size_t>(y * pitch + x * bytesPerPixel); }
    void set(int x, int y, std::uint32_t value)
    {
        if (bytesPerPixel == 2) {
            const auto narrow = static_cast<std::uint16_t>(value);
            std::memcpy(at(x, y), &narrow, 2);
        } else {
            std::memcpy(at(x, y), &value, 4);
        }
    }
    std::uint32_t get(int x, int y)
    {
        if (bytesPerPixel == 2) {
            std::uint16_t narrow = 0;
            std::memcpy(&narrow, at(x, y), 2);
            return narrow;
        }
        std::uint32_t value = 0;
        std::memcpy(&value, at(x, y), 4);
        return value;
    }
};

// Every window pixel against the plain definition: inside the scaled area it is the colour of the
// picture pixel it falls on, everywhere else it is as it was.
TEST(ScalePicture, EveryWindowPixelIsItsPicturePixelOrUntouched)
{
    struct Case {
        int width, height, bytesPerPixel;
        Rect area;
    };
    const Rect whole{0, 0, Screen::width, Screen::height};
    const Case cases[] = {
        {640, 480, 4, whole},
        {1366, 768, 4, whole},
        {1920, 1080, 4, whole},
        {1920, 1080, 2, whole},
        {1301, 983, 4, whole},             // odd bars
        {1920, 1080, 4, {317, 58, 45, 141}},  // a hand's box
        {2000, 1500, 4, {639, 479, 1, 1}},    // 3x, the last pixel
        {1366, 768, 2, {0, 200, 640, 16}},    // a caption's band
        {600, 400, 4, whole},              // smaller than the picture: cropped, centred
        {600, 400, 4, {0, 0, 30, 50}},     // wholly in the cropped part
        {1920, 1080, 4, {600, 400, 100, 100}},  // partly off the picture
    };
    const Screen screen = patternedScreen();
    const MappedPalette colours = distinctColours();
    for (const Case& c : cases) {
        Surface surface(c.width, c.height, c.bytesPerPixel);
        const PicturePlacement placement = placePicture(c.width, c.height);
        // The expected rectangle is cut to the picture first, then scaled, then cut to the window.
        // The area {600, 400, 100, 100} at 1920 x 1080 becomes {600, 400, 40, 80} and then {1520,
        // 860, 80, 160}.
        const Rect clipped = scaledArea(placement, c.area.intersected(whole)).intersected({0, 0, c.width, c.height});
        const Rect written = scalePicture(screen, c.area, placement, colours, surface.pixels());
        EXPECT_EQ(written, clipped) << c.width << " x " << c.height;

        const std::uint32_t mask = c.bytesPerPixel == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Left of or above the picture the division rounds towards zero and gives no true
                // picture pixel, so px and py are used only where inside holds.
                const int px = (x - placement.left) / placement.scale;
                const int py = (y - placement.top) / placement.scale;
                const bool inside = x >= clipped.x && x < clipped.x + clipped.width && y >= clipped.y &&
                                    y < clipped.y + clipped.height;
                const std::uint32_t expected = inside ? colours[screen.pixel(px, py)] & mask : untouched & mask;
                // Only the first wrong pixel is described, the others are merely counted, or one
                // fault could print a million lines.
                if (surface.get(x, y) != expected && differing++ == 0)
                    ADD_FAILURE() << c.width << " x " << c.height << " at " << c.bytesPerPixel
                                  << " bytes, area " << c.area.x << "," << c.area.y << " " << c.area.width << "x"
                                  << c.area.height << ": first differing pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(differing, 0) << c.width << " x " << c.height;
    }
}

TEST(ScalePicture, WritesNothingInAFormatItDoesNotKnow)
{
    Surface surface(640, 480, 4);
    SurfacePixels pixels = surface.pixels();
    // Only the description changes; the buffer still has 4 bytes a pixel, so its first pixel can
    // be read back as usual.
    pixels.bytesPerPixel = 3;
    EXPECT_TRUE(scalePicture(patternedScreen(), {0, 0, 640, 480}, {1, 0, 0}, distinctColours(), pixels).empty());
    EXPECT_EQ(surface.get(0, 0), untouched);
}

TEST(BarsAround, CoverTheWindowOutsideThePictureOnce)
{
    struct Case {
        int width, height;
        Rect shown;
        std::array<Rect, 4> bars;
    };
    // The bars come as top, bottom, left, right. The first two span the window's width and the
    // side ones only the picture's height, so no corner is covered twice.
    const Case cases[] = {
        {1920, 1080, {320, 60, 1280, 960}, {{{0, 0, 1920, 60}, {0, 1020, 1920, 60}, {0, 60, 320, 960}, {1600, 60, 320, 960}}}},
        {1280, 1024, {0, 32, 1280, 960}, {{{0, 0, 1280, 32}, {0, 992, 1280, 32}, {0, 32, 0, 960}, {1280, 32, 0, 960}}}},
        {1366, 768, {363, 144, 640, 480}, {{{0, 0, 1366, 144}, {0, 624, 1366, 144}, {0, 144, 363, 480}, {1003, 144, 363, 480}}}},
        // Narrower and lower than the picture: it is cropped, and no bar is left.
        {600, 400, {0, 0, 600, 400}, {{{0, 0, 600, 0}, {0, 400, 600, 0}, {0, 0, 0, 400}, {600, 0, 0, 400}}}},
    };
    for (const Case& c : cases) {
        const Rect shown = shownArea(placePicture(c.width, c.height), c.width, c.height);
        EXPECT_EQ(shown, c.shown) << c.width << " x " << c.height;
        const std::array<Rect, 4> bars = barsAround(shown, c.width, c.height);
        // An empty bar may lie anywhere, so two empty ones count as equal whatever their
        // coordinates.
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_TRUE(bars[i] == c.bars[i] || (bars[i].empty() && c.bars[i].empty()))
                << c.width << " x " << c.height << ", bar " << i;
    }
    // With nothing shown, the top bar alone has to cover the window.
    const std::array<Rect, 4> wholeWindow = barsAround({}, 800, 600);
    EXPECT_EQ(wholeWindow[0], (Rect{0, 0, 800, 600}));
}

}  // namespace
}  // namespace dialclock
