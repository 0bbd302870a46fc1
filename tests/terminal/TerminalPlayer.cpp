/*
 * Plays the far end of a pseudo-terminal: a thread drains what the program writes and writes back
 * the answers of one terminal kind. The constructor fixes the list of answers and opens the
 * terminal before it starts the thread, which runs readLoop until a stop is asked for. The other
 * methods run on the test's thread and share the output, size and flags with the reader under one
 * mutex. The waiting methods poll that state, letting go of the mutex while they sleep so the
 * reader can go on.
 */
#include "TerminalPlayer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace dialclock::testing {

// A query missing from a kind's list gets no answer. Queries are matched as plain substrings, so a
// beginning is enough: "\x1b_Gi=31" matches whatever the rest of that command holds.
std::vector<TerminalPlayer::Reply> TerminalPlayer::repliesOf(TerminalKind kind) const
{
    auto fixed = [](std::string text) { return [text](const PlayedSize&) { return text; }; };
    auto cellSize = [](const PlayedSize& size) {
        // Height goes before width: cells 8 wide and 16 high answer "\x1b[6;16;8t".
        return "\x1b[6;" + std::to_string(size.cellHeight) + ';' + std::to_string(size.cellWidth) + 't';
    };
    auto windowLimit = [](const PlayedSize& size) {
        return "\x1b[?2;0;" + std::to_string(size.columns * size.cellWidth) + ';' + std::to_string(size.rows * size.cellHeight) + 'S';
    };
    auto sixelLimit = [](const PlayedSize& size) {
        return "\x1b[?2;0;" + std::to_string(size.sixelLimit) + ';' + std::to_string(size.sixelLimit) + 'S';
    };
    switch (kind) {
    case TerminalKind::kitty:
        return {{"\x1b_Gi=31", fixed("\x1b_Gi=31;OK\x1b\\")},
                {"\x1b[16t", cellSize},
                {"\x1b[>0q", fixed("\x1bP>|kitty(0.26.5)\x1b\\")},
                {"\x1b[?2026$p", fixed("\x1b[?2026;2$y")},
                {"\x1b[c", fixed("\x1b[?62;c")}};
    case TerminalKind::konsole:
        return {{"\x1b_Gi=31", fixed("\x1b_Gi=31;OK\x1b\\")},
                {"\x1b[16t", cellSize},
                {"\x1b[>0q", fixed("\x1bP>|Konsole 22.12.3\x1b\\")},
                {"\x1b[c", fixed("\x1b[?62;22c")}};
    case TerminalKind::sixel:
        return {{"\x1b[?2;1;0S", sixelLimit},
                {"\x1b[>0q", fixed("\x1bP>|XTerm(379)\x1b\\")},
                {"\x1b[c", fixed("\x1b[?63;1;2;4;6;9;15;16;22;28c")}};
    case TerminalKind::sixelUnnamed:
        return {{"\x1b[?2;1;0S", sixelLimit}, {"\x1b[c", fixed("\x1b[?63;1;2;4;6;9;15;16;22;28c")}};
    case TerminalKind::sixelWindowLimit:
        return {{"\x1b[16t", cellSize},
                {"\x1b[?2;1;0S", windowLimit},
                {"\x1b[>0q", fixed("\x1bP>|foot(1.13.1)\x1b\\")},
                {"\x1b[c", fixed("\x1b[?62;4;22c")}};
    case TerminalKind::vte:
        // VTE 0.70 names itself only in its secondary attributes.
        return {{"\x1b[>c", fixed("\x1b[>65;7006;1c")}, {"\x1b[c", fixed("\x1b[?65;1;9c")}};
    case TerminalKind::plain: return {{"\x1b[c", fixed("\x1b[?62;22c")}};
    case TerminalKind::silent: return {};
    }
    return {};
}

namespace {

winsize windowOf(const PlayedSize& size)
{
    // The kernel's order is rows, columns, then pixels across and down. Its fields are unsigned
    // short, so larger products wrap: 10000 columns of 8 pixels give 80000 - 65536 = 14464.
    return {static_cast<unsigned short>(size.rows), static_cast<unsigned short>(size.columns),
            static_cast<unsigned short>(size.columns * size.cellWidth), static_cast<unsigned short>(size.rows * size.cellHeight)};
}

}  // namespace

TerminalPlayer::TerminalPlayer(TerminalKind kind, PlayedSize size) : size_(size), replies_(repliesOf(kind))
{
    winsize window = windowOf(size);
    if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) throw std::runtime_error("no pseudo-terminal");
    // A program started by exec must not inherit the master, or closing it here would not hang up
    // the terminal.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Set before the thread starts, so waitQuiet counts from here when nothing has been written
    // yet.
    lastOutput_ = std::chrono::steady_clock::now();
    reader_ = std::thread([this] { readLoop(); });
}

TerminalPlayer::~TerminalPlayer()
{
    {
        // The lock must end before the join, since the reader needs the mutex to see stop_. The
        // descriptors are closed after the join, when the reader has finished with them.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    reader_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

void TerminalPlayer::releaseSlave()
{
    ::close(slave_);
    // Keeps the destructor from closing the number again. While the slave stays open here, reading
    // the master does not fail with EIO, so waitDrained cannot succeed.
    slave_ = -1;
}

void TerminalPlayer::closeMaster()
{
    std::lock_guard lock(mutex_);
    stop_ = true;
    ::close(master_);
    master_ = -1;
}

void TerminalPlayer::pauseReading()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void TerminalPlayer::resumeReading()
{
    std::lock_guard lock(mutex_);
    paused_ = false;
}

void TerminalPlayer::resize(PlayedSize size)
{
    // Held over both changes, so an answer that depends on the size, made under the same lock,
    // agrees with what the kernel reports.
    std::lock_guard lock(mutex_);
    size_ = size;
    const winsize window = windowOf(size);
    ioctl(master_, TIOCSWINSZ, &window);
}

PlayedSize TerminalPlayer::size() const
{
    std::lock_guard lock(mutex_);
    return size_;
}

void TerminalPlayer::countOnly()
{
    std::lock_guard lock(mutex_);
    countOnly_ = true;
}

std::size_t TerminalPlayer::bytesWritten() const
{
    std::lock_guard lock(mutex_);
    return bytesWritten_;
}

void TerminalPlayer::type(const std::string& bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }

std::string TerminalPlayer::output() const
{
    std::lock_guard lock(mutex_);
    return output_;
}

bool TerminalPlayer::outputEndsWith(std::string_view text) const
{
    std::lock_guard lock(mutex_);
    return std::string_view(output_).ends_with(text);
}

std::size_t TerminalPlayer::outputSize() const
{
    std::lock_guard lock(mutex_);
    return output_.size();
}

// Searches all the output kept so far, so text written before the call counts too. A limit of zero
// returns false without looking.
bool TerminalPlayer::waitFor(const std::string& text, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Has no time limit of its own. A paused reader takes nothing, which counts as quiet.
void TerminalPlayer::waitQuiet(std::chrono::milliseconds quiet) const
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex_);
        if (std::chrono::steady_clock::now() - lastOutput_ >= quiet) return;
    }
}

bool TerminalPlayer::waitDrained(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (drained_) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TerminalPlayer::readLoop()
{
    std::string seen;
    for (;;) {
        int fd = -1;
        bool paused = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            fd = master_;
            paused = paused_;
        }
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd readable{fd, POLLIN, 0};
        // The short timeout lets the loop look at stop_ and paused_ again while the program is
        // silent.
        if (::poll(&readable, 1, 20) <= 0) continue;
        // The read is made under the lock, after looking again: once pauseReading returns, not
        // one more byte is taken, so the program's writes block at a place a test can know.
        std::unique_lock lock(mutex_);
        if (paused_ || stop_) continue;
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            drained_ = got < 0 && errno == EIO;  // the program's side is closed
            // Unlocked before the sleep, so callers are not held up while the closed terminal is
            // read again and again.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        drained_ = false;
        bytesWritten_ += static_cast<std::size_t>(got);
        output_.append(buffer, static_cast<std::size_t>(got));
        // Trimming waits until twice the tail is held, so the bytes are not moved at every read:
        // 8500 bytes are cut to the last 4096, while 8000 stay as they are.
        if (constexpr std::size_t tail = 4096; countOnly_ && output_.size() > 2 * tail) output_.erase(0, output_.size() - tail);
        lastOutput_ = std::chrono::steady_clock::now();
        seen.append(buffer, static_cast<std::size_t>(got));
        // Each query is answered every time it comes, in the order of the list, which ends with
        // the primary attributes as a terminal's answers do.
        for (Reply& reply : replies_)
            for (std::size_t at; (at = seen.find(reply.query, reply.searchedTo)) != std::string::npos;) {
                reply.searchedTo = at + reply.query.size();
                const std::string answer = reply.answer(size_);
                [[maybe_unused]] auto n = ::write(fd, answer.data(), answer.size());
            }
        // The end of the data may hold the start of a query, so that much is searched again. With
        // 100 bytes seen and a query of 3, the search resumes at 98. The maximum keeps it from
        // going back into a query already answered, and the size check keeps the unsigned
        // subtraction from wrapping.
        for (Reply& reply : replies_)
            if (seen.size() >= reply.query.size()) reply.searchedTo = std::max(reply.searchedTo, seen.size() - reply.query.size() + 1);
        if (countOnly_) {
            // Only what a query cut by the next read can start in is kept.
            std::size_t keep = seen.size();
            // The smallest position decides, so no reply loses bytes it has yet to search and the
            // subtraction below cannot go under zero. For kitty with 1000 bytes seen and no query
            // at the end, the 9-byte query stands at 992 and the 3-byte one at 998: 992 bytes go,
            // and the positions become 0 and 6. With no replies everything is dropped.
            for (const Reply& reply : replies_) keep = std::min(keep, reply.searchedTo);
            seen.erase(0, keep);
            for (Reply& reply : replies_) reply.searchedTo -= keep;
        }
    }
}

}  // namespace dialclock::testing
