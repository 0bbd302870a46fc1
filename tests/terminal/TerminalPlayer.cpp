#include "TerminalPlayer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace dialclock::testing {

namespace {

std::vector<std::pair<std::string, std::string>> repliesOf(TerminalKind kind)
{
    switch (kind) {
    case TerminalKind::kitty:
        return {{"\x1b_Gi=31", "\x1b_Gi=31;OK\x1b\\"},
                {"\x1b[16t", "\x1b[6;16;8t"},
                {"\x1b[>0q", "\x1bP>|kitty(0.26.5)\x1b\\"},
                {"\x1b[?2026$p", "\x1b[?2026;2$y"},
                {"\x1b[c", "\x1b[?62;c"}};
    case TerminalKind::konsole:
        return {{"\x1b_Gi=31", "\x1b_Gi=31;OK\x1b\\"},
                {"\x1b[16t", "\x1b[6;16;8t"},
                {"\x1b[>0q", "\x1bP>|Konsole 22.12.3\x1b\\"},
                {"\x1b[c", "\x1b[?62;22c"}};
    case TerminalKind::sixel:
        return {{"\x1b[?2;1;0S", "\x1b[?2;0;1000;1000S"},
                {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
                {"\x1b[c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"}};
    case TerminalKind::plain: return {{"\x1b[c", "\x1b[?62;22c"}};
    case TerminalKind::silent: return {};
    }
    return {};
}

}  // namespace

TerminalPlayer::TerminalPlayer(TerminalKind kind) : replies_(repliesOf(kind))
{
    winsize size{rows, columns, columns * cellWidth, rows * cellHeight};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("no pseudo-terminal");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    lastOutput_ = std::chrono::steady_clock::now();
    reader_ = std::thread([this] { readLoop(); });
}

TerminalPlayer::~TerminalPlayer()
{
    {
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

void TerminalPlayer::type(const std::string& bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }

std::string TerminalPlayer::output() const
{
    std::lock_guard lock(mutex_);
    return output_;
}

bool TerminalPlayer::waitFor(const std::string& text, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void TerminalPlayer::waitQuiet(std::chrono::milliseconds quiet) const
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex_);
        if (std::chrono::steady_clock::now() - lastOutput_ >= quiet) return;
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
        if (::poll(&readable, 1, 20) <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the program's side is closed
            continue;
        }
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(got));
        lastOutput_ = std::chrono::steady_clock::now();
        seen.append(buffer, static_cast<std::size_t>(got));
        for (auto it = replies_.begin(); it != replies_.end();) {
            if (seen.find(it->first) == std::string::npos) {
                ++it;
                continue;
            }
            [[maybe_unused]] auto n = ::write(fd, it->second.data(), it->second.size());
            it = replies_.erase(it);
        }
    }
}

}  // namespace dialclock::testing
