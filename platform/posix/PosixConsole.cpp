#include "platform/posix/PosixConsole.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/posix/SignalGuard.h"

namespace dialclock {

namespace {

// What the signal handlers need while the console waits for its key, fixed before they are
// installed: the settings to give back, the quiet ones to take again after a stop, and the prompt
// to show again then.
struct QuietWait {
    volatile sig_atomic_t active = 0;
    termios saved{};
    termios quiet{};
    char prompt[128] = {};
    std::size_t promptLength = 0;
};

QuietWait waiting;

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere left to report to
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Reads whatever else the key sent (the rest of an escape sequence) without waiting for more.
void drainInput(int fd)
{
    char buffer[64];
    pollfd waitingInput{fd, POLLIN, 0};
    while (::poll(&waitingInput, 1, 20) > 0 && (waitingInput.revents & POLLIN) && ::read(fd, buffer, sizeof buffer) > 0) {}
}

void endQuiet()
{
    if (!waiting.active) return;
    waiting.active = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting.saved);
}

void stopQuiet()
{
    if (waiting.active) tcsetattr(STDIN_FILENO, TCSANOW, &waiting.saved);
}

// However the program was stopped, the shell has set the terminal its own way meanwhile and
// written over the prompt: take the quiet settings again and ask once more.
void resumeQuiet()
{
    if (!waiting.active) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting.quiet);
    writeAll(STDOUT_FILENO, std::string_view(waiting.prompt, waiting.promptLength));
}

constexpr SignalHooks quietHooks{endQuiet, stopQuiet, resumeQuiet};

// Saves the settings, guards them against signals, then turns echo, lines and the signal keys
// off. False, with nothing changed, when standard input has no settings.
bool enterQuiet()
{
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios quiet = saved;
    // Ctrl-C, Ctrl-\, Ctrl-Z and Ctrl-S answer the prompt like any other key: none of them sends
    // a signal or stops the output.
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    quiet.c_iflag &= static_cast<tcflag_t>(~IXON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    waiting.saved = saved;
    waiting.quiet = quiet;
    guardSignals(quietHooks);
    waiting.active = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    return true;
}

void leaveQuiet()
{
    waiting.active = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &waiting.saved);
    releaseSignals(quietHooks);
}

}  // namespace

void PosixConsole::write(std::string_view text)
{
    if (!waiting.active) {
        // The last text before the wait is the prompt.
        waiting.promptLength = std::min(text.size(), sizeof waiting.prompt);
        std::memcpy(waiting.prompt, text.data(), waiting.promptLength);
    }
    writeAll(STDOUT_FILENO, text);
}

bool PosixConsole::isInteractive() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

// Keys typed from the pause on are neither echoed nor taken line by line.
void PosixConsole::pauseAndDiscardKeys()
{
    quiet_ = quiet_ || enterQuiet();
    const timespec pause{0, 250'000'000};
    nanosleep(&pause, nullptr);
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsole::waitForKey()
{
    quiet_ = quiet_ || enterQuiet();
    if (!quiet_) return;
    char key = 0;
    ssize_t got = 0;
    do got = ::read(STDIN_FILENO, &key, 1);
    while (got < 0 && errno == EINTR);
    if (got > 0) drainInput(STDIN_FILENO);
    leaveQuiet();
    quiet_ = false;
}

}  // namespace dialclock
