/*
 * Finds the picture on a screenshot and holds it against palette colours. findPicture yields the
 * place that the other two functions read from, and they rely on its check that the whole enlarged
 * picture fits. Comparing allows the chosen slack per channel; reading back takes the nearest
 * colour instead.
 */
#include "ShotComparison.h"

#include <cstdlib>

namespace dialclock::testing {

namespace {

bool matches(const std::uint8_t* rgb, Rgb colour, ColourMatch colours)
{
    const int slack = colours == ColourMatch::Exact ? 0 : 1;
    return std::abs(rgb[0] - colour.red) <= slack && std::abs(rgb[1] - colour.green) <= slack &&
           std::abs(rgb[2] - colour.blue) <= slack;
}

ColourIndex nearestColour(const std::uint8_t* rgb)
{
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = rgb[0] - palette[i].red, dg = rgb[1] - palette[i].green, db = rgb[2] - palette[i].blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lower index wins a tie; no distance exceeds 3 * 255 * 255 =
        // 195075, well under the starting value.
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return static_cast<ColourIndex>(best);
}

}  // namespace

std::optional<PicturePlace> findPicture(const Screenshot& shot, int scale, ColourMatch colours)
{
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (matches(shot.at(x, y), palette[Blue], colours)) {
                // Only the first match is tried: at scale 2, a corner at x = 10 needs a shot 10 +
                // 2 * Screen::width wide.
                if (x + Screen::width * scale > shot.width || y + Screen::height * scale > shot.height) return std::nullopt;
                return PicturePlace{x, y, scale};
            }
    return std::nullopt;
}

int differingPixels(const Screenshot& shot, const PicturePlace& place, const Screen& expected, ColourMatch colours,
                    int enough)
{
    int differing = 0;
    // The limit is tested between rows, so the result can pass `enough` by up to one row's width.
    for (int y = 0; y < Screen::height && differing <= enough; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            const Rgb colour = palette[expected.pixel(x, y)];
            bool same = true;
            for (int dy = 0; dy < place.scale && same; ++dy)
                for (int dx = 0; dx < place.scale && same; ++dx)
                    same = matches(shot.at(place.left + x * place.scale + dx, place.top + y * place.scale + dy), colour, colours);
            differing += !same;
        }
    return differing;
}

Screen pictureOnShot(const Screenshot& shot, const PicturePlace& place)
{
    Screen picture;
    // Samples just the top-left screen pixel of each enlarged one.
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x)
            picture.setPixel(x, y, nearestColour(shot.at(place.left + x * place.scale, place.top + y * place.scale)));
    return picture;
}

}  // namespace dialclock::testing
