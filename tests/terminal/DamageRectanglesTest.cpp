/*
 * Checks two ways of turning a Damage into rectangles. damageRectangles is shown keeping distant
 * pixels apart and joining a connected run, while cheapestDamageRectangles weighs the pixels
 * covered against a price for each rectangle. Fixed cases pin the exact rectangles and their
 * order. Random pixels then go both to cheapestDamageRectangles and to an exhaustive search
 * written in the test, and the two total costs must agree.
 */
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/DamageRectangles.h"
#include "screen/Damage.h"

namespace dialclock {
namespace {

TEST(DamageRectanglesTest, FarApartChangesStaySeparateAndNeighboursMerge)
{
    Damage damage;
    damage.add(10, 10);
    damage.add(600, 400);
    EXPECT_EQ(damageRectangles(damage, 16), (std::vector<Rect>{{10, 10, 1, 1}, {600, 400, 1, 1}}));
    Damage line;
    // y / 10 runs from 10 to 19, so the steep line takes columns 310 to 319 and its bounding box
    // is 10 x 100.
    for (int y = 100; y < 200; ++y) line.add(300 + y / 10, y);
    const std::vector<Rect> rects = damageRectangles(line, 16);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front(), (Rect{310, 100, 10, 100}));
    Damage all;
    all.addAll();
    EXPECT_EQ(damageRectangles(all, 16), (std::vector<Rect>{{0, 0, 640, 480}}));
}

// A 45° line of 32 pixels from (300, 100) in bands of 4 rows: 8 bands of 4 x 4. Grouping k
// neighbouring bands covers (4k)² pixels, so at 50 a rectangle pairs cost 57 a band, single bands
// 66 and threes 64.7: the cheapest cover is four 8 x 8 squares, where a bounding box takes 32 x 32.
TEST(DamageRectanglesTest, CheapestCoverGroupsBandsByWhatARectangleCosts)
{
    Damage line;
    for (int y = 100; y < 132; ++y) line.add(300 + y - 100, y);
    Damage apart;
    // Two single pixels cost 2 * (1 + 4096) = 8194 at a price of 4096, far below their 591 x 391
    // bounding box, so they stay apart.
    apart.add(10, 10);
    apart.add(600, 400);
    Damage all;
    all.addAll();
    std::vector<Rect> bands;
    // 100 is a multiple of 4, so bands counted from row 0 line up with the start of the line.
    for (int band = 0; band < 8; ++band) bands.push_back({300 + 4 * band, 100 + 4 * band, 4, 4});
    const struct {
        const char* name;
        // A reference may bind to the temporary Damage{} below: initialised in braces, it lives as
        // long as the array.
        const Damage& damage;
        int rectangleCost;
        std::vector<Rect> expected;
    } cases[] = {
        {"pairs of bands", line, 50, {{300, 100, 8, 8}, {308, 108, 8, 8}, {316, 116, 8, 8}, {324, 124, 8, 8}}},
        {"free rectangles: every band apart", line, 0, bands},
        {"dear rectangles: one bounding box", line, 100'000, {{300, 100, 32, 32}}},
        {"far apart", apart, 4096, {{10, 10, 1, 1}, {600, 400, 1, 1}}},
        {"everything", all, 4096, {{0, 0, 640, 480}}},
        {"nothing", Damage{}, 4096, {}},
    };
    // Starts with a stale rectangle and is reused by each case, so a call that appended instead of
    // replacing would fail, even where nothing is expected.
    std::vector<Rect> rectangles{{1, 2, 3, 4}};
    for (const auto& c : cases) {
        cheapestDamageRectangles(c.damage, 4, c.rectangleCost, rectangles);
        EXPECT_EQ(rectangles, c.expected) << c.name;
    }
}

// Against every way of grouping the bands (of random pixels in up to 12 bands of 4 rows, at
// rectangle costs from free to dear): the cover holds every pixel and costs the least of them.
TEST(DamageRectanglesTest, CheapestCoverCostsNoMoreThanAnyGroupingOfItsBands)
{
    std::uint32_t state = 2024;
    const auto next = [&state](int below) {
        // Unsigned overflow wraps, and the fixed seed repeats the same rounds on each run. The
        // shift leaves at most 65535, so the cast stays non-negative.
        state = state * 1103515245u + 12345u;
        return static_cast<int>(state >> 16) % below;
    };
    const auto area = [](const Rect& rect) { return std::int64_t{rect.width} * rect.height; };
    for (int round = 0; round < 200; ++round) {
        Damage damage;
        std::vector<std::pair<int, int>> pixels;
        std::vector<Rect> bands(12);
        // At least one pixel, so bands is never empty below, where its front is read and 1 is
        // taken from its size.
        for (int i = 0, count = 1 + next(20); i < count; ++i) {
            const int x = next(640), y = next(48);
            damage.add(x, y);
            pixels.emplace_back(x, y);
            Rect& band = bands[static_cast<std::size_t>(y / 4)];
            band = band.empty() ? Rect{x, y, 1, 1} : band.united(Rect{x, y, 1, 1});
        }
        // Blank bands drop out and the rest keep their order from top to bottom, so a group may
        // span a gap.
        std::erase_if(bands, [](const Rect& band) { return band.empty(); });
        const int rectangleCost = std::vector<int>{0, 50, 4096, 100'000}[static_cast<std::size_t>(round % 4)];
        std::int64_t least = INT64_MAX;
        // Bit band - 1 set starts a new rectangle at that band: with three bands, splits = 2
        // groups the first two and leaves the third alone. Twelve bands give 2048 groupings.
        for (unsigned splits = 0; splits < 1u << (bands.size() - 1); ++splits) {
            std::int64_t cost = 0;
            Rect covering = bands.front();
            for (std::size_t band = 1; band <= bands.size(); ++band) {
                // The step past the last band closes the final rectangle, and the test for it
                // comes first.
                if (band == bands.size() || (splits >> (band - 1) & 1)) {
                    cost += area(covering) + rectangleCost;
                    if (band < bands.size()) covering = bands[band];
                } else {
                    covering = covering.united(bands[band]);
                }
            }
            least = std::min(least, cost);
        }
        std::vector<Rect> rectangles;
        cheapestDamageRectangles(damage, 4, rectangleCost, rectangles);
        std::int64_t cost = 0;
        for (const Rect& rect : rectangles) cost += area(rect) + rectangleCost;
        // Compares costs, not rectangles, as different groupings can tie for the least.
        EXPECT_EQ(cost, least) << "round " << round;
        // The cost alone would not reveal a pixel left uncovered.
        for (const auto& pixel : pixels) {
            const int x = pixel.first, y = pixel.second;
            EXPECT_TRUE(std::any_of(rectangles.begin(), rectangles.end(), [&](const Rect& r) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }))
                << "round " << round << ": " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace dialclock
