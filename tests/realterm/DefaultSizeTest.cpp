// End to end: the real program in each terminal at the window size the terminal picks itself
// (kitty, Konsole, xterm, mlterm, foot in a weston window). Whatever way the picture is shown there,
// the dial must come out round on the screenshot; where the terminal can give its text back, the
// time and the date must be readable in it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>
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

#ifdef DIALCLOCK_TEST_EVERY_SIZE
std::string output(const std::string& command)
{
    std::string text;
    if (FILE* in = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
        pclose(in);
    }
    return text;
}

// kitty gives its text back through remote control.
TEST(DefaultSizeTextTest, KittyShowsTheTimeAndTheDateAsText)
{
    if (const std::string missing = missingPrograms(kitty()); !missing.empty()) GTEST_SKIP() << missing << " not installed";
    RealTerminal terminal(kitty(), true, clockCommand(FakedClock{}));
    const std::string call = "kitty @ --to 'unix:" + (terminal.desktop().home() / "kitty.socket").string() + "' get-text 2>/dev/null";
    const std::regex time("12:[34][0-9]:[0-5][0-9]");
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        text = output(call);
        if (std::regex_search(text, time) && text.find("09.01.2024") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(std::regex_search(text, time)) << text;
    EXPECT_NE(text.find("09.01.2024"), std::string::npos) << text;
}
#endif

std::string testName(const ::testing::TestParamInfo<const TerminalKind*>& info) { return info.param->name; }

// xterm draws the half blocks only with the iso10646 "fixed" font of xfonts-base.
INSTANTIATE_TEST_SUITE_P(Terminals, DefaultSizeTest, ::testing::Values(&kitty(), &konsole(), &xtermVt340(), &mlterm(), &foot()),
                         testName);

}  // namespace
}  // namespace dialclock::testing
