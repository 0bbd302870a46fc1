// The real program ending on a fatal error, on a pseudo-terminal as its controlling terminal, with
// standard input and output the terminal or redirected. Each case checks the bytes written, where
// they stand once the program has ended (after the terminal's leave sequence means on its normal
// screen), the terminal's settings afterwards and the exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "ClockProcess.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The fixed layout, written out by hand: the font file is a folder, so opening it is refused.
constexpr char report[] = "\r\nPath/File access error in module ZOBRIK1  at address 1000:00A7\r\n";
constexpr char noDisplayReport[] = "\r\nIllegal function call in module ZOBRIK1  at address 1000:0019\r\n";
constexpr char prompt[] = "\r\nHit any key to return to system";
constexpr char leaveScreen[] = "\x1b[?1049l";

// What a terminal receives for `text` through the line discipline's default output mapping
// (ONLCR: each line feed goes out as carriage return, line feed).
std::string throughTerminal(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

enum class Display { terminal, none };
enum class Stream { terminal, devNull, file, closedPipe, closed };

struct ReportCase {
    const char* name;
    Display display;
    Stream input;
    Stream output;
    std::string onTerminal;  // written after the last leave sequence, or in all without a display
    std::string inFile;      // for output to a file
    bool prompts;
    std::string answer = "x";  // the key that answers the prompt
    Stream error = Stream::terminal;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// The system call a process is blocked in, by number, or -1 while it runs.
long blockedIn(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    file >> first;
    if (first.empty() || first == "running") return -1;
    try {
        return std::stol(first);
    } catch (...) {
        return -1;
    }
}

bool waitUntilBlockedIn(pid_t pid, std::initializer_list<long> calls, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const long call = blockedIn(pid);
        for (const long wanted : calls)
            if (call == wanted) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Looks without reaping.
bool stillRunning(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool echoIsOff(int terminal)
{
    termios now{};
    return tcgetattr(terminal, &now) == 0 && !(now.c_lflag & ECHO);
}

class FatalReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dialclock-report-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directory(folder / "kamenic.fon");
    }
    void TearDown() override
    {
        for (const int fd : opened) close(fd);
        fs::remove_all(folder);
    }

    int streamFor(Stream stream, int flags)
    {
        int fd = -1;
        switch (stream) {
        case Stream::terminal: return -1;
        case Stream::closed: return closedStream;
        case Stream::devNull: fd = open("/dev/null", flags); break;
        case Stream::file: fd = open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); break;
        case Stream::closedPipe: {
            int ends[2];
            if (pipe(ends) != 0) return -1;
            close(ends[0]);  // nobody reads
            fd = ends[1];
            break;
        }
        }
        opened.push_back(fd);
        return fd;
    }

    fs::path folder;
    std::vector<int> opened;
};

TEST_P(FatalReportTest, ReportsWhereTheUserLooksAndEndsWithStatusOne)
{
    const ReportCase& c = GetParam();
    TerminalPlayer player(TerminalKind::plain);
    termios before{};
    ASSERT_EQ(tcgetattr(player.master(), &before), 0);
    ClockLaunch launch{{DIALCLOCK_BINARY}, folder.string(), {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"},
                       {{"TERM", c.display == Display::terminal ? "xterm-256color" : "dumb"}}};
    launch.standardInput = streamFor(c.input, O_RDONLY);
    launch.standardOutput = streamFor(c.output, O_WRONLY);
    launch.standardError = streamFor(c.error, O_WRONLY);
    const pid_t pid = startClockOn(player, launch);

    if (c.prompts) {
        ASSERT_TRUE(player.waitFor(prompt, 5s)) << "no prompt: " << ::testing::PrintToString(player.output());
        // Typed while the prompt pauses, which the program is seen to do before and after:
        // neither echoed nor taken as the answer.
        ASSERT_TRUE(waitUntilBlockedIn(pid, {SYS_nanosleep, SYS_clock_nanosleep}, 5s)) << "no pause before the key";
        ASSERT_TRUE(echoIsOff(player.master())) << "echo is still on during the pause";
        player.type("abc");
        const long call = blockedIn(pid);
        if (call != SYS_nanosleep && call != SYS_clock_nanosleep) std::cout << "the pause may have ended before the keys came\n";
        ASSERT_TRUE(waitUntilBlockedIn(pid, {SYS_read}, 5s)) << "the program does not wait for a key";
        EXPECT_TRUE(stillRunning(pid)) << "a key typed ahead ended the wait";
        player.type(c.answer);
    }
    const Ending ending = waitGone(pid, 5s);
    ASSERT_NE(ending.status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 1) << "status " << ending.status;

    player.waitQuiet(50ms);
    const std::string output = player.output();
    const std::size_t left = output.rfind(leaveScreen);
    if (c.display == Display::terminal) {
        ASSERT_NE(left, std::string::npos) << "the clock's screen was not left";
        EXPECT_EQ(output.substr(left + sizeof leaveScreen - 1), throughTerminal(c.onTerminal))
            << "what stands on the normal screen";
    } else {
        EXPECT_EQ(left, std::string::npos);
        EXPECT_EQ(output, throughTerminal(c.onTerminal));
    }
    EXPECT_EQ(output.find("abc"), std::string::npos) << "typed-ahead keys were echoed";
    if (c.output == Stream::file) {
        std::ifstream file(folder / "out.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), c.inFile) << "the report, once";
    }
    termios after{};
    ASSERT_EQ(tcgetattr(player.master(), &after), 0);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
}

const std::string prompted = std::string(report) + prompt + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Paths, FatalReportTest,
    ::testing::Values(
        ReportCase{"terminalWithPrompt", Display::terminal, Stream::terminal, Stream::terminal, prompted, "", true},
        // Ctrl-C, Ctrl-\, Ctrl-Z and Ctrl-S are keys like any other: no signal, no stopped output.
        ReportCase{"terminalAnsweredByCtrlC", Display::terminal, Stream::terminal, Stream::terminal, prompted, "", true, "\x03"},
        ReportCase{"terminalAnsweredByCtrlBackslash", Display::terminal, Stream::terminal, Stream::terminal, prompted, "", true, "\x1c"},
        ReportCase{"terminalAnsweredByCtrlZ", Display::terminal, Stream::terminal, Stream::terminal, prompted, "", true, "\x1a"},
        ReportCase{"terminalAnsweredByCtrlS", Display::terminal, Stream::terminal, Stream::terminal, prompted, "", true, "\x13"},
        // A closed standard stream is not redirected: the report and the prompt stay on the
        // terminal, and the prompt waits for its key there.
        ReportCase{"terminalInputClosed", Display::terminal, Stream::closed, Stream::terminal, prompted, "", true},
        ReportCase{"terminalOutputClosed", Display::terminal, Stream::terminal, Stream::closed, prompted, "", true},
        ReportCase{"terminalAllStreamsClosed", Display::terminal, Stream::closed, Stream::closed, prompted, "", true, "x", Stream::closed},
        ReportCase{"noDisplayInputClosed", Display::none, Stream::closed, Stream::terminal,
                   std::string(noDisplayReport) + prompt + "\r\n", "", true},
        ReportCase{"terminalInputRedirected", Display::terminal, Stream::devNull, Stream::terminal, report, "", false},
        ReportCase{"terminalOutputToFile", Display::terminal, Stream::terminal, Stream::file, "", report, false},
        ReportCase{"terminalOutputToClosedPipe", Display::terminal, Stream::terminal, Stream::closedPipe, "", "", false},
        ReportCase{"noDisplayWithPrompt", Display::none, Stream::terminal, Stream::terminal,
                   std::string(noDisplayReport) + prompt + "\r\n", "", true},
        ReportCase{"noDisplayOutputToFile", Display::none, Stream::terminal, Stream::file, "", noDisplayReport, false},
        ReportCase{"noDisplayOutputToClosedPipe", Display::none, Stream::devNull, Stream::closedPipe, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialclock::testing
