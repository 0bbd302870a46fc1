#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace dialclock::testing {

// The kinds of terminal a test can play, by the replies they give. konsole speaks kitty's
// graphics protocol without its frame editing; `sixelWindowLimit` reports its window's pixels as
// the sixel limit, as foot does.
// sixel plays xterm; sixelUnnamed the same without telling its name.
enum class TerminalKind { kitty, konsole, sixel, sixelUnnamed, sixelWindowLimit, vte, plain, silent };

// The text area of a played terminal.
struct PlayedSize {
    int columns = 120;
    int rows = 45;
    int cellWidth = 8;
    int cellHeight = 16;
    int sixelLimit = 1000;  // the largest sixel image across and down that xterm's kinds report
};

// The far end of a pseudo-terminal, playing a terminal: it reads everything the program writes,
// answers each query the way `kind` would, every time it is asked, and keeps the output for
// decoding.
class TerminalPlayer {
public:
    static constexpr int columns = 120;
    static constexpr int rows = 45;
    static constexpr int cellWidth = 8;
    static constexpr int cellHeight = 16;

    explicit TerminalPlayer(TerminalKind kind, PlayedSize size = {});
    ~TerminalPlayer();

    int master() const { return master_; }
    int slave() const { return slave_; }
    // The program's side, for a child process to take as its terminal; the player keeps none.
    void releaseSlave();
    void closeMaster();

    // A terminal that stops taking what the program writes, and takes it again.
    void pauseReading();
    void resumeReading();

    // The window changes size; the program hears of it from SIGWINCH, which a test in the same
    // process raises itself.
    void resize(PlayedSize size);
    PlayedSize size() const;

    // From now on what the program writes is counted, and only its last few kilobytes kept in
    // output(): for a terminal so large that its output would not fit. Queries are still answered.
    void countOnly();
    std::size_t bytesWritten() const;

    void type(const std::string& bytes);
    std::string output() const;
    bool outputEndsWith(std::string_view text) const;
    std::size_t outputSize() const;
    // Waits until `text` has been written, or `limit` has passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit) const;
    // Waits until nothing has been written for `quiet`.
    void waitQuiet(std::chrono::milliseconds quiet) const;
    // Waits until every process has closed the terminal and all they wrote has been read; true
    // if that came within `limit`.
    bool waitDrained(std::chrono::milliseconds limit) const;

private:
    void readLoop();

    struct Reply {
        std::string query;
        std::function<std::string(const PlayedSize&)> answer;
        std::size_t searchedTo = 0;  // where in the output the next query is looked for
    };
    std::vector<Reply> repliesOf(TerminalKind kind) const;

    PlayedSize size_;
    int master_ = -1;
    int slave_ = -1;
    std::vector<Reply> replies_;  // in the order they are sent
    mutable std::mutex mutex_;
    bool drained_ = false;
    std::string output_;
    std::chrono::steady_clock::time_point lastOutput_;
    bool stop_ = false;
    bool paused_ = false;
    bool countOnly_ = false;
    std::size_t bytesWritten_ = 0;
    std::thread reader_;
};

}  // namespace dialclock::testing
