#include "DialShape.h"

#include <algorithm>
#include <cmath>

namespace dialclock::testing {

namespace {

bool yellow(const std::uint8_t* rgb) { return rgb[0] >= 180 && rgb[1] >= 180 && rgb[2] <= 140; }

// A ring fills the box: on nearly every ray from the box's centre, yellow near the box's edge.
bool ringFills(const Screenshot& shot, const Box& box)
{
    constexpr int rays = 72;
    const double cx = box.left + (box.width() - 1) / 2.0, cy = box.top + (box.height() - 1) / 2.0;
    const double radius = std::min(box.width(), box.height()) / 2.0;
    int hits = 0;
    for (int ray = 0; ray < rays; ++ray) {
        const double angle = ray * 2 * 3.141592653589793 / rays;
        bool hit = false;
        for (double r = 0.85 * radius; r <= 1.02 * radius && !hit; r += 0.5) {
            const int x = static_cast<int>(std::lround(cx + r * std::cos(angle)));
            const int y = static_cast<int>(std::lround(cy + r * std::sin(angle)));
            // A one-pixel ring steps diagonally: a ray can pass between two of its pixels, so a
            // neighbour counts.
            for (int dy = -1; dy <= 1 && !hit; ++dy)
                for (int dx = -1; dx <= 1 && !hit; ++dx)
                    hit = x + dx >= 0 && y + dy >= 0 && x + dx < shot.width && y + dy < shot.height &&
                          yellow(shot.at(x + dx, y + dy));
        }
        hits += hit;
    }
    return hits >= rays * 9 / 10;
}

}  // namespace

Box yellowBox(const Screenshot& shot)
{
    Box box;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* rgb = shot.at(x, y);
            if (!yellow(rgb)) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
}

bool roundDial(const Screenshot& shot, const Box& box)
{
    constexpr double tolerance = 0.05;
    return box.width() >= 60 && std::abs(box.width() - box.height()) <= tolerance * std::max(box.width(), box.height()) &&
           ringFills(shot, box);
}

}  // namespace dialclock::testing
