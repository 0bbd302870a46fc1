/*
 * Runs a program in its own process group and ends the whole group on request or destruction.
 * After the fork, the child prepares its group, streams, environment and folder, then executes the
 * command. The parent polls through waitFor, which reaps the child once and keeps its status for
 * later calls.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fnmatch.h>
#include <stdexcept>
#include <thread>

namespace dialclock::testing {

namespace {

void unsetMatching(const std::string& pattern)
{
    // Names are gathered first because unsetenv changes the environ array this loop walks.
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string name(*entry, std::string_view(*entry).find('='));
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) names.push_back(name);
    }
    for (const auto& name : names) unsetenv(name.c_str());
}

[[noreturn]] void becomeChild(const ChildLaunch& launch)
{
    setpgid(0, 0);
    const std::string log = launch.log.empty() ? "/dev/null" : launch.log.string();
    // Opened before chdir, so a relative log path is resolved in the parent's folder.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out >= 0) dup2(out, 1), dup2(out, 2);
    if (in >= 0) dup2(in, 0);
    // Unsetting comes first, so a variable that matches a pattern can still be given a new value
    // by `set`.
    for (const auto& pattern : launch.unset) unsetMatching(pattern);
    for (const auto& [name, value] : launch.set) setenv(name.c_str(), value.c_str(), 1);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const auto& word : launch.command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers inherited
    // from the parent.
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const ChildLaunch& launch)
{
    if (launch.command.empty()) throw std::invalid_argument("no command");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) becomeChild(launch);
    // Parent and child both set the group, so it exists whichever runs first and stop can signal
    // it at once.
    setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() { return waitFor(0) < 0; }

int ChildProcess::waitFor(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0 && status_ < 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Death by signal becomes 128 plus its number, so SIGKILL (9) reads as 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Checked after waitpid, so waitFor(0) still polls once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

void ChildProcess::stop()
{
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    if (waitFor(5) < 0) {
        kill(-pid_, SIGKILL);
        waitFor(5);
    }
    kill(-pid_, SIGKILL);  // whatever the group's leader left behind
    // Makes a second stop, such as the destructor's, do nothing.
    pid_ = -1;
}

bool programInstalled(const std::string& name)
{
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace dialclock::testing
