#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Desktop.h"
#include "DialShape.h"
#include "ShotComparison.h"

namespace dialclock::testing {

// One of Debian's terminals as the tests start it under Xvfb: what it needs installed, how it is
// told its window size, and how it shows pixels.
struct TerminalKind {
    std::string name;
    std::vector<std::string> needs;      // programs that must be installed
    std::vector<std::string> files;      // and files, such as a font
    std::vector<std::string> sized;      // the terminal's command, with a window for the whole picture at `scale`
    std::vector<std::string> unsized;    // the same at the terminal's default window size
    std::vector<std::string> runs;       // what goes between the terminal's options and the command it runs
    std::vector<std::pair<std::string, std::string>> environment;
    Desktop::Size screen{1400, 1100};
    std::optional<Desktop::Size> wayland;  // weston's output, for a Wayland-only terminal
    int scale = 1;
    ColourMatch colours = ColourMatch::Exact;        // of the pixels
    int characterColourSlack = 1;                    // of cells written as characters, per channel
};

const TerminalKind& kitty();
const TerminalKind& kittyDoubled();
const TerminalKind& kittyTripled();
const TerminalKind& konsole();
const TerminalKind& konsoleEnlarged(int scale);  // 2 or 3
const TerminalKind& xtermVt340();
const TerminalKind& xtermDoubled();
const TerminalKind& mlterm();
const TerminalKind& foot();

// The programs of `kind` that are not installed, for a skip message.
std::string missingPrograms(const TerminalKind& kind);

// The faked wall clock the program runs on: it starts at `start` and runs `speed` times as fast,
// or stands still there at speed 0.
struct FakedClock {
    std::string start = "2024-01-09 12:34:50";
    int speed = 10;
};

std::string libfaketimePath();

// The terminal on its own desktop, running `command` (by default the clock on a faked clock).
class RealTerminal {
public:
    using CommandInHome = std::function<std::vector<std::string>(const std::filesystem::path& home)>;
    RealTerminal(const TerminalKind& kind, bool defaultSize, const std::vector<std::string>& command);
    // The command is made once the desktop's home folder exists.
    RealTerminal(const TerminalKind& kind, bool defaultSize, const CommandInHome& command);
    ~RealTerminal();
    RealTerminal(const RealTerminal&) = delete;
    RealTerminal& operator=(const RealTerminal&) = delete;

    const Desktop& desktop() const { return desktop_; }
    bool running() { return terminal_->running(); }
    std::string log() const;
    // With DIALCLOCK_SCREENSHOT_DIR set, the screen as it is now, as `name`.png there.
    void keepScreenshot(const std::string& name) const;

private:
    Desktop desktop_;
    std::unique_ptr<ChildProcess> terminal_;
};

// The screen once it has stopped changing with a round dial on it: the same shot twice running,
// looked for until `boundSeconds` have passed. The dial is the last shot's yellow, for a report.
struct SettledShot {
    std::optional<Screenshot> shot;
    Box dial;
};
SettledShot settledShot(const RealTerminal& terminal, double boundSeconds);

// The clock's command line: on a faked clock, in the font's folder, with no desktop to open.
std::vector<std::string> clockCommand(const FakedClock& clock);

}  // namespace dialclock::testing
