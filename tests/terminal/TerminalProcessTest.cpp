// The real program on a pseudo-terminal, as its controlling terminal: however it ends, the
// terminal is given back as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "ClockProcess.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

// A key must lead to exit status 0 and the two signals to death by signal; after terminalCloses
// the process only has to be gone.
enum class Ending { key, terminate, hangUp, terminalCloses };

struct EndingCase {
    const char* name;
    Ending ending;
    TerminalKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

// No desktop: the terminal is the display.
const ClockLaunch clockLaunch{{DIALCLOCK_BINARY}, DIALCLOCK_DATA_DIR, {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"}, {{"TERM", "xterm-256color"}}};

// The clock has cleared its screen and sent its first frames, and waits for the next second.
bool waitForFirstFrames(const TerminalPlayer& player)
{
    // Waits for the alternate screen and then for the clear, each with its own 10 s. The 100 ms of
    // quiet fits in the pause between two frames a second apart.
    if (!player.waitFor("\x1b[?1049h", 10s) || !player.waitFor("\x1b[0;40m\x1b[2J", 10s)) return false;
    player.waitQuiet(100ms);
    return true;
}

class TerminalProcessTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TerminalProcessTest, GivesTheTerminalBack)
{
    TerminalPlayer player(GetParam().kind);
    termios before{};
    // On Linux the master reports the settings of the slave side, so they can be read here before
    // the clock starts and again after it is gone.
    ASSERT_EQ(tcgetattr(player.master(), &before), 0);
    const pid_t pid = startClockOn(player, clockLaunch);
    ASSERT_TRUE(waitForFirstFrames(player)) << "the clock did not start";

    switch (GetParam().ending) {
    case Ending::key: player.type("x"); break;
    case Ending::terminate: kill(pid, SIGTERM); break;
    case Ending::hangUp: kill(pid, SIGHUP); break;
    case Ending::terminalCloses: player.closeMaster(); break;
    }
    const int status = waitGone(pid, 5s).status;
    ASSERT_NE(status, -1) << "the process is still there";
    if (GetParam().ending == Ending::terminalCloses) return;  // nothing left to look at

    // The process can be gone before the reader thread has taken its last bytes, so the output is
    // left to settle first.
    player.waitQuiet(50ms);
    termios after{};
    ASSERT_EQ(tcgetattr(player.master(), &after), 0);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
    const std::string output = player.output();
    // Showing the cursor and leaving the alternate screen must be the very last output, in that
    // order. The min keeps the start of the printed tail from going below zero when the output is
    // shorter than 60 bytes.
    EXPECT_TRUE(output.ends_with("\x1b[?25h\x1b[?1049l")) << ::testing::PrintToString(output.substr(output.size() - std::min<std::size_t>(60, output.size())));
    if (GetParam().ending == Ending::key) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        // A clock that caught the signal and then exited normally would fail here.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the signal takes its course once the terminal is restored";
    }
}

// The last argument makes each case's name part of its test name, so names must be unique and hold
// only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Endings, TerminalProcessTest,
                         ::testing::Values(EndingCase{"keyOnKitty", Ending::key, TerminalKind::kitty},
                                           EndingCase{"keyOnSixel", Ending::key, TerminalKind::sixel},
                                           EndingCase{"keyOnPlain", Ending::key, TerminalKind::plain},
                                           EndingCase{"terminate", Ending::terminate, TerminalKind::kitty},
                                           EndingCase{"hangUp", Ending::hangUp, TerminalKind::plain},
                                           EndingCase{"terminalCloses", Ending::terminalCloses, TerminalKind::sixel}),
                         [](const auto& info) { return std::string(info.param.name); });

// The terminal still holds what the clock did not take, as the next program would read it.
std::string leftInTerminal(const TerminalPlayer& player)
{
    const int next = open(ptsname(player.master()), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (next < 0) return "(cannot open the terminal)";
    char buffer[64] = {};
    const ssize_t got = read(next, buffer, sizeof buffer);
    close(next);
    return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST(TerminalProcessTest, KeysTypedAfterTheEndingOneAreLeftForTheShell)
{
    TerminalPlayer player(TerminalKind::plain);
    const pid_t pid = startClockOn(player, clockLaunch);
    ASSERT_TRUE(waitForFirstFrames(player));
    player.type("xyz");
    ASSERT_NE(waitGone(pid, 5s).status, -1);
    EXPECT_EQ(leftInTerminal(player), "yz");
}

struct TypedAheadCase {
    const char* name;
    std::string typed;
    std::string left;
};

void PrintTo(const TypedAheadCase& c, std::ostream* out) { *out << c.name; }

class TypedAheadTest : public ::testing::TestWithParam<TypedAheadCase> {};

// Typed before the program starts, on a terminal that answers every query: the first key ends the
// clock and nothing after it is read, neither keys nor answers.
TEST_P(TypedAheadTest, TheFirstKeyEndsTheClockAndTheRestAreLeftForTheShell)
{
    TerminalPlayer player(TerminalKind::kitty);
    const termios before = [&] {
        termios settings{};
        tcgetattr(player.master(), &settings);
        return settings;
    }();
    player.type(GetParam().typed);
    const pid_t pid = startClockOn(player, clockLaunch);
    const int status = waitGone(pid, 5s).status;
    ASSERT_NE(status, -1) << "the typed key did not end the clock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(leftInTerminal(player), GetParam().left);
    termios after{};
    ASSERT_EQ(tcgetattr(player.master(), &after), 0);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_TRUE(player.output().ends_with("\x1b[?25h\x1b[?1049l"));
}

// An answer that some earlier program asked for and left unread is not a key: the clock asks the
// terminal as usual and shows its picture, here kitty's.
TEST(TerminalProcessTest, AnAnswerLeftUnreadIsNoKeyTypedAhead)
{
    TerminalPlayer player(TerminalKind::kitty);
    player.type("\x1b[?62;22c");
    const pid_t pid = startClockOn(player, clockLaunch);
    ASSERT_TRUE(waitForFirstFrames(player)) << "the clock did not start, or ended";
    EXPECT_NE(player.output().find("\x1b_Ga=T"), std::string::npos) << "no kitty picture";
    player.type("x");
    const int status = waitGone(pid, 5s).status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedAheadTest,
                         ::testing::Values(TypedAheadCase{"letters", "abc", "bc"}, TypedAheadCase{"oneKey", "a", ""},
                                           TypedAheadCase{"arrowFirst", "\x1b[Abc", "bc"},
                                           TypedAheadCase{"twoCharacterLetters", "\xc3\xa9\xc3\xa9", "\xc3\xa9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Far larger than any screen (the picture itself is bounded by the largest useful one): a key
// typed while the first picture is being written ends the clock as on any terminal, and the
// terminal is given back.
TEST(TerminalProcessTest, AKeyEndsTheClockAtOnceOnAHugeTerminal)
{
    struct Case {
        TerminalKind kind;
        PlayedSize size;
    };
    for (const Case& c : {Case{TerminalKind::plain, {65535, 65535, 0, 0}}, Case{TerminalKind::kitty, {10000, 10000, 8, 16}},
                          Case{TerminalKind::sixelWindowLimit, {10000, 10000, 8, 16}}}) {
        const std::string name = std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows) + " kind " + std::to_string(int(c.kind));
        TerminalPlayer player(c.kind, c.size);
        player.countOnly();
        const pid_t pid = startClockOn(player, clockLaunch);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (player.bytesWritten() < 65536 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        EXPECT_GE(player.bytesWritten(), 65536u) << name << ": no picture began";
        player.type("x");
        const auto ending = waitGone(pid, 5s);
        ASSERT_NE(ending.status, -1) << name << ": still there 5 s after the key";
        EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << name;
        player.waitQuiet(50ms);
        const std::string tail = player.output();
        EXPECT_TRUE(tail.ends_with("\x1b[?25h\x1b[?1049l")) << name << ": " << ::testing::PrintToString(tail.substr(tail.size() - std::min<std::size_t>(60, tail.size())));
    }
}

}  // namespace
}  // namespace dialclock::testing
