#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalInput.h"

namespace dialclock {
namespace {

TEST(TerminalCapabilitiesTest, RepliesSetWhatTheTerminalCanDo)
{
    TerminalInput input;
    input.feed("\x1b_Gi=31;OK\x1b\\\x1b[6;17;9t\x1b[?2026;2$y\x1bP>|kitty(0.26.5)\x1b\\\x1b[?2;0;1000;800S\x1b[?63;1;2;4c");
    TerminalCapabilities capabilities;
    while (input.hasReply()) capabilities.apply(input.takeReply());
    EXPECT_TRUE(capabilities.answered);
    EXPECT_TRUE(capabilities.kittyGraphics);
    EXPECT_TRUE(capabilities.editsKittyFrames());
    EXPECT_TRUE(capabilities.sixel);
    EXPECT_TRUE(capabilities.synchronizedOutput);
    EXPECT_EQ(capabilities.cellWidth, 9);
    EXPECT_EQ(capabilities.cellHeight, 17);
    EXPECT_EQ(capabilities.sixelMaxHeight, 800);

    TerminalCapabilities plain;
    TerminalInput plainInput;
    plainInput.feed("\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?2026;0$y\x1b[?4;22c");  // 4 as class, not attribute
    while (plainInput.hasReply()) plain.apply(plainInput.takeReply());
    EXPECT_FALSE(plain.kittyGraphics);
    EXPECT_FALSE(plain.synchronizedOutput);
    EXPECT_FALSE(plain.sixel);
}

TEST(TerminalCapabilitiesTest, NoKittyQueryWhereItWouldShowAsTextOrATitleAndEveryBatchEndsWithTheAttributes)
{
    struct Case {
        TerminalEnvironment environment;
        bool kittyQuery;
        bool secondaryAttributes = true;  // the console's symbols are known without its name
    };
    const std::vector<Case> cases = {
        {{"xterm", "", false, false}, true},
        {{"xterm-kitty", "", false, false}, true},
        {{"linux", "", false, false}, false, false},   // the console prints an APC as text
        {{"xterm-256color", "", true, false}, false},  // tmux, TMUX set, its TERM overridden
        {{"tmux-256color", "", false, false}, false},
        {{"xterm", "", false, true}, false},           // GNU screen, STY set
        {{"screen.xterm-256color", "", false, false}, false},
    };
    for (const Case& c : cases) {
        const std::string queries = capabilityQueries(c.environment);
        EXPECT_EQ(queries.find("\x1b_G") != std::string::npos, c.kittyQuery) << c.environment.term;
        EXPECT_EQ(queries.find("\x1b[>c") != std::string::npos, c.secondaryAttributes) << c.environment.term;
        EXPECT_TRUE(queries.ends_with("\x1b[c")) << c.environment.term;
    }
}

// 24-bit colour only where it is known to reach the user: never through GNU screen, which passes
// the COLORTERM of the terminal round it, or what may be screen (its TERM without tmux's TMUX);
// through tmux, which turns it into the nearest colour its own terminal has.
TEST(TrueColourTest, OnlyWhereItReachesTheUser)
{
    const struct {
        const char* term;
        const char* colorTerm;
        bool tmux;
        bool screen;
        const char* name;  // XTVERSION
        bool trueColour;
    } cases[] = {
        {"xterm-kitty", "truecolor", false, false, "kitty(0.26.5)", true},
        {"xterm-256color", "24bit", false, false, "", true},
        {"xterm-256color", "", false, false, "XTerm(379)", true},
        {"xterm-256color", "", false, false, "", false},
        {"screen.xterm-256color", "truecolor", false, true, "", false},   // screen in Konsole or VTE
        {"screen", "truecolor", false, true, "", false},                  // Debian's screen in kitty
        {"screen", "truecolor", false, false, "", false},                 // ssh from inside screen
        {"screen.xterm-256color", "", false, true, "XTerm(379)", false},
        {"screen", "truecolor", true, false, "tmux 3.3a", true},          // tmux in kitty
        {"tmux-256color", "truecolor", true, false, "", true},
        {"screen", "", true, false, "tmux 3.3a", false},                  // tmux in xterm
        {"screen", "truecolor", true, true, "", false},                   // one inside the other
    };
    for (const auto& c : cases) {
        TerminalEnvironment environment{c.term, c.colorTerm, c.tmux, c.screen};
        TerminalCapabilities capabilities;
        capabilities.name = c.name;
        EXPECT_EQ(showsTrueColour(environment, capabilities), c.trueColour)
            << c.term << " COLORTERM=" << c.colorTerm << (c.tmux ? " TMUX" : "") << (c.screen ? " STY" : "") << " " << c.name;
    }
}

}  // namespace
}  // namespace dialclock
