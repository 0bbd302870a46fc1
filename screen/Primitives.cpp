/*
 * Turns shapes into pixel writes on a Screen, which clips them and records the damage. Points,
 * lines and circles first go through roundHalfToEven; a box takes whole coordinates. Both line
 * functions share drawLineOf, which leaves level and upright lines to drawStraightRun and steps
 * the others itself; either way a pixel generator reaches setLinePixels, whose template argument
 * picks the Screen method.
 */
#include "screen/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "screen/Screen.h"

namespace dialclock {

int roundHalfToEven(double value)
{
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rounded = whole;
    // Odd when half of it is not whole: exact for every integral double, and cheaper than fmod.
    const bool odd = std::floor(whole / 2.0) != whole / 2.0;
    // The fraction is never negative, since floor goes down: -2.5 gives whole -3, fraction 0.5 and
    // odd, hence -2.
    if (fraction > 0.5 || (fraction == 0.5 && odd)) rounded = whole + 1.0;
    return static_cast<int>(rounded);
}

void fillBox(Screen& screen, int x1, int y1, int x2, int y2, ColourIndex colour)
{
    // A box wholly outside leaves an empty range: x from 700 to 800 gives left 700 and right 639,
    // so nothing is drawn.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), Screen::width - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), Screen::height - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) screen.setPixel(x, y, colour);
}

namespace {

enum class Pixels { all, changedOnly };

template <Pixels pixels, typename NextPixel>
void setLinePixels(Screen& screen, long count, NextPixel nextPixel, ColourIndex colour)
{
    if constexpr (pixels == Pixels::all)
        screen.setPixels(count, nextPixel, colour);
    else
        screen.setChangedPixels(count, nextPixel, colour);
}

template <Pixels pixels>
void drawStraightRun(Screen& screen, int xa, int ya, int xb, int yb, ColourIndex colour)
{
    const int left = std::min(xa, xb), top = std::min(ya, yb);
    const long width = std::max(xa, xb) - left + 1;
    const long count = width * (std::max(ya, yb) - top + 1);
    // One side is a single pixel, so k runs along the other: (5, 4)-(5, 2) has width 1 and count 3
    // and gives (5, 2), (5, 3), (5, 4).
    setLinePixels<pixels>(screen, count, [&](long k) { return std::pair<int, int>{left + static_cast<int>(k % width), top + static_cast<int>(k / width)}; }, colour);
}

template <Pixels pixels>
void drawLineOf(Screen& screen, PointF from, PointF to, ColourIndex colour)
{
    int xa = roundHalfToEven(from.x);
    int ya = roundHalfToEven(from.y);
    int xb = roundHalfToEven(to.x);
    int yb = roundHalfToEven(to.y);
    if (xa == xb || ya == yb) {
        drawStraightRun<pixels>(screen, xa, ya, xb, yb, colour);
        return;
    }
    // Going left to right whichever end came first gives the same pixels for both orders.
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const long dx = xb - xa;
    const long dy = std::labs(static_cast<long>(yb - ya));
    const int yStep = yb > ya ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long major = xMajor ? dx : dy;
    const long minor = xMajor ? dy : dx;
    // Step k sits (4 k minor + 3 major) / (4 major) minor steps along, rounded down; the quotient
    // and remainder are carried from step to step instead of dividing for every pixel.
    const long denominator = 4 * major;
    const long increment = 4 * minor;  // never more than the denominator: minor <= major
    // For (0, 0)-(4, 1) the denominator is 16, the increment 4 and the start 12: the first step
    // reaches 16 and carries y to 1, then the remainder runs 0, 4, 8, 12.
    long remainder = 3 * major;
    int x = xa;
    int y = ya;
    // Adds the step's share to the remainder; true when that makes a whole minor step. As
    // arithmetic, without a branch to mispredict.
    const auto minorStep = [&] {
        remainder += increment;
        const bool carry = remainder >= denominator;
        remainder -= carry ? denominator : 0;
        return carry;
    };
    // Ignores k and advances x, y and the remainder instead, so it must be called once per pixel,
    // in order, even for pixels that are then skipped.
    const auto alongX = [&](long) {
        const std::pair<int, int> pixel{x, y};
        ++x;
        y += minorStep() ? yStep : 0;
        return pixel;
    };
    const auto alongY = [&](long) {
        const std::pair<int, int> pixel{x, y};
        y += yStep;
        x += minorStep() ? 1 : 0;
        return pixel;
    };
    if (xMajor)
        setLinePixels<pixels>(screen, major + 1, alongX, colour);
    else
        setLinePixels<pixels>(screen, major + 1, alongY, colour);
}

}  // namespace

void drawLine(Screen& screen, PointF from, PointF to, ColourIndex colour) { drawLineOf<Pixels::all>(screen, from, to, colour); }

void redrawLine(Screen& screen, PointF from, PointF to, ColourIndex colour)
{
    drawLineOf<Pixels::changedOnly>(screen, from, to, colour);
}

void plotPoint(Screen& screen, PointF point, ColourIndex colour)
{
    screen.setPixel(roundHalfToEven(point.x), roundHalfToEven(point.y), colour);
}

void drawCircle(Screen& screen, PointF centre, float radius, ColourIndex colour)
{
    const int cx = roundHalfToEven(centre.x);
    const int cy = roundHalfToEven(centre.y);
    const int r = roundHalfToEven(radius);
    int x = 0;
    int y = r;
    int d = 1 - r;
    for (;;) {
        screen.setPixel(cx + x, cy + y, colour);
        screen.setPixel(cx - x, cy + y, colour);
        screen.setPixel(cx + x, cy - y, colour);
        screen.setPixel(cx - x, cy - y, colour);
        screen.setPixel(cx + y, cy + x, colour);
        screen.setPixel(cx - y, cy + x, colour);
        screen.setPixel(cx + y, cy - x, colour);
        screen.setPixel(cx - y, cy - x, colour);
        // Tested after the writes, so that the last point, or the lone centre of radius 0, is
        // still drawn.
        if (x >= y) break;
        // The sign of d tells whether y stays or drops. Both updates need the old x and y, so they
        // precede the steps: radius 3 visits (0, 3) with d -2, (1, 3) with d 1, then (2, 2).
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            y -= 1;
        }
        x += 1;
    }
}

}  // namespace dialclock
