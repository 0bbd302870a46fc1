/*
 * Draws the hands by arithmetic of its own, without readClock, handEnd or drawLine. A time becomes
 * three angles, each angle an end point worked out in long double and then rounded to float, and
 * each end point a list of pixels. The start-up picture and the captions still come from the
 * program's own code.
 */
#include "support/ReferenceHands.h"

#include <cmath>
#include <cstdlib>

#include "clock/Captions.h"
#include "support/ExpectedFrame.h"
#include "text/DefaultFont.h"
#include "text/DrawText.h"
#include "text/FontImage.h"

namespace dialclock::testing {

namespace {

// 0x3C8EFA33 is 2^-6 * (1 + 0x0EFA33 / 2^23) = 0x8EFA33 / 2^29 = 9370163 / 536870912.
constexpr long double radiansPerDegree = 9370163.0L / 536870912.0L;

int nearest(long double value) { return static_cast<int>(std::nearbyint(value)); }

// The hand angles of the reading's rule: whole or half degrees, worked out in integers.
struct HandAngles {
    long double second, minute, hour;
};

HandAngles handAngles(const LocalTime& time)
{
    // Half a second or more counts as the next second. 23:59:59.5 becomes 86400 and so hour 24,
    // whose angle of 630 degrees points the same way as 270.
    const long totalSeconds = time.hour * 3600L + time.minute * 60L + time.second + (time.nanosecond >= 500'000'000 ? 1 : 0);
    const long hours = totalSeconds / 3600;
    const long minutes = totalSeconds / 60 % 60;
    const long seconds = totalSeconds % 60;
    // At 10:08:30 this is 96 + 6 - 180 = -78, so -39 degrees, and the hour hand gets 8 + 600 - 180
    // = 428, so 214. seconds / 5 drops the remainder: the minute hand moves half a degree every 5
    // seconds.
    const long minuteHalfDegrees = 12 * minutes + seconds / 5 - 180;  // (s/5 / 12 + m) * 6 - 90, doubled
    const long hourHalfDegrees = minutes + 60 * hours - 180;          // (m / 60 + h) * 30 - 90, doubled
    return {static_cast<long double>(6 * seconds - 90), minuteHalfDegrees / 2.0L, hourHalfDegrees / 2.0L};
}

}  // namespace

ExactPoint exactHandEnd(long double angle, long double length)
{
    const long double radians = angle * radiansPerDegree;
    // Angle 0 points right and y grows downwards, so -90 is straight up.
    return {std::cos(radians) * length + 320.0L, std::sin(radians) * length + 240.0L};
}

std::pair<float, float> singleHandEnd(long double angle, long double length)
{
    const ExactPoint end = exactHandEnd(angle, length);
    return {static_cast<float>(end.x), static_cast<float>(end.y)};
}

std::vector<Pixel> handPixels(std::pair<float, float> end)
{
    // From the centre to the end or back, whichever starts at the smaller x; every step along the
    // longer axis, and a step along the shorter one once the exact line is a quarter pixel past.
    int x0 = 320, y0 = 240, x1 = nearest(end.first), y1 = nearest(end.second);
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int width = x1 - x0, height = std::abs(y1 - y0), down = y1 >= y0 ? 1 : -1;
    std::vector<Pixel> pixels;
    if (width == 0 || height == 0) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = x0; x <= x1; ++x) pixels.push_back({x, y});
        return pixels;
    }
    const int longer = std::max(width, height), shorter = std::min(width, height);
    for (int k = 0; k <= longer; ++k) {
        // Rounds k * shorter / longer + 3/4 down. For 10 by 3, k = 1 gives 1.05 and so 1, k = 4
        // gives 1.95 and still 1, k = 5 gives 2.25 and so 2. At k = longer the result is exactly
        // shorter, which lands on the end point.
        const int across = static_cast<int>(std::floor((4.0L * k * shorter + 3.0L * longer) / (4.0L * longer)));
        if (width >= height) pixels.push_back({x0 + k, y0 + down * across});
        else pixels.push_back({x0 + across, y0 + down * k});
    }
    return pixels;
}

std::unique_ptr<Screen> referenceFrame(const LocalTime& time)
{
    auto screen = std::make_unique<Screen>(startUpFrame());
    const auto font = defaultFontImage();
    const FontImage image(std::vector<std::uint8_t>(font.begin(), font.end()));
    drawText(*screen, readTimeText(time), image, Yellow, Blue, 160, 36);
    drawText(*screen, formatDateCaption(time), image, LightCyan, Blue, 232, 50);
    const HandAngles angles = handAngles(time);
    const auto draw = [&](long double angle, long double length, ColourIndex colour) {
        for (const auto& [x, y] : handPixels(singleHandEnd(angle, length))) screen->setPixel(x, y, colour);
    };
    // Later hands overwrite earlier ones, so this order decides the colour where they cross.
    draw(angles.minute, 187, Yellow);
    draw(angles.hour, 160, Yellow);
    draw(angles.second, 187, LightRed);
    return screen;
}

}  // namespace dialclock::testing
