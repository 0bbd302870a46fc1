/*
 * Starts a program as a child process on a played terminal and follows it to its end. The launch
 * description is first turned into plain argument and environment arrays, then the process forks,
 * and the child sets up session, streams, signals and limits before it replaces itself. The
 * returned process id is what the other functions take: memory and processor time are read from
 * /proc while the process runs, and a resize changes the terminal and signals it. Waiting comes
 * last, since it reaps the process and the id then no longer belongs to it.
 */
#include "ClockProcess.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <string_view>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace dialclock::testing {

namespace {

bool unsets(const ClockLaunch& launch, std::string_view entry)
{
    // An entry without '=' is its own name, as substr takes the whole of it when find gives npos.
    const std::string_view name = entry.substr(0, entry.find('='));
    for (std::string_view unset : launch.unset) {
        // A trailing star matches by prefix: "LC_*" removes both LC_ALL and LC_TIME, "LANG" only
        // LANG.
        if (unset.ends_with('*') ? name.starts_with(unset.substr(0, unset.size() - 1)) : name == unset) return true;
    }
    // Variables about to be set are dropped from the inherited ones too, or the child would hold
    // two entries of one name and might read the old one.
    for (const auto& [setName, value] : launch.set)
        if (name == setName) return true;
    return false;
}

std::vector<std::string> environmentOf(const ClockLaunch& launch)
{
    std::vector<std::string> environment;
    const auto localeVariable = [&](std::string_view entry) {
        return !launch.locale.empty() && (entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("LANGUAGE="));
    };
    for (char** entry = environ; *entry; ++entry)
        if (!unsets(launch, *entry) && !localeVariable(*entry)) environment.emplace_back(*entry);
    if (!launch.locale.empty()) environment.push_back("LC_ALL=" + launch.locale);
    for (const auto& [name, value] : launch.set) environment.push_back(name + "=" + value);
    return environment;
}

// The pointers lead into the strings themselves, so words must outlive the result and stay
// unchanged. The closing null is how execve finds the end.
std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// libfaketime names its shared-memory objects after the process id, and will not start where a
// process of the same id, ended by a signal, left its own behind. This process's id is nobody
// else's while it lives, so whatever carries it is stale. Called between fork and exec: no
// allocation.
void removeStaleFaketimeObjects()
{
    char number[16] = {};
    std::to_chars(number, number + sizeof number - 1, getpid());
    for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
        char path[64] = {};
        std::strncat(path, prefix, sizeof path - 1);
        std::strncat(path, number, sizeof path - 1 - std::strlen(path));
        unlink(path);
    }
}

}  // namespace

pid_t startClockOn(TerminalPlayer& player, const ClockLaunch& launch)
{
    if (launch.command.empty()) throw std::invalid_argument("no command to start");
    // All that allocates happens before the fork: in the child only the forking thread lives on,
    // and a lock another thread held in malloc would never be released.
    std::vector<std::string> command = launch.command;
    std::vector<std::string> environment = environmentOf(launch);
    const std::vector<char*> argv = pointersTo(command);
    const std::vector<char*> envp = pointersTo(environment);
    const char* directory = launch.directory.c_str();
    const int terminal = player.slave();
    const auto streamOf = [terminal](int stream) { return stream == -1 ? terminal : stream; };
    const int streams[] = {streamOf(launch.standardInput), streamOf(launch.standardOutput), streamOf(launch.standardError)};
    const std::vector<int>& ignored = launch.ignoredSignals;

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("no fork");
    if (pid == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal, so
        // setsid comes before TIOCSCTTY.
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) {
            if (streams[fd] == closedStream) close(fd);
            else dup2(streams[fd], fd);
        }
        if (terminal > 2) close(terminal);
        // An ignored signal stays ignored across execve, while a handler would be reset.
        for (const int signal : ignored) ::signal(signal, SIG_IGN);
        if (!launch.coreDumps) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        }
        if (chdir(directory) != 0) _exit(127);
        removeStaleFaketimeObjects();
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit leaves the parent's copied stdio buffers unflushed
        // and its exit handlers unrun.
        _exit(127);
    }
    player.releaseSlave();
    return pid;
}

Ending waitGone(pid_t pid, std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    Ending ending;
    rusage usage{};
    int status = 0;
    while (std::chrono::steady_clock::now() - start < limit) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            ending.status = status;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taken before the kill, so a process that outlives the limit reports about the limit itself.
    // Its status stays -1, but its processor time is still filled in by the second wait4.
    ending.after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (ending.status == -1) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    ending.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return ending;
}

long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // stol skips the blanks before the number and stops at the unit after it.
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

double cpuSecondsSoFar(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, closed by the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // The state after the name is field 3, which makes 14 and 15 the user and system ticks: 150
    // and 50 at 100 ticks a second give 2.0.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stol(field);
        if (index == 15) break;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void resizeTerminal(TerminalPlayer& player, pid_t pid, int columns, int rows)
{
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                       static_cast<unsigned short>(columns * TerminalPlayer::cellWidth),
                       static_cast<unsigned short>(rows * TerminalPlayer::cellHeight)};
    ioctl(player.master(), TIOCSWINSZ, &size);
    // The kernel signals a resize only when the size differs, so this reaches the process even
    // when it stays the same.
    kill(pid, SIGWINCH);
}

}  // namespace dialclock::testing
