// End to end: the real program in kitty, Konsole and xterm on a screen of 600 x 440, too small for
// the whole picture, so that it is reduced and the captions are characters over it. After thirty
// seconds of partial updates (kitty's edits in place, Konsole's patches of whole cells, xterm's
// sixel patches, and only the characters that changed) the screen must be, pixel for pixel, what a fresh start of the
// program frozen at the second it shows gives: the terminal's own drawing of that second.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double boundSeconds = 60;  // real time for a terminal to come up on a busy machine
constexpr int startSecond = 56;      // 12:34:56, the faked clock's start
constexpr Desktop::Size smallScreen{600, 440};

long differingPixels(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height;
    long differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        differing += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return differing;
}

std::string timeOfSecond(int second)
{
    const int minutes = 34 + second / 60, seconds = second % 60;
    std::string time = "2024-01-09 12:";
    time += std::to_string(minutes);
    time += seconds < 10 ? ":0" : ":";
    time += std::to_string(seconds);
    return time;
}

class ReducedUpdatesTest : public ::testing::TestWithParam<const TerminalKind*> {};

TEST_P(ReducedUpdatesTest, AfterThirtySecondsTheScreenIsWhatAFreshStartAtThatSecondShows)
{
    TerminalKind kind = *GetParam();
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    // A window as large as the screen: kitty's of whole cells of 9 x 18 pixels.
    kind.screen = smallScreen;
    kind.sized = kind.unsized;
    // xterm's window is its default 80 x 24 cells of 6 x 13 pixels, and its geometry counts cells.
    const std::vector<std::string> window =
        kind.name == "kitty"   ? std::vector<std::string>{"-o", "initial_window_width=594", "-o", "initial_window_height=432"}
        : kind.name == "xterm" ? std::vector<std::string>{"-geometry", "80x24+0+0"}
                               : std::vector<std::string>{"-geometry", "600x440+0+0"};
    kind.sized.insert(kind.sized.end(), window.begin(), window.end());
    Screenshot updated;
    int shownAbout = 0;  // the faked second the updated screen shows, to within a few
    {
        RealTerminal terminal(kind, false, clockCommand(FakedClock{timeOfSecond(startSecond), 1}));
        const auto started = SteadyClock::now();
        ASSERT_TRUE(settledShot(terminal, boundSeconds).shot) << "no settled picture at start\n" << terminal.log();
        std::this_thread::sleep_until(started + std::chrono::seconds(33));
        const auto shot = settledShot(terminal, boundSeconds).shot;
        ASSERT_TRUE(shot) << "no settled picture after thirty seconds\n" << terminal.log();
        shownAbout = startSecond + static_cast<int>(std::chrono::duration<double>(SteadyClock::now() - started).count());
        updated = *shot;
    }
    // Nearest seconds first: the program's start up took some of the time measured.
    std::string tried;
    for (const int offset : {-1, 0, -2, 1, -3, -4, 2}) {
        const int second = shownAbout + offset;
        RealTerminal fresh(kind, false, clockCommand(FakedClock{timeOfSecond(second), 0}));
        const auto shot = settledShot(fresh, boundSeconds).shot;
        ASSERT_TRUE(shot) << "no settled picture frozen at " << timeOfSecond(second) << "\n" << fresh.log();
        // Konsole shows its window's size over the picture for a moment after it comes up.
        long differing = differingPixels(updated, *shot);
        for (const auto until = SteadyClock::now() + std::chrono::seconds(4); differing > 0 && SteadyClock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (const auto later = fresh.desktop().screenshot()) differing = std::min(differing, differingPixels(updated, *later));
        }
        if (differing == 0) return;
        tried += ' ';
        tried += timeOfSecond(second);
        tried += ": ";
        tried += std::to_string(differing);
    }
    ADD_FAILURE() << "no fresh start shows what the updates left; differing pixels at" << tried;
}

std::string testName(const ::testing::TestParamInfo<const TerminalKind*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(Terminals, ReducedUpdatesTest, ::testing::Values(&kitty(), &konsole(), &xtermVt340()), testName);

}  // namespace
}  // namespace dialclock::testing
