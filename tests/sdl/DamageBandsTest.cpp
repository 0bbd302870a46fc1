/*
 * Feeds runs of changed pixels into a Damage and compares the rectangles made from it, for a given
 * band height, with those expected. Runs are first column, last column and row.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/DamageBands.h"

namespace dialclock {
namespace {

TEST(DamageBands, OneRectangleForEachBandWithAChange)
{
    struct Change {
        int first, last, y;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        int bandRows;
        std::vector<Rect> expected;
    };
    // Both ends of a run count: columns 20 to 310 give a width of 291.
    const Case cases[] = {
        {"nothing", {}, 4, {}},
        {"one pixel", {{639, 639, 479}}, 4, {{639, 479, 1, 1}}},
        // Bands start at the first changed row: rows 10-13 and 14-17.
        {"a slant", {{100, 101, 10}, {102, 103, 11}, {104, 105, 13}, {106, 107, 14}, {108, 108, 17}}, 4,
         {{100, 10, 6, 4}, {106, 14, 3, 4}}},
        // Rows 0-3, 4-7 (clean: nothing) and 8-11, whose rectangle holds only its changed rows.
        {"far apart", {{5, 9, 0}, {300, 310, 9}, {20, 30, 10}}, 4, {{5, 0, 5, 1}, {20, 9, 291, 2}}},
        {"rows one by one", {{1, 2, 3}, {7, 7, 4}}, 1, {{1, 3, 2, 1}, {7, 4, 1, 1}}},
    };
    // Reused across the cases, so rectangles left over from an earlier case would fail the next
    // comparison.
    std::vector<Rect> bands;
    for (const Case& c : cases) {
        Damage damage;
        for (const Change& change : c.changes) damage.addRun(change.first, change.last, change.y);
        damageBands(damage, c.bandRows, bands);
        EXPECT_EQ(bands, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace dialclock
