#include "platform/terminal/TerminalState.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/SignalGuard.h"

namespace dialclock {

namespace {

// What the signal handlers need, fixed before they are installed: only these are touched there.
struct HeldTerminal {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    termios saved{};
    termios raw{};
    char leave[512] = {};
    std::size_t leaveLength = 0;
    int pipeRead = -1;
    int pipeWrite = -1;
};

HeldTerminal held;

// Waits a little for a slow terminal, never for good: a stalled one loses the rest.
void writeFully(int fd, const char* data, std::size_t length)
{
    int waits = 0;
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN && waits++ < 10) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 100);
            continue;
        }
        if (written <= 0) return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void notify(char event)
{
    const int savedErrno = errno;
    if (held.pipeWrite >= 0) [[maybe_unused]] const ssize_t ignored = ::write(held.pipeWrite, &event, 1);
    errno = savedErrno;
}

void restoreNow()
{
    // CAN ends any escape sequence a cut-off write left open, so the leave sequence is obeyed.
    writeFully(held.fd, cancelSequence, sizeof cancelSequence - 1);
    writeFully(held.fd, held.leave, held.leaveLength);
    tcsetattr(held.fd, TCSANOW, &held.saved);
}

void endHeld()
{
    if (!held.active) return;
    held.active = 0;
    restoreNow();
}

void stopHeld()
{
    if (held.active) restoreNow();
}

// However the program was stopped (Ctrl-Z, SIGSTOP from elsewhere), the shell has set the
// terminal its own way meanwhile: take it again on every continue and ask for a full repaint.
void resumeHeld()
{
    if (held.active) {
        tcsetattr(held.fd, TCSANOW, &held.raw);
        writeFully(held.fd, enterSequence, sizeof enterSequence - 1);
    }
    notify('C');
}

constexpr SignalHooks heldHooks{endHeld, stopHeld, resumeHeld};

void onResize(int) { notify('W'); }

struct sigaction previousResizeAction;

void watchResizes()
{
    struct sigaction action{};
    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &previousResizeAction);
}

void unwatchResizes() { sigaction(SIGWINCH, &previousResizeAction, nullptr); }

bool openSignalPipe()
{
    if (held.pipeRead >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    held.pipeRead = fds[0];
    held.pipeWrite = fds[1];
    return true;
}

void setLeave(const std::string& cleanup)
{
    const std::string text = cleanup + leaveSequence;
    held.leaveLength = std::min(text.size(), sizeof held.leave);
    std::memcpy(held.leave, text.data(), held.leaveLength);
}

}  // namespace

TerminalState::TerminalState(int fd) : fd_(fd) {}

TerminalState::~TerminalState() { leave(); }

bool TerminalState::enter()
{
    if (entered_) return true;
    termios saved{};
    if (tcgetattr(fd_, &saved) != 0 || !openSignalPipe()) return false;
    termios raw = saved;
    cfmakeraw(&raw);  // also clears ISIG and IXON: Ctrl-C, Ctrl-Z, Ctrl-S are keys
    // With VMIN 0 a read of nothing returns 0, which could not be told from a hang-up.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    held.fd = fd_;
    held.saved = saved;
    held.raw = raw;
    setLeave("");
    guardSignals(heldHooks);
    watchResizes();
    held.active = 1;
    if (tcsetattr(fd_, TCSADRAIN, &raw) != 0) {
        held.active = 0;
        unwatchResizes();
        releaseSignals(heldHooks);
        return false;
    }
    entered_ = true;
    writeFully(fd_, enterSequence, sizeof enterSequence - 1);
    return true;
}

void TerminalState::setCleanup(const std::string& cleanup)
{
    held.active = 0;  // the handlers never see a half-written string
    setLeave(cleanup);
    held.active = entered_ ? 1 : 0;
}

void TerminalState::leave()
{
    if (!entered_) return;
    entered_ = false;
    held.active = 0;
    writeFully(fd_, held.leave, held.leaveLength);
    // TCSADRAIN, not TCSAFLUSH: keys typed after the one that ended the clock stay for the shell.
    tcsetattr(fd_, TCSADRAIN, &held.saved);
    unwatchResizes();
    releaseSignals(heldHooks);
}

void restoreHeldTerminal() { endHeld(); }

int TerminalState::signalFd() const { return held.pipeRead; }

TerminalState::Event TerminalState::takeEvents()
{
    Event event = Event::none;
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::read(held.pipeRead, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == 'C') event = Event::continued;
            else if (buffer[i] == 'W' && event == Event::none) event = Event::resized;
        }
    }
    return event;
}

}  // namespace dialclock
