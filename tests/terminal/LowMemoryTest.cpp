// The real program started with too little address space (ulimit -v), on a played kitty terminal.
// Below some limit the loader cannot even map the C library; from there up to the limit where the
// clock runs, every start must end with one line on standard error, the terminal given back and
// status 1: never a signal or the C++ runtime's abort.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ClockProcess.h"
#include "platform/terminal/TerminalState.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

constexpr char outOfMemory[] = "dialclock: out of memory\r\n";  // through the terminal's ONLCR

enum class Outcome { loaderFailed, reported, ran, wrong };

struct Start {
    Outcome outcome = Outcome::wrong;
    std::string detail;
};

// Looks without reaping.
bool running(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

Start startWithin(long kilobytes)
{
    TerminalPlayer player(TerminalKind::kitty);
    termios before{};
    tcgetattr(player.master(), &before);
    const ClockLaunch launch{{"/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\"", DIALCLOCK_BINARY},
                             DIALCLOCK_DATA_DIR,
                             {"TMUX", "DISPLAY", "WAYLAND_DISPLAY", "COLORTERM"},
                             {{"TERM", "xterm-kitty"}},
                             false};
    const pid_t pid = startClockOn(player, launch);
    // Until the first frame, or the end.
    bool framed = false;
    for (int waits = 0; waits < 2500 && !framed && running(pid); ++waits) {
        std::this_thread::sleep_for(2ms);
        framed = player.output().find("\x1b[0;40m\x1b[2J") != std::string::npos;
    }
    if (framed) player.type("q");
    const Ending ending = waitGone(pid, 5s);
    player.waitQuiet(20ms);
    const std::string output = player.output();
    Start start;
    start.detail = "at " + std::to_string(kilobytes) + " KiB: status " + std::to_string(ending.status) + ", output " +
                   ::testing::PrintToString(output.substr(output.size() - std::min<std::size_t>(80, output.size())));
    termios after{};
    tcgetattr(player.master(), &after);
    const bool givenBack = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                           (output.find(enterSequence) == std::string::npos || output.find(leaveSequence) != std::string::npos);
    if (!givenBack || ending.status == -1 || !WIFEXITED(ending.status)) return start;
    const int status = WEXITSTATUS(ending.status);
    // The dynamic loader's own complaint (a library it cannot map, no room for thread data).
    if (status == 127 && !output.ends_with(outOfMemory)) start.outcome = Outcome::loaderFailed;
    else if (status == 1 && output.ends_with(outOfMemory) && output.find("dialclock:") == output.size() - sizeof outOfMemory + 1)
        start.outcome = Outcome::reported;
    else if (status == 0 && framed) start.outcome = Outcome::ran;
    return start;
}

TEST(LowMemoryTest, EveryStartShortOfMemoryEndsWithOneLineAndStatusOne)
{
    if (sanitized) GTEST_SKIP() << "AddressSanitizer needs far more address space than any limit here";
    // The lowest limit at which the loader gets the program to run, by halving.
    long low = 1024;       // the loader fails
    long high = 1 << 20;   // the clock runs
    ASSERT_EQ(startWithin(high).outcome, Outcome::ran) << startWithin(high).detail;
    while (high - low > 16) {
        const long middle = (low + high) / 2;
        const Start start = startWithin(middle);
        ASSERT_NE(start.outcome, Outcome::wrong) << start.detail;
        (start.outcome == Outcome::loaderFailed ? low : high) = middle;
    }
    // From there up, 16 KiB at a time, until the clock runs.
    int reports = 0;
    for (long limit = high; limit < high + 8192; limit += 16) {
        const Start start = startWithin(limit);
        ASSERT_TRUE(start.outcome == Outcome::reported || start.outcome == Outcome::ran ||
                    start.outcome == Outcome::loaderFailed)
            << start.detail;
        if (start.outcome == Outcome::ran) break;
        if (start.outcome == Outcome::reported) ++reports;
    }
    std::cout << "started from " << high << " KiB; " << reports << " starts reported running out of memory\n";
    EXPECT_GT(reports, 0) << "no limit fell between the loader and a running clock";
}

}  // namespace
}  // namespace dialclock::testing
