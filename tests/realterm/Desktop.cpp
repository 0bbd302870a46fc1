/*
 * Runs a private Xvfb server and, on request, a weston nested in it, with a fresh temporary home,
 * and takes pictures of the X root window. The constructor's order matters: folders first, then
 * the server, then its display number, and only then weston, whose environment is built from that
 * number. Screenshots go through the X server in both cases, so a Wayland client is seen as weston
 * draws it.
 */
#include "Desktop.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace dialclock::testing {

namespace {

std::filesystem::path temporaryFolder()
{
    // mkdtemp replaces the six X's in place, so this must be a writable string, and it holds the
    // real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dialclock-desktop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Xvfb writes the display number it chose, then a newline, once it accepts clients.
std::string readDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each poll waits at most 200 ms, so the deadline is checked even while the server stays
    // silent. End of file before the newline leaves the loop and throws.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 200) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return number;
        number += c;
    }
    throw std::runtime_error("Xvfb gave no display number");
}

bool readPpm(FILE* in, Screenshot& shot)
{
    int maxValue = 0;
    if (std::fscanf(in, "P6 %d %d %d", &shot.width, &shot.height, &maxValue) != 3 || maxValue != 255) return false;
    // One whitespace byte ends the header and fscanf leaves it unread. Skipping more could swallow
    // pixel bytes that happen to look like whitespace.
    std::fgetc(in);
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    return std::fread(shot.rgb.data(), 1, shot.rgb.size(), in) == shot.rgb.size();
}

}  // namespace

Desktop::Desktop(Size screen, std::optional<Size> waylandOutput, bool kiosk) : home_(temporaryFolder())
{
    std::filesystem::create_directories(home_ / "run");
    std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe failed");
    ChildLaunch xvfb;
    // -noreset: a server that resets when its last client leaves drops a client connecting meanwhile.
    xvfb.command = {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-nolisten", "tcp", "-noreset", "-screen", "0",
                    std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24"};
    xvfb.log = home_ / "xvfb.log";
    server_ = std::make_unique<ChildProcess>(xvfb);
    // While this process holds the write end open, the read end never reports end of file, and a
    // server that died early would cost the full 30 seconds.
    close(pipe[1]);
    try {
        display_ = ":";
        display_ += readDisplayNumber(pipe[0]);
    } catch (...) {
        close(pipe[0]);
        throw;
    }
    close(pipe[0]);
    if (!waylandOutput) return;

    // A name set here also makes environment() add WAYLAND_DISPLAY; without weston it stays empty.
    waylandSocket_ = "dialclock-" + std::to_string(getpid());
    ChildLaunch weston;
    weston.command = {"weston", "--backend=x11-backend.so", kiosk ? "--shell=kiosk-shell.so" : "--shell=desktop-shell.so", "--idle-time=0",
                      "--socket=" + waylandSocket_, "--width=" + std::to_string(waylandOutput->width),
                      "--height=" + std::to_string(waylandOutput->height)};
    weston.set = environment();
    weston.log = home_ / "weston.log";
    compositor_ = std::make_unique<ChildProcess>(weston);
    const auto socket = home_ / "run" / waylandSocket_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The socket file appearing is the sign that weston is up. Checking running() ends the wait
    // early if weston exits.
    while (!std::filesystem::exists(socket)) {
        if (std::chrono::steady_clock::now() > deadline || !compositor_->running())
            throw std::runtime_error("weston did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // weston draws its pointer into the picture; the X pointer's corner of its window moves it out.
    const std::string corner = std::to_string(waylandOutput->width - 1) + " " + std::to_string(waylandOutput->height - 1);
    (void)std::system(("DISPLAY=" + display_ + " xdotool mousemove " + corner + " >/dev/null 2>&1").c_str());
}

Desktop::~Desktop()
{
    // Weston is a client of the X server, so it goes first. The folder goes last, since both
    // processes keep their logs in it.
    compositor_.reset();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

std::vector<std::pair<std::string, std::string>> Desktop::environment() const
{
    std::vector<std::pair<std::string, std::string>> set = {
        {"DISPLAY", display_},
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_CACHE_HOME", (home_ / "cache").string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_RUNTIME_DIR", (home_ / "run").string()},
        {"TZ", "UTC"},
        {"LANG", "C.UTF-8"},
    };
    if (!waylandSocket_.empty()) set.emplace_back("WAYLAND_DISPLAY", waylandSocket_);
    return set;
}

std::optional<Screenshot> Desktop::screenshot() const
{
    const std::string command = "import -display " + display_ + " -window root -depth 8 ppm:- 2>/dev/null";
    FILE* in = popen(command.c_str(), "r");
    if (!in) return std::nullopt;
    Screenshot shot;
    const bool read = readPpm(in, shot);
    // pclose waits for import and returns its exit status, so a complete picture from a failed run
    // is rejected too.
    const int status = pclose(in);
    if (!read || status != 0) return std::nullopt;
    return shot;
}

void Desktop::saveScreenshot(const std::filesystem::path& png) const
{
    const std::string command = "import -display " + display_ + " -window root -depth 8 '" + png.string() + "' 2>/dev/null";
    (void)std::system(command.c_str());
}

}  // namespace dialclock::testing
