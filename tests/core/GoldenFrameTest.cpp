#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "clock/Program.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/FrameCompare.h"
#include "support/ReferenceHands.h"

namespace dialclock {
namespace {

// Whole frames of the real program after its first pass, against pictures kept as text in
// tests/golden. The pictures do not come from the program's hands: DIALCLOCK_UPDATE_GOLDENS=1
// rewrites them from testing::referenceFrame, which takes the dial, the banner and the captions
// from the program (their pixels are pinned by the start-up, caption and text tests) and draws the
// hands with the tests' own long double end points and line rule. That reference reproduces the
// four older goldens, which the program wrote, pixel for pixel, and its end points agree with the
// hand-worked table in ClockReadingTest. The times from 12:34:20 on put a hand on a direction
// whose end lies within 0.002 of a half pixel, where a slip in precision or rounding shows.
struct Golden {
    const char* name;
    int year, month, day;
    std::chrono::nanoseconds timeOfDay;
};

void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.name; }

LocalTime clockTimeOf(const Golden& golden)
{
    MemoryPlatform fake;
    fake.clock.set(golden.year, golden.month, golden.day, golden.timeOfDay);
    return fake.clock.peek();
}

class GoldenFrameTest : public ::testing::TestWithParam<Golden> {};

std::unique_ptr<Screen> firstPassFrame(const Golden& golden)
{
    MemoryPlatform fake;
    fake.clock.set(golden.year, golden.month, golden.day, golden.timeOfDay);
    std::unique_ptr<Screen> frame;
    fake.display.onPresent = [&](const Screen& screen) {
        if (fake.display.presents == 3) {
            frame = std::make_unique<Screen>(screen);
            fake.display.pressKey("q");
        }
    };
    runProgram(fake.platform);
    return frame;
}

TEST_P(GoldenFrameTest, FirstPassMatchesTheGolden)
{
    const Golden& golden = GetParam();
    const auto actual = firstPassFrame(golden);
    ASSERT_TRUE(actual);
    const auto path = testing::sourcePath(std::string("tests/golden/") + golden.name + ".txt");
    if (std::getenv("DIALCLOCK_UPDATE_GOLDENS")) {
        std::ofstream(path) << testing::frameAsText(*testing::referenceFrame(clockTimeOf(golden)));
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << "missing golden " << path;
    std::stringstream text;
    text << file.rdbuf();
    Screen expected;
    ASSERT_TRUE(testing::frameFromText(text.str(), expected)) << "malformed golden " << path;
    EXPECT_TRUE(testing::framesEqual(expected, *actual, golden.name));
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, GoldenFrameTest,
                         ::testing::Values(Golden{"afternoon-2024-01-09-12-34-56.70", 2024, 1, 9, clockTime(12, 34, 56, 70)},
                                           Golden{"three-2024-07-31-03-00-00.00", 2024, 7, 31, clockTime(3, 0, 0, 0)},
                                           Golden{"midnight-2024-12-31-23-59-59.50", 2024, 12, 31, clockTime(23, 59, 59, 50)},
                                           Golden{"morning-2025-03-01-09-30-30.00", 2025, 3, 1, clockTime(9, 30, 30, 0)},
                                           // second hand at 30 degrees
                                           Golden{"twenty-2024-01-09-12-34-20.00", 2024, 1, 9, clockTime(12, 34, 20, 0)},
                                           // hour hand at 97, second hand at 150
                                           Golden{"forty-2024-06-14-06-14-40.00", 2024, 6, 14, clockTime(6, 14, 40, 0)},
                                           // hour hand at -7, second hand at 150
                                           Golden{"early-2024-02-29-02-46-40.00", 2024, 2, 29, clockTime(2, 46, 40, 0)},
                                           // minute hand at -30 (ten past)
                                           Golden{"tenpast-2024-10-10-10-10-00.00", 2024, 10, 10, clockTime(10, 10, 0, 0)},
                                           // minute hand at 210 (ten to)
                                           Golden{"tento-2024-11-30-11-50-00.00", 2024, 11, 30, clockTime(11, 50, 0, 0)}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('-'));
                         });

}  // namespace
}  // namespace dialclock
