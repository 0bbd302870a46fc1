// End to end: the real program in Debian's own terminals under Xvfb, on a wall clock faked to run
// ten times as fast, each window big enough for the whole picture. Screenshots must show the
// expected frame pixel for pixel, first at start and again after thirty seconds of updates.
#include <gtest/gtest.h>

#include "FrameWatch.h"
#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

constexpr int starts = 5;
constexpr double boundSeconds = 60;  // real time for a terminal to come up on a busy machine

class RealTerminalFrameTest : public ::testing::TestWithParam<const TerminalKind*> {};

TEST_P(RealTerminalFrameTest, ShowsTheFrameExactlyAtStartAndAfterThirtySeconds)
{
    const TerminalKind& kind = *GetParam();
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        RealTerminal terminal(kind, false, clockCommand(FakedClock{}));
        FrameWatch watch(terminal, kind);
        const Sighting first = watch.waitForSecond(0, 600, boundSeconds);
        if (!first.second) terminal.desktop().saveScreenshot(kind.name + "-first.png");
        ASSERT_TRUE(first.second) << watch.describe(first) << "\n" << terminal.log();
        if (start == 1) terminal.keepScreenshot(kind.name);
        const Sighting later = watch.waitForSecond(*first.second + 30, *first.second + 600, boundSeconds);
        if (!later.second) terminal.desktop().saveScreenshot(kind.name + "-later.png");
        ASSERT_TRUE(later.second) << watch.describe(later) << "\n" << terminal.log();
    }
}

// At the clock's own pace every second is a patch, none is skipped for a whole picture: an
// enlarged pixel that a cell edge cuts (13-pixel cells at 2x) would stay stale from then on.
TEST(RealTerminalFrameTest, XtermAtTwiceOnThirteenPixelCellsLeavesNoPixelStale)
{
    const TerminalKind& kind = xtermDoubled();
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    RealTerminal terminal(kind, false, clockCommand(FakedClock{"2024-01-09 12:34:50", 1}));
    FrameWatch watch(terminal, kind);
    const Sighting first = watch.waitForSecond(0, 600, boundSeconds);
    ASSERT_TRUE(first.second) << watch.describe(first) << "\n" << terminal.log();
    const Sighting later = watch.waitForSecond(*first.second + 12, *first.second + 600, boundSeconds);
    if (!later.second) terminal.desktop().saveScreenshot(kind.name + "-stale.png");
    ASSERT_TRUE(later.second) << watch.describe(later) << "\n" << terminal.log();
}

std::string testName(const ::testing::TestParamInfo<const TerminalKind*>& info)
{
    std::string name = info.param->name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalFrameTest,
                         ::testing::Values(&kitty(), &kittyDoubled(), &kittyTripled(), &konsole(), &konsoleEnlarged(2),
                                           &konsoleEnlarged(3), &xtermVt340(), &mlterm(), &foot()),
                         testName);

}  // namespace
}  // namespace dialclock::testing
