#include "ClockProgram.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dialclock::testing {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view frameEnd = "\x1b[?2026l";

bool keptFromTestEnvironment(std::string_view entry)
{
    for (std::string_view dropped : {"DISPLAY=", "WAYLAND_DISPLAY=", "TMUX=", "TERM=", "COLORTERM=", "TZ=", "LD_PRELOAD=", "FAKETIME"})
        if (entry.starts_with(dropped)) return false;
    return true;
}

}  // namespace

std::filesystem::path ClockProgram::libfaketime()
{
    const std::filesystem::path library = DIALCLOCK_LIBFAKETIME;
    return !library.empty() && std::filesystem::exists(library) ? library : std::filesystem::path{};
}

ClockProgram::ClockProgram(Options options)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (keptFromTestEnvironment(*entry)) environment.emplace_back(*entry);
    environment.push_back("TERM=xterm-256color");
    environment.push_back("TZ=" + options.timeZone);
    if (options.fakedStart) {
        if (libfaketime().empty()) throw std::runtime_error("libfaketime is not installed");
        offsetFile_ = std::filesystem::temp_directory_path() / ("dialclock-faketime-" + std::to_string(getpid()) + "-" +
                                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        environment.push_back("LD_PRELOAD=" + libfaketime().string());
        environment.push_back("FAKETIME_TIMESTAMP_FILE=" + offsetFile_.string());
        environment.push_back("FAKETIME_NO_CACHE=1");
        environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        // A sanitized program wants its runtime loaded first, and libfaketime comes before it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); });
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    }
    std::vector<std::string> command = options.wrapper;
    command.push_back(DIALCLOCK_BINARY);

    // Everything the child needs is ready before the fork: the player's thread may hold locks.
    std::vector<char*> argv, envp;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    started_ = std::chrono::steady_clock::now();
    if (options.fakedStart) {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        offset_ = *options.fakedStart - now;
        writeOffset();
    }
    const int terminal = player_.slave();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        if (chdir(DIALCLOCK_DATA_DIR) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    player_.releaseSlave();
}

ClockProgram::~ClockProgram()
{
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!offsetFile_.empty()) std::filesystem::remove(offsetFile_);
}

void ClockProgram::writeOffset()
{
    // Written aside and renamed, so that the program never reads half a file.
    const std::filesystem::path next = offsetFile_.string() + ".next";
    {
        std::ofstream file(next);
        char text[64];
        std::snprintf(text, sizeof text, "%+.6f\n", offset_);
        file << text;
    }
    std::filesystem::rename(next, offsetFile_);
}

void ClockProgram::setClockBy(double seconds)
{
    offset_ += seconds;
    writeOffset();
}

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

int ClockProgram::endWithKey(std::chrono::milliseconds limit)
{
    player_.type("q");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

long ClockProgram::residentKilobytes() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

}  // namespace dialclock::testing
