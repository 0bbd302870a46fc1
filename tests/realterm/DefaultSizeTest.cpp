// End to end: the real program in each terminal at the window size the terminal picks itself
// (kitty, Konsole, xterm, mlterm, foot in a weston window). Whatever way the picture is shown there,
// the dial must come out round on the screenshot.
#include <chrono>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "DialShape.h"
#include "RealTerminal.h"

namespace dialclock::testing {
namespace {

constexpr double boundSeconds = 60;

class DefaultSizeTest : public ::testing::TestWithParam<const TerminalKind*> {};

TEST_P(DefaultSizeTest, ShowsARoundDial)
{
    const TerminalKind& kind = *GetParam();
    if (const std::string missing = missingPrograms(kind); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    RealTerminal terminal(kind, true, clockCommand(FakedClock{}));
    Box box;
    bool round = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto shot = terminal.desktop().screenshot()) {
            box = yellowBox(*shot);
            if ((round = roundDial(*shot, box))) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::cout << kind.name << ": the dial is " << box.width() << " x " << box.height() << " pixels at (" << box.left
              << ", " << box.top << ")\n";
    if (!round) terminal.desktop().saveScreenshot(kind.name + "-default.png");
    terminal.keepScreenshot(kind.name + "-default");
    EXPECT_TRUE(round) << kind.name << ": the yellow is " << box.width() << " x " << box.height() << " pixels";
}


std::string testName(const ::testing::TestParamInfo<const TerminalKind*>& info) { return info.param->name; }

// xterm draws the half blocks only with the iso10646 "fixed" font of xfonts-base.
INSTANTIATE_TEST_SUITE_P(Terminals, DefaultSizeTest, ::testing::Values(&kitty(), &konsole(), &xtermVt340(), &mlterm(), &foot()),
                         testName);

}  // namespace
}  // namespace dialclock::testing
