/*
 * Checks rounding, boxes, lines, points and circles by drawing on a blank screen and comparing the
 * set of lit pixels with a written or computed one. Lines get the closest look: a table of chosen
 * cases, then an exhaustive grid against a separate formula. Redrawing is compared with an
 * ordinary drawLine on a copy of the same screen, so that test relies on drawLine being right.
 */
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "support/LitPixels.h"

namespace dialclock {
namespace {

using testing::blankScreen;
using testing::litPixels;
using testing::Pixels;

TEST(RoundHalfToEven, RoundsHalvesToTheEvenNeighbour)
{
    const std::vector<std::pair<double, int>> cases = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.6, -1}, {319.5, 320}, {240.5, 240}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfToEven(value), rounded) << "value " << value;
}

TEST(FillBox, FillsBetweenCornersInEitherOrderAndClips)
{
    struct Case {
        int x1, y1, x2, y2;
        std::size_t pixels;
    };
    // Both corners belong to the box: 5 down to 3 is three columns by three rows, 9 pixels.
    // Clipping leaves columns and rows 0 to 1 of the box from -5 to 1, and 638 to 639 by 478 to
    // 479 of the last one, 4 pixels each.
    const std::vector<Case> cases = {
        {0, 0, 639, 479, 640u * 480u}, {5, 5, 3, 3, 9}, {3, 3, 5, 5, 9}, {7, 7, 7, 7, 1}, {-5, -5, 1, 1, 4}, {638, 478, 700, 900, 4}};
    for (const Case& c : cases) {
        auto screen = blankScreen();
        fillBox(*screen, c.x1, c.y1, c.x2, c.y2, Yellow);
        EXPECT_EQ(litPixels(*screen).size(), c.pixels) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(DrawLine, SetsThePixelsOfTheQuarterPixelRule)
{
    struct Case {
        PointF from, to;
        Pixels pixels;
    };
    // The minor coordinate steps on once the exact line is a quarter pixel past the current one.
    // From (0,0) to (4,1) it is at 0.25 in column 1, so y is already 1 there; from (0,0) to (8,1)
    // it is at 0.125 in column 1 and reaches 0.25 only in column 2.
    const std::vector<Case> cases = {
        {{0, 0}, {4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{0, 0}, {1, 4}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {{10, 10}, {10, 10}, {{10, 10}}},
        {{3, 7}, {3, 4}, {{3, 4}, {3, 5}, {3, 6}, {3, 7}}},
        {{2, 9}, {5, 9}, {{2, 9}, {3, 9}, {4, 9}, {5, 9}}},
        {{0, 4}, {4, 3}, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},   // y moves up towards the other end
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {8, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
        {{0.5f, 0.5f}, {4.5f, 1.5f}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // ends rounded half to even: (0,0)-(4,2)
        {{-2, 0}, {2, 0}, {{0, 0}, {1, 0}, {2, 0}}},                        // pixels off the surface are dropped
    };
    for (const Case& c : cases) {
        // The order of the ends must not matter: a hand drawn one way and erased the other would
        // otherwise leave pixels behind.
        for (const bool swapped : {false, true}) {
            auto screen = blankScreen();
            drawLine(*screen, swapped ? c.to : c.from, swapped ? c.from : c.to, Yellow);
            EXPECT_EQ(litPixels(*screen), c.pixels)
                << "(" << c.from.x << "," << c.from.y << ")-(" << c.to.x << "," << c.to.y << ")" << (swapped ? " swapped" : "");
        }
    }
}

// Every line between points of a 17 x 17 grid, against the rule written out with one division
// per pixel: step k of the major axis is (4 k minor + 3 major) / (4 major) minor steps along.
TEST(DrawLine, EveryLineOfASmallGridFollowsTheQuarterPixelRule)
{
    // One screen serves all 289 * 289 lines, so each turn has to blank the grid again before the
    // next.
    auto screen = blankScreen();
    for (int from = 0; from < 17 * 17; ++from) {
        for (int to = 0; to < 17 * 17; ++to) {
            // A point's number gives its column as the remainder by 17 and its row as the
            // quotient. The offset of 100 keeps the grid away from the screen's edges, so clipping
            // plays no part.
            const int xa = 100 + from % 17, ya = 100 + from / 17, xb = 100 + to % 17, yb = 100 + to / 17;
            Pixels expected;
            const int dx = std::abs(xb - xa), dy = std::abs(yb - ya);
            const int major = std::max(dx, dy), minor = std::min(dx, dy);
            // The rule is not symmetric along the line, so the steps are counted from the left end
            // whichever end was given first.
            const bool leftToRight = xa <= xb;
            const int sx = leftToRight ? xa : xb, sy = leftToRight ? ya : yb, ey = leftToRight ? yb : ya;
            for (int k = 0; k <= major; ++k) {
                // For major 3 and minor 2 the steps at k = 0 to 3 are 9/12, 17/12, 25/12 and
                // 33/12, cut down to 0, 1, 2 and 2. A single point has major 0 and would divide by
                // zero.
                const int steps = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
                const int along = dx >= dy ? k : steps, across = dx >= dy ? steps : k;
                expected.insert({sx + along, sy + (ey > sy ? across : -across)});
            }
            drawLine(*screen, {float(xa), float(ya)}, {float(xb), float(yb)}, Yellow);
            Pixels lit;
            for (int y = 100; y < 117; ++y)
                for (int x = 100; x < 117; ++x)
                    if (screen->pixel(x, y) != Black) lit.insert({x, y});
            ASSERT_EQ(lit, expected) << "(" << xa << "," << ya << ")-(" << xb << "," << yb << ")";
            fillBox(*screen, 100, 100, 116, 116, Black);
        }
    }
}

// A line drawn whole, presented, then crossed and partly covered: drawn again with redrawLine it
// ends as drawLine would leave it, straight, steep, shallow and reaching off the surface alike.
TEST(RedrawLine, MendsWhatWasDrawnOverTheLineSinceTheDamageWasCleared)
{
    const struct {
        PointF from, to;
    } lines[] = {
        {{320, 240}, {320, 20}},  {{320, 240}, {560, 240}}, {{320, 240}, {400, 30}},
        {{320, 240}, {90, 300}},  {{320, 240}, {700, 500}},
    };
    for (const auto& line : lines) {
        auto mended = blankScreen();
        drawLine(*mended, line.from, line.to, Yellow);
        // From here on the damage covers just what is drawn over the line, which is what
        // redrawLine has to mend.
        mended->clearDamage();
        // What a pass draws before the hand: another hand erased across it, a caption over it.
        drawLine(*mended, {320, 240}, {200, 10}, Blue);
        drawLine(*mended, {100, 100}, {600, 300}, Blue);
        fillBox(*mended, 300, 150, 380, 166, LightCyan);
        // The copy is taken after the crossing and covering, so both screens start the last step
        // alike and differ only in the function that draws the line.
        Screen expected = *mended;
        drawLine(expected, line.from, line.to, Yellow);
        redrawLine(*mended, line.from, line.to, Yellow);
        EXPECT_TRUE(*mended == expected) << "to (" << line.to.x << "," << line.to.y << ")";
    }
}

TEST(PlotPoint, RoundsHalvesToEvenAndDropsPointsOffTheSurface)
{
    // Rounding comes before the check against the edges: 639.4 becomes 639 and stays, while 639.6
    // becomes 640 and -0.6 becomes -1, both off the surface.
    const std::vector<std::pair<PointF, Pixels>> cases = {
        {{319.5f, 240.5f}, {{320, 240}}}, {{320.5f, 241.5f}, {{320, 242}}}, {{-0.6f, 3}, {}}, {{639.4f, 479.4f}, {{639, 479}}}, {{639.6f, 0}, {}}};
    for (const auto& [point, pixels] : cases) {
        auto screen = blankScreen();
        plotPoint(*screen, point, Yellow);
        EXPECT_EQ(litPixels(*screen), pixels) << point.x << "," << point.y;
    }
}

TEST(DrawCircle, RadiusZeroIsTheCentre)
{
    auto screen = blankScreen();
    drawCircle(*screen, {100, 100}, 0, Yellow);
    EXPECT_EQ(litPixels(*screen), (Pixels{{100, 100}}));
}

TEST(DrawCircle, SmallCircleMatchesTheMidpointAlgorithm)
{
    auto screen = blankScreen();
    drawCircle(*screen, {10, 10}, 2.5f, Yellow);  // radius rounds to 2
    // The offsets from the centre are (0, 2) and (1, 2) with their mirror images across the axes
    // and diagonals: 4 + 8 pixels.
    const Pixels expected = {{10, 12}, {10, 8}, {12, 10}, {8, 10}, {11, 12}, {9, 12}, {11, 8}, {9, 8},
                             {12, 11}, {8, 11}, {12, 9}, {8, 9}};
    EXPECT_EQ(litPixels(*screen), expected);
}

TEST(DrawCircle, DialCircleReachesItsExtremes)
{
    auto screen = blankScreen();
    drawCircle(*screen, {320, 240}, 200, Yellow);
    const Pixels lit = litPixels(*screen);
    // The starting values lie beyond any column or row of the screen, so the first pixel replaces
    // them all.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (const auto& [x, y] : lit) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        const int squared = (x - 320) * (x - 320) + (y - 240) * (y - 240);
        EXPECT_NEAR(std::sqrt(double(squared)), 200.0, 0.75) << x << "," << y;
    }
    // The centre plus and minus the radius: 320 - 200 = 120 to 520 across, and 240 - 200 = 40 to
    // 440 down.
    EXPECT_EQ(std::tuple(minX, maxX, minY, maxY), std::tuple(120, 520, 40, 440));
}

}  // namespace
}  // namespace dialclock
