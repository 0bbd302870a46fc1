#include "platform/posix/PosixConsole.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace dialclock {

namespace {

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
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 20) > 0 && (waiting.revents & POLLIN) && ::read(fd, buffer, sizeof buffer) > 0) {}
}

}  // namespace

void PosixConsole::write(std::string_view text) { writeAll(STDOUT_FILENO, text); }

bool PosixConsole::isInteractive() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

void PosixConsole::pauseAndDiscardKeys()
{
    const timespec pause{0, 250'000'000};
    nanosleep(&pause, nullptr);
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsole::waitForKey()
{
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char key = 0;
    ssize_t got = 0;
    do got = ::read(STDIN_FILENO, &key, 1);
    while (got < 0 && errno == EINTR);
    if (got > 0) drainInput(STDIN_FILENO);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
}

}  // namespace dialclock
