// The sequences that enter and leave the clock's screen.
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal/EscapeSequences.h"

namespace dialclock::testing {
namespace {

// Written out by hand: the alternate screen and the hidden cursor on entering; on leaving, the
// frame's synchronized output ended, the colours reset, the screen cleared and the cursor homed,
// then the cursor shown and the alternate screen left, the reverse of entering.
TEST(EscapeSequencesTest, LeavingUndoesEnteringInTheReverseOrder)
{
    EXPECT_EQ(std::string(enterSequence), "\x1b[?1049h\x1b[?25l");
    EXPECT_EQ(std::string(leaveSequence), "\x1b[?2026l\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l");
    EXPECT_EQ(sizeof enterSequence, std::string(enterSequence).size() + 1);
    EXPECT_EQ(sizeof leaveSequence, std::string(leaveSequence).size() + 1);
}

}  // namespace
}  // namespace dialclock::testing
