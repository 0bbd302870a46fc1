#pragma once

#include <chrono>
#include <utility>
#include <vector>
#include <mutex>
#include <string>
#include <thread>

namespace dialclock::testing {

// The kinds of terminal a test can play, by the replies they give. konsole speaks kitty's
// graphics protocol without its frame editing.
enum class TerminalKind { kitty, konsole, sixel, plain, silent };

// The far end of a pseudo-terminal, playing a terminal: it reads everything the program writes,
// answers the queries the way `kind` would, and keeps the output for decoding.
class TerminalPlayer {
public:
    static constexpr int columns = 120;
    static constexpr int rows = 45;
    static constexpr int cellWidth = 8;
    static constexpr int cellHeight = 16;

    explicit TerminalPlayer(TerminalKind kind);
    ~TerminalPlayer();

    int master() const { return master_; }
    int slave() const { return slave_; }
    // The program's side, for a child process to take as its terminal; the player keeps none.
    void releaseSlave();
    void closeMaster();

    // A terminal that stops taking what the program writes, and takes it again.
    void pauseReading();
    void resumeReading();

    void type(const std::string& bytes);
    std::string output() const;
    // Waits until `text` has been written, or `limit` has passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit) const;
    // Waits until nothing has been written for `quiet`.
    void waitQuiet(std::chrono::milliseconds quiet) const;

private:
    void readLoop();

    int master_ = -1;
    int slave_ = -1;
    std::vector<std::pair<std::string, std::string>> replies_;  // in the order they are sent
    mutable std::mutex mutex_;
    std::string output_;
    std::chrono::steady_clock::time_point lastOutput_;
    bool stop_ = false;
    bool paused_ = false;
    std::thread reader_;
};

}  // namespace dialclock::testing
