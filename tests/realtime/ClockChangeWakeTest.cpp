// The terminal's idle wait and the watch on the system clock: a clock that is set wakes the wait
// at once, and the watch is armed again for the next change. An eventfd stands in for the kernel's
// cancelled timer, so the machine's clock is never touched.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "TerminalPlayer.h"
#include "platform/terminal/TerminalDisplay.h"
#include "screen/Screen.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

bool readable(int fd)
{
    pollfd poll{fd, POLLIN, 0};
    return ::poll(&poll, 1, 0) > 0 && (poll.revents & POLLIN);
}

// A clock that the test sets by writing to an eventfd.
class TestClockChange final : public ClockChangeWatch {
public:
    TestClockChange() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TestClockChange() override { ::close(fd_); }
    TestClockChange(const TestClockChange&) = delete;
    TestClockChange& operator=(const TestClockChange&) = delete;

    int fd() const override { return fd_; }
    void rearm() override
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(fd_, &count, sizeof count);
        ++rearms;
    }
    void setClock()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd_, &one, sizeof one);
    }

    int rearms = 0;

private:
    int fd_;
};

struct IdleOnTerminal {
    IdleOnTerminal() : display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, options(watch))
    {
        if (!display.enterGraphicsMode(screen)) throw std::runtime_error("the terminal display did not start");
    }

    static TerminalDisplay::Options options(std::shared_ptr<TestClockChange> watch)
    {
        TerminalDisplay::Options options;
        options.clockChange = std::move(watch);
        return options;
    }

    // How long one idle with a long limit took.
    SteadyClock::duration idleFor(std::chrono::nanoseconds limit)
    {
        const auto start = SteadyClock::now();
        display.idle(limit);
        return SteadyClock::now() - start;
    }

    TerminalPlayer player{TerminalKind::plain};
    std::shared_ptr<TestClockChange> watch = std::make_shared<TestClockChange>();
    Screen screen;
    TerminalDisplay display;
};

TEST(ClockChangeWakeTest, SettingTheClockEndsTheWaitAtOnceAndTheWatchIsArmedAgain)
{
    IdleOnTerminal terminal;
    terminal.display.present();
    for (int turn = 0; turn < 5; ++turn) terminal.display.idle(20ms);
    ASSERT_EQ(terminal.watch->rearms, 0) << "no wake-up before the clock is set";

    for (int change = 1; change <= 3; ++change) {
        terminal.watch->setClock();
        // The limit is far beyond the test's own timeout: only the wake-up can end this wait.
        const auto waited = terminal.idleFor(600s);
        EXPECT_LT(waited, 30s) << "change " << change;
        EXPECT_EQ(terminal.watch->rearms, change) << "change " << change;
        EXPECT_FALSE(readable(terminal.watch->fd())) << "the wake-up was not taken, so every later wait would end at once";
    }
}

TEST(ClockChangeWakeTest, WithoutAChangeTheWaitRunsToItsLimitAndLeavesTheWatchAlone)
{
    IdleOnTerminal terminal;
    terminal.display.present();
    for (int turn = 0; turn < 5; ++turn) terminal.display.idle(20ms);
    terminal.player.waitQuiet(50ms);
    const auto waited = terminal.idleFor(200ms);
    EXPECT_GE(waited, 200ms);
    EXPECT_EQ(terminal.watch->rearms, 0);
}

// Someone else's news, watched by the wait: a pipe the test writes to. Keeps what each wait said.
class PipeWatch final : public IdleWatch {
public:
    PipeWatch()
    {
        if (::pipe(ends_) != 0) throw std::runtime_error("no pipe");
    }
    ~PipeWatch() override
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    int descriptor() const override { return ends_[0]; }
    void afterWait(bool quiet) override { said.push_back(quiet); }
    void tell() { [[maybe_unused]] const ssize_t ignored = ::write(ends_[1], "!", 1); }
    void take()
    {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(ends_[0], &byte, 1);
    }

    std::vector<bool> said;

private:
    int ends_[2] = {-1, -1};
};

TEST(IdleWatchTest, NewsEndsTheWaitAtOnceAndOnlyAWaitThatSawNoneCallsItQuiet)
{
    IdleOnTerminal terminal;
    PipeWatch watch;
    terminal.display.watchWhileIdle(watch);
    terminal.display.present();
    for (int turn = 0; turn < 5; ++turn) terminal.display.idle(20ms);
    ASSERT_FALSE(watch.said.empty());
    EXPECT_TRUE(watch.said.back()) << "a wait that ran out with no news";

    watch.tell();
    watch.said.clear();
    const auto waited = terminal.idleFor(600s);
    EXPECT_LT(waited, 30s) << "only the news can end this wait";
    ASSERT_FALSE(watch.said.empty());
    EXPECT_FALSE(watch.said.back()) << "the owner must look at its news";
    for (std::size_t i = 0; i < watch.said.size(); ++i) EXPECT_FALSE(watch.said[i]) << "a wait " << i << " called news quiet";

    watch.take();
    terminal.display.idle(20ms);
    EXPECT_TRUE(watch.said.back()) << "quiet again once the news is taken";
}

TEST(ClockChangeWakeTest, TheSystemClockWatchIsQuietUntilTheClockIsSet)
{
    const auto watch = watchSystemClock();
    ASSERT_GE(watch->fd(), 0);
    EXPECT_FALSE(readable(watch->fd()));
    watch->rearm();  // with nothing to take it must not block, and must stay armed
    EXPECT_FALSE(readable(watch->fd()));
}

}  // namespace
}  // namespace dialclock::testing
