#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dialclock::testing {

// What a child process is started with: its command, its folder and its environment changes.
struct ChildLaunch {
    std::vector<std::string> command;
    std::filesystem::path directory;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    std::filesystem::path log;  // standard output and error; /dev/null when empty
};

// A child in a process group of its own, so that ending it ends what it started too.
class ChildProcess {
public:
    explicit ChildProcess(const ChildLaunch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // The exit status, waiting at most `seconds`; -1 when it is still running.
    int waitFor(double seconds);
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

bool programInstalled(const std::string& name);

}  // namespace dialclock::testing
