// Replies that come cut into reads, late, or malformed, fed to the terminal display in-process the
// way the clock's wait reads them: none may count as a key or crash, and a key typed afterwards
// still ends the clock.
#include <signal.h>

#include <gtest/gtest.h>

#include "TerminalPlayer.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

struct ArrivalCase {
    const char* name;
    std::vector<std::string> reads;
    // Between reads: a reply cut into reads comes within the display's escape wait (30 ms), with
    // room for a busy machine to hold the test up.
    std::chrono::milliseconds gap;
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> byteByByte(const std::string& text)
{
    std::vector<std::string> bytes;
    for (const char c : text) bytes.emplace_back(1, c);
    return bytes;
}

// Polls and idles as the clock's wait does, for `span`; the keys seen.
std::vector<std::string> keysDuring(TerminalDisplay& display, std::chrono::milliseconds span)
{
    std::vector<std::string> keys;
    const auto end = std::chrono::steady_clock::now() + span;
    do {
        if (std::string key = display.pollKey(); !key.empty()) keys.push_back(key);
        display.idle(5ms);
    } while (std::chrono::steady_clock::now() < end);
    return keys;
}

class RepliesTest : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(RepliesTest, NeverCountAsAKey)
{
    TerminalPlayer player(TerminalKind::plain);
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm", "", false}, {});
    Screen screen;
    ASSERT_TRUE(display.enterGraphicsMode(screen));
    std::vector<std::string> keys;
    for (const std::string& read : GetParam().reads) {
        player.type(read);
        const auto more = keysDuring(display, GetParam().gap);
        keys.insert(keys.end(), more.begin(), more.end());
    }
    ::raise(SIGWINCH);  // the display lays the picture out again with whatever the replies said
    const auto more = keysDuring(display, 100ms);
    keys.insert(keys.end(), more.begin(), more.end());
    EXPECT_EQ(keys, std::vector<std::string>{});

    player.type("q");
    EXPECT_EQ(keysDuring(display, 100ms), std::vector<std::string>{"q"}) << "a key after the replies";
    display.restoreStartMode();
}

const std::string kittyBatch = "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[4;720;960t\x1bP>|kitty(0.26.5)\x1b\\\x1b[?2026;2$y\x1b[?62;c";

INSTANTIATE_TEST_SUITE_P(
    Arrivals, RepliesTest,
    ::testing::Values(
        ArrivalCase{"attributesByteByByte", byteByByte("\x1b[?63;1;2;4;6;9;15;16;22;28c"), 5ms},
        ArrivalCase{"kittyReplyCutBeforeItsLastByte", {"\x1b_Gi=31;OK\x1b", "\\"}, 5ms},
        ArrivalCase{"terminalNameInThreeReads", {"\x1bP>|XTer", "m(379)", "\x1b\\"}, 5ms},
        ArrivalCase{"cellSizeAfterALoneEscape", {"\x1b", "[6;16;8t"}, 5ms},
        ArrivalCase{"wholeBatchLate", {kittyBatch}, 50ms},
        ArrivalCase{"wholeBatchInSevenByteReads", [] {
                        std::vector<std::string> reads;
                        for (std::size_t at = 0; at < kittyBatch.size(); at += 7) reads.push_back(kittyBatch.substr(at, 7));
                        return reads;
                    }(), 5ms},
        ArrivalCase{"emptyAndHugeNumbers", {"\x1b[?;;c\x1b[?99999999999999999999;4c\x1b[6;;t\x1b[?2026;99$y"}, 20ms},
        ArrivalCase{"absurdSizes", {"\x1b[6;999999999;999999999t\x1b[4;99999999;99999999t\x1b[?2;0;99999999;99999999S"}, 20ms},
        ArrivalCase{"emptyStrings", {"\x1b_G\x1b\\\x1bP>|\x1b\\\x1b_\x1b\\"}, 20ms},
        ArrivalCase{"endlessKittyReply", {"\x1b_G" + std::string(5000, 'A') + "\x1b\\"}, 20ms},
        ArrivalCase{"endlessNameInReads", {"\x1bP>|" + std::string(3000, 'x'), std::string(3000, 'y'), "\x1b\\"}, 5ms}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialclock::testing
