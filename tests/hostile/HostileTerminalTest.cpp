// The real program on a pseudo-terminal that misbehaves: resized a hundred times, stalled, hung up
// in the middle of a frame, or the program killed by a fatal signal. However it goes, the picture
// ends right, memory stays bounded, and the terminal is given back as it was.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <gtest/gtest.h>

#include "ClockProcess.h"
#include "ShownPicture.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/TerminalState.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

constexpr char leaveEnding[] = "\x1b[?25h\x1b[?1049l";

TerminalSize sizeOf(int columns, int rows) { return {columns, rows, TerminalPlayer::cellWidth, TerminalPlayer::cellHeight}; }
const TerminalSize startSize = sizeOf(TerminalPlayer::columns, TerminalPlayer::rows);

std::string tail(const std::string& output) { return ::testing::PrintToString(output.substr(output.size() - std::min<std::size_t>(60, output.size()))); }

::testing::AssertionResult sameSettings(const termios& before, const termios& after)
{
    if (before.c_iflag != after.c_iflag || before.c_oflag != after.c_oflag || before.c_lflag != after.c_lflag ||
        before.c_cflag != after.c_cflag || !std::equal(std::begin(before.c_cc), std::end(before.c_cc), std::begin(after.c_cc)))
        return ::testing::AssertionFailure() << "the terminal settings differ from those before the clock (lflag " << std::hex
                                             << before.c_lflag << " then " << after.c_lflag << ")";
    return ::testing::AssertionSuccess();
}

// No desktop, so the terminal is the display. Core dumps are off: fatal signals are sent on purpose.
const ClockLaunch hostileLaunch{{DIALCLOCK_BINARY}, DIALCLOCK_DATA_DIR, {"TMUX", "COLORTERM", "DISPLAY", "WAYLAND_DISPLAY"},
                                {{"TERM", "xterm-256color"}}, false};

// Waits until what the terminal shows since its last whole repaint is the frame of the time of
// now, at most `limit`; the last comparison when it never is.
::testing::AssertionResult waitUntilShowingNow(const TerminalPlayer& player, PictureMode mode, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        ::testing::AssertionResult shown = showsTimeOfNow(pictureSinceLastRepaint(player.output(), startSize), mode, startSize);
        if (shown || std::chrono::steady_clock::now() > deadline) return shown;
        std::this_thread::sleep_for(150ms);
    }
}

PictureMode modeOf(TerminalKind kind)
{
    return kind == TerminalKind::kitty ? PictureMode::kitty : kind == TerminalKind::sixel ? PictureMode::sixel : PictureMode::cells;
}

// A clock started on a played terminal, past its first pass.
struct RunningClock {
    explicit RunningClock(TerminalKind kind) : player(kind)
    {
        tcgetattr(player.master(), &before);
        pid = startClockOn(player, hostileLaunch);
        started = player.waitFor("\x1b[?1049h", 5s) && player.waitFor("\x1b[0;40m\x1b[2J", 5s) &&
                  waitUntilShowingNow(player, modeOf(kind), 10s);
    }
    ~RunningClock()
    {
        if (!ended) waitGone(pid, 0ms);
    }
    // Also waits for the player to read the last of what the clock wrote before it ended.
    Ending end(std::chrono::milliseconds limit)
    {
        ended = true;
        const Ending ending = waitGone(pid, limit);
        player.waitDrained(limit);
        return ending;
    }

    TerminalPlayer player;
    termios before{};
    pid_t pid = -1;
    bool started = false;
    bool ended = false;
};

struct ResizeCase {
    const char* name;
    TerminalKind kind;
    PictureMode mode;  // at the size it ends on
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class ResizeStormTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeStormTest, AHundredResizesInFiveSecondsEndOnTheRightFrame)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    if (GetParam().mode == PictureMode::sixel) GTEST_SKIP() << "libsixel is needed to decode sixel";
#endif
    RunningClock clock(GetParam().kind);
    ASSERT_TRUE(clock.started);
    // Sizes that fit the picture and sizes too small for it, which fall back to cells and back.
    const TerminalSize sizes[] = {sizeOf(100, 40), sizeOf(60, 20), sizeOf(200, 60), sizeOf(81, 31), sizeOf(40, 12), sizeOf(132, 50), sizeOf(1, 1)};
    const double cpuBefore = cpuSecondsSoFar(clock.pid);
    for (int resize = 0; resize < 99; ++resize) {
        const TerminalSize& size = sizes[resize % std::size(sizes)];
        resizeTerminal(clock.player, clock.pid, size.columns, size.rows);
        std::this_thread::sleep_for(50ms);
    }
    resizeTerminal(clock.player, clock.pid, startSize.columns, startSize.rows);
    EXPECT_TRUE(waitUntilShowingNow(clock.player, GetParam().mode, 10s)) << "the last size shows the time";
    const double cpu = cpuSecondsSoFar(clock.pid) - cpuBefore;
    const std::string output = clock.player.output();
    std::cout << "resize storm: " << output.size() << " bytes written, " << cpu << " s CPU for 100 resizes\n";

    clock.player.type("q");
    const Ending ending = clock.end(5s);
    ASSERT_NE(ending.status, -1) << "the clock did not end on a key";
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0);
    clock.player.waitQuiet(50ms);
    termios after{};
    ASSERT_EQ(tcgetattr(clock.player.master(), &after), 0);
    EXPECT_TRUE(sameSettings(clock.before, after));
    EXPECT_TRUE(clock.player.output().ends_with(leaveEnding)) << tail(clock.player.output());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResizeStormTest,
                         ::testing::Values(ResizeCase{"kitty", TerminalKind::kitty, PictureMode::kitty},
                                           ResizeCase{"sixel", TerminalKind::sixel, PictureMode::sixel},
                                           ResizeCase{"cells", TerminalKind::plain, PictureMode::cells}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stops reading until the program's writes block: whole repaints, forced by resizes, fill the
// pseudo-terminal's buffer. The sizes take the picture at twice its size, so that the repaints,
// compressed as they are, outweigh the rows of spaces that clear the screen before them, and the
// buffer fills inside one.
void stallWithFullBuffer(RunningClock& clock)
{
    clock.player.pauseReading();
    for (int resize = 0; resize < 24; ++resize) {
        resizeTerminal(clock.player, clock.pid, 160 + resize % 2, 62);
        std::this_thread::sleep_for(40ms);
    }
    resizeTerminal(clock.player, clock.pid, startSize.columns, startSize.rows);
    std::this_thread::sleep_for(100ms);
}

// The output was cut inside a picture command, which the cancel character then ended.
bool cutInsideAPicture(const std::string& output)
{
    const std::size_t cancel = output.rfind('\x18');
    if (cancel == std::string::npos) return false;
    const std::size_t command = output.rfind("\x1b_G", cancel);
    return command != std::string::npos && output.find("\x1b\\", command) > cancel;
}

TEST(StalledTerminalTest, ThirtySecondsUnreadKeepMemoryBoundedAndThenShowTheRightTime)
{
    RunningClock clock(TerminalKind::kitty);
    ASSERT_TRUE(clock.started);
    std::this_thread::sleep_for(1s);
    const long before = residentKilobytes(clock.pid);
    const std::size_t writtenBefore = clock.player.output().size();
    stallWithFullBuffer(clock);
    const double cpuBefore = cpuSecondsSoFar(clock.pid);
    long largest = before;
    for (int sample = 0; sample < 60; ++sample) {
        std::this_thread::sleep_for(500ms);
        largest = std::max(largest, residentKilobytes(clock.pid));
    }
    const double cpu = cpuSecondsSoFar(clock.pid) - cpuBefore;
    ASSERT_EQ(waitpid(clock.pid, nullptr, WNOHANG), 0) << "the clock did not live through the stall";
    clock.player.resumeReading();
    const ::testing::AssertionResult showsNow = waitUntilShowingNow(clock.player, PictureMode::kitty, 15s);
    const std::string output = clock.player.output();
    std::cout << "stall: VmRSS " << before << " kB before, at most " << largest << " kB in 30 s unread; " << cpu
              << " s CPU; " << output.size() - writtenBefore << " bytes taken after the stall\n";
    EXPECT_LT(largest - before, 2048) << "memory grew while the terminal read nothing";
    EXPECT_LT(cpu, 1.5) << "the clock spun while its terminal was stalled";
    EXPECT_TRUE(showsNow) << "after the stall";
    clock.player.type("q");
    EXPECT_NE(clock.end(5s).status, -1);
}

TEST(HangUpTest, ClosingTheTerminalInTheMiddleOfAFrameEndsTheClockPromptly)
{
    RunningClock clock(TerminalKind::kitty);
    ASSERT_TRUE(clock.started);
    stallWithFullBuffer(clock);
    clock.player.closeMaster();
    const Ending ending = clock.end(3s);
    ASSERT_NE(ending.status, -1) << "the clock outlived its terminal";
    std::cout << "hang-up: gone after " << ending.after.count() << " ms, " << ending.cpuSeconds << " s CPU in all\n";
    EXPECT_LT(ending.after, 2s);
    EXPECT_LT(ending.cpuSeconds, 1.0) << "the clock spun on a hung-up terminal";
    EXPECT_TRUE((WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) ||
                (WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGHUP))
        << "status " << ending.status;
}

// The player stops reading at once, so the buffer fills a fixed number of bytes into the first
// repaint, past its rows of spaces and inside its picture. A second's update still being read
// when the player stops can move that place; a run that was not cut inside a picture is run again.
TEST(HangUpTest, AHangUpSignalInTheMiddleOfAFrameGivesTheTerminalBack)
{
    bool cutInside = false;
    for (int attempt = 0; attempt < 16 && !cutInside; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        RunningClock clock(TerminalKind::kitty);
        ASSERT_TRUE(clock.started);
        stallWithFullBuffer(clock);
        kill(clock.pid, SIGHUP);
        std::this_thread::sleep_for(300ms);  // the terminal reads again while the clock is leaving
        clock.player.resumeReading();
        const Ending ending = clock.end(5s);
        ASSERT_NE(ending.status, -1);
        EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGHUP) << "status " << ending.status;
        clock.player.waitQuiet(100ms);
        cutInside = cutInsideAPicture(clock.player.output());
        termios after{};
        ASSERT_EQ(tcgetattr(clock.player.master(), &after), 0);
        EXPECT_TRUE(sameSettings(clock.before, after));
        EXPECT_TRUE(clock.player.output().ends_with(leaveEnding)) << tail(clock.player.output());
    }
    EXPECT_TRUE(cutInside) << "the hang-up never came in the middle of a frame";
}

class FatalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignalTest, RestoresTheTerminalAndDiesOfTheSignal)
{
    RunningClock clock(TerminalKind::kitty);
    ASSERT_TRUE(clock.started);
    kill(clock.pid, GetParam());
    const Ending ending = clock.end(5s);
    ASSERT_NE(ending.status, -1) << "the process is still there";
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == GetParam()) << "status " << ending.status;
    clock.player.waitQuiet(50ms);
    termios after{};
    ASSERT_EQ(tcgetattr(clock.player.master(), &after), 0);
    EXPECT_TRUE(sameSettings(clock.before, after));
    const std::string output = clock.player.output();
    EXPECT_TRUE(output.ends_with(leaveEnding)) << tail(output);
    // The two ids the picture takes in turn, and the image under the characters beside it.
    EXPECT_TRUE(output.ends_with(kittyDelete(1) + kittyDelete(2) + kittyDelete(123) + leaveSequence))
        << "the kitty images are deleted first";
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                           SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                                           SIGTRAP, SIGPWR, SIGSTKFLT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A closed pipe or a vanished terminal only loses output: the signal they raise is no reason to end.
TEST(BrokenPipeSignalTest, LeavesTheClockRunningUntilAKey)
{
    RunningClock clock(TerminalKind::plain);
    ASSERT_TRUE(clock.started);
    kill(clock.pid, SIGPIPE);
    const std::size_t written = clock.player.output().size();
    // The next second's pass shows the clock still runs.
    for (int tries = 0; tries < 300 && clock.player.output().size() == written; ++tries) std::this_thread::sleep_for(10ms);
    EXPECT_GT(clock.player.output().size(), written) << "no pass after the signal";
    clock.player.type("q");
    const Ending ending = clock.end(5s);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << "status " << ending.status;
}

bool settingsAre(int terminal, const termios& wanted)
{
    termios now{};
    return tcgetattr(terminal, &now) == 0 && now.c_lflag == wanted.c_lflag && now.c_iflag == wanted.c_iflag;
}

bool waitForSettings(int terminal, const termios& wanted, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!settingsAre(terminal, wanted)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool waitStopped(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

bool waitForOutputAfter(const TerminalPlayer& player, const std::string& text, std::size_t from, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (player.output().find(text, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Stopped from elsewhere (a stop by Ctrl-Z needs a shell's job control, see the tmux tests);
// meanwhile the shell puts the terminal back into its own cooked mode, as bash does. Continued,
// the clock takes its settings again and repaints all: a typed key ends it at once.
TEST(StopContinueTest, TakesTheTerminalAgainAndRepaints)
{
    RunningClock clock(TerminalKind::kitty);
    ASSERT_TRUE(clock.started);
    termios raw{};
    ASSERT_EQ(tcgetattr(clock.player.master(), &raw), 0);
    ASSERT_FALSE(raw.c_lflag & (ECHO | ICANON));
    kill(clock.pid, SIGSTOP);
    ASSERT_TRUE(waitStopped(clock.pid, 5s));
    ASSERT_EQ(tcsetattr(clock.player.master(), TCSANOW, &clock.before), 0);  // the shell's own settings
    const std::size_t before = clock.player.output().size();
    kill(clock.pid, SIGCONT);
    EXPECT_TRUE(waitForSettings(clock.player.master(), raw, 5s)) << "the settings were not taken again";
    EXPECT_TRUE(waitForOutputAfter(clock.player, "\x1b[0;40m\x1b[2J", before, 5s)) << "no full repaint after continuing";
    clock.player.type("q");  // no Enter: the terminal delivers keys one by one again
    const Ending ending = clock.end(5s);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << "status " << ending.status;
    EXPECT_TRUE(settingsAre(clock.player.master(), clock.before));
    EXPECT_TRUE(clock.player.output().ends_with(leaveEnding)) << tail(clock.player.output());
}

}  // namespace
}  // namespace dialclock::testing
