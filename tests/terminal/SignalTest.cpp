// The real program on a pseudo-terminal ended, or not, by signals: every signal whose default
// action ends a process gives the terminal back first, at the running clock and at the error
// prompt, and a signal the program was started to ignore stays ignored.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "ClockProcess.h"
#include "TerminatingSignals.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char leaveEnd[] = "\x1b[?25h\x1b[?1049l";

// No desktop: the terminal is the display.
ClockLaunch clockLaunch()
{
    ClockLaunch launch{{DIALCLOCK_BINARY}, DIALCLOCK_DATA_DIR, {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"},
                       {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}};
    launch.coreDumps = false;
    return launch;
}

// The font file is a folder, so opening it is refused; no display: the report and its prompt.
struct PromptFolder {
    PromptFolder()
    {
        char pattern[] = "/tmp/dialclock-signal-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        fs::create_directory(path / "kamenic.fon");
    }
    ~PromptFolder() { fs::remove_all(path); }
    ClockLaunch launch() const
    {
        ClockLaunch launch = clockLaunch();
        launch.directory = path.string();
        launch.set = {{"TERM", "dumb"}, {"LC_ALL", "C.UTF-8"}};
        return launch;
    }
    fs::path path;
};

bool waitForFirstFrames(const TerminalPlayer& player)
{
    if (!player.waitFor("\x1b[?1049h", 10s) || !player.waitFor("\x1b[0;40m\x1b[2J", 10s)) return false;
    player.waitQuiet(100ms);
    return true;
}

bool blockedInRead(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    return file >> call && call == SYS_read;
}

// The prompt's pause is over and the key is awaited.
bool waitForPromptRead(pid_t pid)
{
    for (const auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(2ms))
        if (blockedInRead(pid)) return true;
    return false;
}

termios settingsOf(const TerminalPlayer& player)
{
    termios now{};
    tcgetattr(player.master(), &now);
    return now;
}

void expectSameSettings(const termios& before, const termios& after)
{
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_cc[VMIN], after.c_cc[VMIN]);
}

std::string tail(const std::string& text) { return text.substr(text.size() - std::min<std::size_t>(60, text.size())); }

class TerminatingSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminatingSignalTest, AtTheClockGivesTheTerminalBackAndTakesItsCourse)
{
    TerminalPlayer player(TerminalKind::plain);
    const termios before = settingsOf(player);
    const pid_t pid = startClockOn(player, clockLaunch());
    ASSERT_TRUE(waitForFirstFrames(player)) << "the clock did not start";
    kill(pid, GetParam());
    const int status = waitGone(pid, 5s).status;
    ASSERT_NE(status, -1) << "the process is still there";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "status " << status;
    player.waitQuiet(50ms);
    expectSameSettings(before, settingsOf(player));
    const std::string output = player.output();
    EXPECT_TRUE(output.ends_with(leaveEnd)) << ::testing::PrintToString(tail(output));
}

// Waiting for the key, the console has turned echo and lines off.
TEST_P(TerminatingSignalTest, AtThePromptGivesTheSettingsBackAndTakesItsCourse)
{
    const PromptFolder folder;
    TerminalPlayer player(TerminalKind::plain);
    const termios before = settingsOf(player);
    const pid_t pid = startClockOn(player, folder.launch());
    ASSERT_TRUE(waitForPromptRead(pid)) << "the program does not wait for a key";
    ASSERT_FALSE(settingsOf(player).c_lflag & ECHO);
    kill(pid, GetParam());
    const int status = waitGone(pid, 5s).status;
    ASSERT_NE(status, -1) << "the process is still there";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "status " << status;
    expectSameSettings(before, settingsOf(player));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminatingSignalTest, ::testing::ValuesIn(catchableTerminatingSignals()),
                         [](const auto& info) { return signalName(info.param); });

// As nohup, or a shell starting a background job without job control, leaves them. TSTP too:
// ignored, it must not stop the program.
const std::vector<int> ignoredAtStart = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGTSTP, SIGRTMIN};

enum class Where { clock, prompt };

class IgnoredSignalTest : public ::testing::TestWithParam<Where> {};

// No signal is pending any more, for the process or its thread.
bool noSignalPending(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    int pendingLists = 0;
    while (std::getline(status, line)) {
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
        if (line.find_first_not_of("0\t ", 7) != std::string::npos) return false;
        ++pendingLists;
    }
    return pendingLists == 2;
}

bool waitUntilSignalsTaken(pid_t pid)
{
    for (const auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(2ms))
        if (noSignalPending(pid)) return true;
    return false;
}

// The signals are thrown away, or handled, once none is pending: the terminal must still be set
// as the program set it, and the key must still end it.
TEST_P(IgnoredSignalTest, StaysIgnored)
{
    const PromptFolder folder;
    TerminalPlayer player(TerminalKind::plain);
    const termios before = settingsOf(player);
    ClockLaunch launch = GetParam() == Where::clock ? clockLaunch() : folder.launch();
    launch.ignoredSignals = ignoredAtStart;
    const pid_t pid = startClockOn(player, launch);
    if (GetParam() == Where::clock) {
        ASSERT_TRUE(waitForFirstFrames(player)) << "the clock did not start";
    } else {
        ASSERT_TRUE(waitForPromptRead(pid)) << "the program does not wait for a key";
    }
    const termios programs = settingsOf(player);
    for (const int signal : ignoredAtStart) kill(pid, signal);
    ASSERT_TRUE(waitUntilSignalsTaken(pid)) << "signals still pending";
    if (GetParam() == Where::prompt) {
        ASSERT_TRUE(waitForPromptRead(pid)) << "no longer waiting for the key";
    }
    const termios after = settingsOf(player);
    EXPECT_EQ(programs.c_lflag, after.c_lflag) << "a signal gave the settings back";
    player.type("x");
    const int status = waitGone(pid, 5s).status;
    ASSERT_NE(status, -1) << "the key did not end it: stopped?";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? signalName(WTERMSIG(status)) : "?");
    EXPECT_EQ(WEXITSTATUS(status), GetParam() == Where::clock ? 0 : 1);
    expectSameSettings(before, settingsOf(player));
}

INSTANTIATE_TEST_SUITE_P(Places, IgnoredSignalTest, ::testing::Values(Where::clock, Where::prompt),
                         [](const auto& info) { return info.param == Where::clock ? "clock" : "prompt"; });

}  // namespace
}  // namespace dialclock::testing
