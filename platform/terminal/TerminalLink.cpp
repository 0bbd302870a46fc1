#include "platform/terminal/TerminalLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/terminal/EscapeSequences.h"
#include "platform/terminal/EventWait.h"

namespace dialclock {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a lone Escape, or any cut-off sequence, waits for its next byte before it counts as typed.
constexpr std::chrono::milliseconds escapeWait{30};
// How long the window keeps its size before it is asked about: a resize comes in a storm of them.
constexpr std::chrono::milliseconds resizeSettle{150};

bool inputWaiting(int fd)
{
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN);
}

bool inputWaiting(int fd, std::chrono::milliseconds limit)
{
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, static_cast<int>(limit.count())) > 0 && (readable.revents & (POLLIN | POLLHUP));
}

bool waitWritable(int fd, int milliseconds)
{
    pollfd writable{fd, POLLOUT, 0};
    return ::poll(&writable, 1, milliseconds) > 0 && (writable.revents & POLLOUT);
}

}  // namespace

TerminalLink::TerminalLink(int fd, bool ownsFd) : fd_(fd), owned_(ownsFd ? fd : -1) {}

TerminalLink::~TerminalLink() = default;

bool TerminalLink::open()
{
    if (fd_ < 0 || !isatty(fd_)) return false;
    const int flags = fcntl(fd_, F_GETFL);
    return flags >= 0 && fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Keys typed before the start lie in the terminal ahead of any reply, and reading through them to
// the replies would take them all. So the terminal is asked nothing then: the first key is taken,
// which ends the clock at its first look, and the rest stay in the terminal for the shell.
void TerminalLink::detectCapabilities(const TerminalEnvironment& environment, std::chrono::milliseconds replyWait)
{
    if (takeKeyTypedAhead()) return;
    send(capabilityQueries(environment));
    awaitReplies(replyWait, [this] { return capabilities_.answered; });
    inputMayWait_ = true;  // what followed the replies is still to be read
}

// Reads byte by byte until `done` or the time is up: whatever follows the replies is left for
// later, and keys typed meanwhile are kept.
template <typename Done>
void TerminalLink::awaitReplies(std::chrono::milliseconds limit, Done done)
{
    const auto deadline = SteadyClock::now() + limit;
    while (!done() && !gone_) {
        const auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero()) break;
        pollfd readable{fd_, POLLIN, 0};
        const timespec timeout = asTimespec(left);
        if (::ppoll(&readable, 1, &timeout, nullptr) <= 0) continue;
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            gone_ = true;
            break;
        }
        input_.feed(std::string_view(&byte, 1));
        takeReplies();
    }
}

// Reads what is waiting up to the end of the first key, and no further. The bytes of one key come
// together; a sequence cut off waits for its next byte as long as at any other time, then counts
// as typed. True when a key was taken or the terminal is gone.
bool TerminalLink::takeKeyTypedAhead()
{
    while (!input_.hasKey() && !gone_ && inputWaiting(fd_, input_.hasIncomplete() ? escapeWait : std::chrono::milliseconds(0))) {
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) gone_ = true;
        else input_.feed(std::string_view(&byte, 1));
        // An answer to some earlier program's question is no key, and nothing was asked yet.
        while (input_.hasReply()) input_.takeReply();
    }
    input_.flushIncomplete();
    return input_.hasKey() || gone_;
}

// The cell size, the text area and the sixel limit can change with the window (foot reports its
// window as the sixel limit), so a resize asks for them again. The answer is not waited for: it
// is read with the keys, and the picture is laid out again when it is complete.
void TerminalLink::askSizeAgain()
{
    // A terminal that answered nothing at first would not answer now either.
    if (!capabilities_.answered) return;
    sizeQueryDue_ = true;
    lastResizeAt_ = SteadyClock::now();
}

// Queries go out once the window has settled, behind a complete frame and one batch at a time,
// so a stalled terminal does not pile them up, nor answer them after the clock has ended.
void TerminalLink::sendDueQueries()
{
    if (!sizeQueryDue_ || sizeQueriesInFlight_ || !output_.empty() || gone_) return;
    if (SteadyClock::now() - lastResizeAt_ < resizeSettle) return;
    sizeQueryDue_ = false;
    sizeQueriesInFlight_ = true;
    send(sizeQueries());
}

bool TerminalLink::takeSizeAnswer()
{
    const bool answered = sizeAnswered_;
    sizeAnswered_ = false;
    return answered;
}

TerminalSize TerminalLink::measure(const TerminalEnvironment& environment) const
{
    TerminalSize size;
    winsize window{};
    if (ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    if (capabilities_.cellWidth > 0 && capabilities_.cellHeight > 0) {
        size.cellWidth = capabilities_.cellWidth;
        size.cellHeight = capabilities_.cellHeight;
    } else if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
        // xterm counts its border in: the floor keeps a cell from growing.
        size.cellWidth = window.ws_xpixel / size.columns;
        size.cellHeight = window.ws_ypixel / size.rows;
    } else if (capabilities_.textAreaWidth > 0 && capabilities_.textAreaHeight > 0) {
        size.cellWidth = capabilities_.textAreaWidth / size.columns;
        size.cellHeight = capabilities_.textAreaHeight / size.rows;
    }
    if (environment.isStandInCellSize(size.cellWidth, size.cellHeight)) size.cellWidth = size.cellHeight = 0;
    return size;
}

void TerminalLink::send(std::string_view frame)
{
    output_ += frame;
    flushOutput();
}

// Writes what the terminal takes now. A frame can be larger than one write: between writes, a key
// that came in leaves the rest queued, so that it is read, and can end the clock, at once.
bool TerminalLink::flushOutput() { return writeOutput(true, SteadyClock::time_point::max()); }

void TerminalLink::reserveOutput(std::size_t room)
{
    if (output_.capacity() < room) output_.reserve(room + room / 2);
}

// What is left of the output, written until the terminal takes no more, `stopForInput` and input
// waits, or `deadline` has passed; true once all of it is written.
bool TerminalLink::writeOutput(bool stopForInput, SteadyClock::time_point deadline)
{
    while (outputSent_ < output_.size() && !gone_) {
        const ssize_t written = ::write(fd_, output_.data() + outputSent_, output_.size() - outputSent_);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) return false;
        if (written <= 0) {
            gone_ = true;
            break;
        }
        outputSent_ += static_cast<std::size_t>(written);
        if (outputSent_ == output_.size()) break;
        if (stopForInput && inputWaiting(fd_)) return false;
        if (SteadyClock::now() >= deadline) return false;
    }
    output_.clear();
    outputSent_ = 0;
    return true;
}

void TerminalLink::finishOutput(std::chrono::milliseconds lastFrameWait, std::string_view cutOffEnding)
{
    // Let the terminal take the frame in progress, a moment at most, so that the leave sequence
    // is not swallowed by half an image; what it has not taken by then is dropped, and the
    // sequence cut short (a sixel image, a kitty command) is ended.
    const auto deadline = SteadyClock::now() + lastFrameWait;
    while (!writeOutput(false, deadline) && !gone_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        waitWritable(fd_, static_cast<int>(left));
    }
    if (!output_.empty() && !gone_) {
        outputSent_ = 0;
        // Appended by length: GCC 12 takes a literal assigned here for an overlapping copy.
        constexpr std::string_view cancel = cancelSequence;
        output_.assign(cancel.data(), cancel.size());
        output_.append(cutOffEnding.data(), cutOffEnding.size());
        const auto endingDeadline = SteadyClock::now() + std::chrono::milliseconds(100);
        while (!writeOutput(false, endingDeadline) && !gone_ && SteadyClock::now() < endingDeadline) waitWritable(fd_, 10);
    }
    output_.clear();
    outputSent_ = 0;
    // Answers still on their way would arrive after the clock, as typed text: take them first.
    if (sizeQueriesInFlight_) awaitReplies(std::chrono::milliseconds(300), [this] { return !sizeQueriesInFlight_; });
    sizeQueriesInFlight_ = sizeQueryDue_ = sizeAnswered_ = false;
}

void TerminalLink::readWaitingInput()
{
    if (!input_.hasKey() && inputMayWait_) readInput();
}

void TerminalLink::readInput()
{
    while (!input_.hasKey()) {
        char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {
            gone_ = true;
            input_.flushIncomplete();
            return;
        }
        // The wait for the rest of a sequence starts again with each byte: a reply that trickles
        // in, a read at a time, is still one reply.
        lastInputAt_ = SteadyClock::now();
        input_.feed(std::string_view(&byte, 1));
        takeReplies();
    }
}

void TerminalLink::takeReplies()
{
    while (input_.hasReply()) {
        const TerminalReply reply = input_.takeReply();
        if (reply.kind == TerminalReply::Kind::primaryAttributes && sizeQueriesInFlight_) {
            sizeQueriesInFlight_ = false;
            sizeAnswered_ = true;
        }
        capabilities_.apply(reply);
    }
}

void TerminalLink::giveUpOnIncompleteInput()
{
    if (!input_.hasIncomplete()) return;
    if (SteadyClock::now() - lastInputAt_ >= escapeWait) input_.flushIncomplete();
}

std::chrono::nanoseconds TerminalLink::shortestWait(std::chrono::nanoseconds timeout) const
{
    if (input_.hasIncomplete()) timeout = std::min<std::chrono::nanoseconds>(timeout, escapeWait);
    if (sizeQueryDue_ && output_.empty())
        timeout = std::min<std::chrono::nanoseconds>(timeout, lastResizeAt_ + resizeSettle - SteadyClock::now());
    return timeout;
}

}  // namespace dialclock
