#include "RealTerminal.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace dialclock::testing {

namespace {

const std::vector<std::string> kittyOptions = {"kitty", "--config", "NONE", "-o", "shell_integration=disabled",
                                               "-o", "confirm_os_window_close=0", "-o", "window_padding_width=0",
                                               "-o", "remember_window_size=no"};

std::vector<std::string> joined(std::vector<std::string> words, const std::vector<std::string>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// kitty cells are 9 × 18 pixels here; a window of whole cells holds the picture and one row more.
TerminalKind makeKitty(int scale)
{
    TerminalKind kind;
    kind.name = scale == 1 ? "kitty" : "kitty-" + std::to_string(scale) + "x";
    kind.needs = {"kitty"};
    const int width = scale == 1 ? 660 : scale == 2 ? 1300 : 1940;
    const int height = scale == 1 ? 520 : scale == 2 ? 1000 : 1480;
    if (scale == 3) kind.screen = {2000, 1560};
    kind.sized = joined(kittyOptions, {"-o", "initial_window_width=" + std::to_string(width), "-o",
                                       "initial_window_height=" + std::to_string(height)});
    kind.unsized = kittyOptions;
    kind.environment = {{"LIBGL_ALWAYS_SOFTWARE", "1"}};
    kind.scale = scale;
    return kind;
}

}  // namespace

const TerminalKind& kitty()
{
    static const TerminalKind kind = makeKitty(1);
    return kind;
}

const TerminalKind& kittyDoubled()
{
    static const TerminalKind kind = makeKitty(2);
    return kind;
}

const TerminalKind& kittyTripled()
{
    static const TerminalKind kind = makeKitty(3);
    return kind;
}

const TerminalKind& konsole()
{
    static const TerminalKind kind = [] {
        TerminalKind kind;
        kind.name = "konsole";
        kind.needs = {"konsole"};
        // The size hint Konsole shows for a second after a resize lies over the picture.
        kind.sized = {"konsole", "--nofork", "-p", "ShowTerminalSizeHint=false", "-geometry", "900x600+0+0"};
        kind.unsized = {"konsole", "--nofork", "-p", "ShowTerminalSizeHint=false"};
        kind.runs = {"-e"};
        kind.environment = {{"QT_QPA_PLATFORM", "xcb"}};
        return kind;
    }();
    return kind;
}

// Konsole's window at 2x and 3x: its cells are 8 x 17 here, so at 2x every other cell row ends
// inside an enlarged pixel. At 3x it has 90 rows: the 87 that hold whole pixels of the picture,
// centred, clear of the bottom row, so that Konsole enlarges the picture itself.
const TerminalKind& konsoleEnlarged(int scale)
{
    static const auto make = [](int scale) {
        TerminalKind kind = konsole();
        kind.name = "konsole-" + std::to_string(scale) + "x";
        const std::string geometry = scale == 2 ? "1400x1100+0+0" : "2040x1600+0+0";
        kind.sized = {"konsole", "--nofork", "-p", "ShowTerminalSizeHint=false", "-geometry", geometry};
        kind.screen = scale == 2 ? Desktop::Size{1500, 1200} : Desktop::Size{2100, 1700};
        kind.scale = scale;
        return kind;
    };
    static const TerminalKind doubled = make(2), tripled = make(3);
    return scale == 2 ? doubled : tripled;
}

const TerminalKind& xtermVt340()
{
    static const TerminalKind kind = [] {
        TerminalKind kind;
        kind.name = "xterm";
        kind.needs = {"xterm"};
        kind.files = {"/usr/share/fonts/X11/misc/6x13.pcf.gz"};  // xfonts-base: the half blocks in "fixed"
        kind.sized = {"xterm", "-ti", "vt340", "-geometry", "120x45+0+0"};
        kind.unsized = {"xterm", "-ti", "vt340"};
        kind.runs = {"-e"};
        kind.colours = ColourMatch::WithinOne;
        return kind;
    }();
    return kind;
}

// xterm with its sixel limit raised, at 2x on cells of 6 x 13 pixels: 13 cuts through enlarged
// pixels, which patches must not leave stale.
const TerminalKind& xtermDoubled()
{
    static const TerminalKind kind = [] {
        TerminalKind kind = xtermVt340();
        kind.name = "xterm-2x";
        kind.sized = {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000", "-geometry", "319x83+0+0"};
        kind.unsized = {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 2000x2000"};
        kind.screen = {1940, 1100};
        kind.scale = 2;
        return kind;
    }();
    return kind;
}

const TerminalKind& mlterm()
{
    static const TerminalKind kind = [] {
        TerminalKind kind;
        kind.name = "mlterm";
        kind.needs = {"mlterm"};
        kind.sized = {"mlterm", "-g", "70x28+0+0"};
        kind.unsized = {"mlterm"};
        kind.runs = {"-e"};
        kind.colours = ColourMatch::WithinOne;
        // Its 24-bit colours go through its 256-colour table: 85 and 170 come out as 95 and 175.
        kind.characterColourSlack = 10;
        return kind;
    }();
    return kind;
}

const TerminalKind& foot()
{
    static const TerminalKind kind = [] {
        TerminalKind kind;
        kind.name = "foot";
        kind.needs = {"foot", "weston", "xdotool"};
        kind.sized = {"foot"};
        kind.unsized = {"foot"};
        kind.wayland = Desktop::Size{700, 540};
        kind.colours = ColourMatch::WithinOne;
        return kind;
    }();
    return kind;
}

std::string missingPrograms(const TerminalKind& kind)
{
    std::string missing;
    for (const auto& program : joined(kind.needs, {"Xvfb", "import"}))
        if (!programInstalled(program)) missing += (missing.empty() ? "" : ", ") + program;
    for (const auto& file : kind.files)
        if (!std::filesystem::exists(file)) missing += (missing.empty() ? "" : ", ") + file;
    if (libfaketimePath().empty()) missing += std::string(missing.empty() ? "" : ", ") + "libfaketime";
    return missing;
}

std::string libfaketimePath()
{
    const std::string library = DIALCLOCK_LIBFAKETIME;
    return !library.empty() && std::filesystem::exists(library) ? library : std::string{};
}

// DIALCLOCK_PROGRAM names another build of the program to judge, for comparing builds.
std::string programPath()
{
    const char* other = std::getenv("DIALCLOCK_PROGRAM");
    return other && *other ? other : DIALCLOCK_BINARY;
}

SettledShot settledShot(const RealTerminal& terminal, double boundSeconds)
{
    SettledShot settled;
    std::optional<Screenshot> previous;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        auto shot = terminal.desktop().screenshot();
        if (shot) {
            settled.dial = yellowBox(*shot);
            if (roundDial(*shot, settled.dial) && previous && previous->rgb == shot->rgb) {
                settled.shot = std::move(shot);
                break;
            }
        }
        previous = std::move(shot);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return settled;
}

std::vector<std::string> clockCommand(const FakedClock& clock)
{
    // libfaketime names its shared-memory objects after the process id, and will not start where a
    // process of the same id, ended by a signal, left its own behind. The shell's id is the
    // clock's (exec keeps it) and nobody else's while it lives, so whatever carries it is stale.
    // A sanitized program wants its runtime loaded first, and libfaketime comes before it.
    return {"sh", "-c", "rm -f /dev/shm/faketime_shm_$$ /dev/shm/sem.faketime_sem_$$; exec \"$@\"", "sh",
            "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-C", DIALCLOCK_DATA_DIR, "TZ=UTC",
            "LD_PRELOAD=" + libfaketimePath(),
            "FAKETIME=" + (clock.speed == 0 ? clock.start : "@" + clock.start + " x" + std::to_string(clock.speed)),
            "FAKETIME_DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=verify_asan_link_order=0", programPath()};
}

RealTerminal::RealTerminal(const TerminalKind& kind, bool defaultSize, const std::vector<std::string>& command)
    : RealTerminal(kind, defaultSize, [&](const std::filesystem::path&) { return command; })
{
}

RealTerminal::RealTerminal(const TerminalKind& kind, bool defaultSize, const CommandInHome& command)
    : desktop_(kind.screen, defaultSize && kind.wayland ? std::optional<Desktop::Size>({1024, 768}) : kind.wayland, !defaultSize)
{
    ChildLaunch launch;
    launch.command = joined(joined(defaultSize ? kind.unsized : kind.sized, kind.runs), command(desktop_.home()));
    launch.directory = desktop_.home();
    launch.set = desktop_.environment();
    launch.set.insert(launch.set.end(), kind.environment.begin(), kind.environment.end());
    launch.set.emplace_back("PS1", "clock-test$ ");
    launch.unset = {"TMUX", "STY", "COLORTERM", "LD_PRELOAD", "FAKETIME*", "ENV", "LC_*", "LANGUAGE"};
    if (!kind.wayland) launch.unset.emplace_back("WAYLAND_DISPLAY");
    launch.log = desktop_.home() / "terminal.log";
    terminal_ = std::make_unique<ChildProcess>(launch);
}

RealTerminal::~RealTerminal() { terminal_.reset(); }

std::string RealTerminal::log() const
{
    std::ifstream in(desktop_.home() / "terminal.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace dialclock::testing

namespace dialclock::testing {

void RealTerminal::keepScreenshot(const std::string& name) const
{
    const char* folder = std::getenv("DIALCLOCK_SCREENSHOT_DIR");
    if (folder && *folder) desktop_.saveScreenshot(std::filesystem::path(folder) / (name + ".png"));
}

}  // namespace dialclock::testing
