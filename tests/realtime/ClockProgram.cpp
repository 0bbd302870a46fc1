/*
 * Launches the clock program on a played terminal, steers its wall clock through a file that
 * libfaketime reads, and measures progress by counting frame endings in the captured output. The
 * offset file has to exist before the child starts, so the constructor writes it first; later
 * jumps rewrite it. The waits poll the growing output against a steady-clock deadline. Ending with
 * a key gives up the pid, which leaves the destructor nothing to kill.
 */
#include "ClockProgram.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "ClockProcess.h"
#include "PassFrames.h"

namespace dialclock::testing {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view frameEnd = "\x1b[?2026l";

}  // namespace

std::filesystem::path ClockProgram::libfaketime()
{
    const std::filesystem::path library = DIALCLOCK_LIBFAKETIME;
    return !library.empty() && std::filesystem::exists(library) ? library : std::filesystem::path{};
}

ClockProgram::ClockProgram(Options options)
{
    ClockLaunch launch;
    launch.command = options.wrapper;
    launch.command.push_back(DIALCLOCK_BINARY);
    launch.directory = DIALCLOCK_DATA_DIR;
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "COLORTERM", "LD_PRELOAD", "FAKETIME*"};
    launch.set = {{"TERM", "xterm-256color"}, {"TZ", options.timeZone}};
    if (options.fakedStart) {
        if (libfaketime().empty()) throw std::runtime_error("libfaketime is not installed");
        offsetDirectory_ = std::make_unique<TemporaryDirectory>("dialclock-faketime");
        offsetFile_ = *offsetDirectory_ / "offset";
        launch.set.emplace_back("LD_PRELOAD", libfaketime().string());
        launch.set.emplace_back("FAKETIME_TIMESTAMP_FILE", offsetFile_.string());
        launch.set.emplace_back("FAKETIME_NO_CACHE", "1");
        launch.set.emplace_back("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        // A sanitized program wants its runtime loaded first, and libfaketime comes before it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Options already in the environment are kept in front, joined by a colon; when unset or
        // empty, no stray colon is added.
        launch.set.emplace_back("ASAN_OPTIONS", (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    }

    // Taken before the launch, so the running time includes the program's own start-up.
    started_ = std::chrono::steady_clock::now();
    if (options.fakedStart) {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // An offset from the real clock, not an instant: a start 100 seconds in the past gives
        // about -100.
        offset_ = *options.fakedStart - now;
        speed_ = options.fakedSpeed;
        writeOffset();
    }
    pid_ = startClockOn(player_, launch);
}

ClockProgram::~ClockProgram()
{
    // With WNOHANG a result of 0 means the child still runs. A child that has already ended is
    // reaped by this call, so no signal goes to a pid that may be reused.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ClockProgram::writeOffset()
{
    // Written aside and renamed, so that the program never reads half a file.
    const std::filesystem::path next = offsetFile_.string() + ".next";
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream file(next);
        char text[64];
        // The sign is always written: 3600 at speed 10 becomes "+3600.000000 x10".
        if (speed_ == 1) std::snprintf(text, sizeof text, "%+.6f\n", offset_);
        else std::snprintf(text, sizeof text, "%+.6f x%d\n", offset_, speed_);
        file << text;
    }
    std::filesystem::rename(next, offsetFile_);
}

void ClockProgram::setClockBy(double seconds)
{
    // Jumps add up: -3600 followed by 86400 leaves the clock 82800 seconds ahead of its first
    // offset. Needs a faked start, which creates the offset file.
    offset_ += seconds;
    writeOffset();
}

void ClockProgram::resize(int columns, int rows) { resizeTerminal(player_, pid_, columns, rows); }

double ClockProgram::runningFor() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(); }

void ClockProgram::sleepUntil(double seconds) const
{
    std::this_thread::sleep_until(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

int ClockProgram::frames() const
{
    const std::string sent = output();
    int count = 0;
    for (std::size_t at = sent.find(frameEnd); at != std::string::npos; at = sent.find(frameEnd, at + 1)) ++count;
    return count;
}

bool ClockProgram::waitForFrames(int count, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (frames() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool ClockProgram::waitForPasses(int count, std::chrono::milliseconds limit) const
{
    // The frames are decoded only until the first pass shows; the start-up frames before it are
    // then known, and every later frame is a pass.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int framesSeen = -1;
    for (;;) {
        const int sent = frames();
        if (sent != framesSeen) {
            framesSeen = sent;
            // Worked out once and kept for later calls. With 5 frames sent, 2 of them passes,
            // start-up took 3, so a count of 4 is reached at frame 7.
            if (startUpFrames_ < 0) {
                const int passes = passFramesIn(output());
                if (passes > 0) startUpFrames_ = sent - passes;
            }
            if (startUpFrames_ >= 0 && sent - startUpFrames_ >= count) return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

int ClockProgram::endWithKey(std::chrono::milliseconds limit)
{
    player_.type("q");
    const int status = waitGone(pid_, limit).status;
    pid_ = -1;
    return status;
}

// The qualified name reaches the free function; unqualified, it would find this member.
long ClockProgram::residentKilobytes() const { return dialclock::testing::residentKilobytes(pid_); }

}  // namespace dialclock::testing
