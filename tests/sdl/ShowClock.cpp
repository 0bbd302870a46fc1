// Runs the clock in the desktop window at a fixed time of day that moves on for a given number of
// seconds and then stands still. Once it stands still, the picture the window should show is
// written as a PPM file, for a screenshot to be compared against.
//
//   sdl_show_clock FRAME.ppm MOVING_SECONDS [surface|renderer]
//
// With "surface" or "renderer" the window starts with that way of drawing rather than an X image
// of its own. Says on the standard error which way it draws. Exits 3 when no desktop window opens; otherwise like the
// program, on a key.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "clock/Program.h"
#include "platform/sdl/SdlDisplay.h"
#include "screen/Screen.h"

using namespace dialclock;

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// 10:08:30.25 on 9 March 2024, moving with the real time for `movingSeconds`, then frozen.
class MovingThenFrozenTime final : public TimeSource {
public:
    explicit MovingThenFrozenTime(int movingSeconds) : moving_(std::chrono::seconds(movingSeconds)) {}

    LocalTime now() override
    {
        const auto elapsed = std::min<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_, moving_);
        const std::int64_t sinceMidnight = startSinceMidnight + elapsed.count();
        const std::int64_t seconds = sinceMidnight / nanosecondsPerSecond;
        LocalTime time;
        time.year = 2024;
        time.month = 3;
        time.day = 9;
        time.hour = static_cast<int>(seconds / 3600);
        time.minute = static_cast<int>(seconds / 60 % 60);
        time.second = static_cast<int>(seconds % 60);
        time.nanosecond = static_cast<std::int32_t>(sinceMidnight % nanosecondsPerSecond);
        return time;
    }

    bool frozen() const { return std::chrono::steady_clock::now() - start_ >= moving_; }

private:
    static constexpr std::int64_t startSinceMidnight = (10 * 3600 + 8 * 60 + 30) * nanosecondsPerSecond + 250'000'000;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds moving_;
};

void writePpm(const Screen& screen, const std::string& path)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << "P6\n" << Screen::width << ' ' << Screen::height << "\n255\n";
        for (int y = 0; y < Screen::height; ++y)
            for (const ColourIndex colour : screen.row(y)) {
                const Rgb rgb = palette[colour & 0x0F];
                out.put(static_cast<char>(rgb.red)).put(static_cast<char>(rgb.green)).put(static_cast<char>(rgb.blue));
            }
    }
    std::rename(partial.c_str(), path.c_str());
}

// Passes everything to the window and, the first time the clock waits after its time froze, writes
// the screen: every pass is then drawn and presented, and the picture stays as it is.
class FrameWritingDisplay final : public DisplayDevice {
public:
    FrameWritingDisplay(DisplayDevice& shown, MovingThenFrozenTime& time, std::string path)
        : shown_(shown), time_(time), path_(std::move(path)) {}

    bool enterGraphicsMode(const Screen& screen) override
    {
        screen_ = &screen;
        return shown_.enterGraphicsMode(screen);
    }
    void present() override { shown_.present(); }
    void idle(std::chrono::nanoseconds limit) override
    {
        if (!written_ && screen_ != nullptr && time_.frozen()) {
            writePpm(*screen_, path_);
            written_ = true;
        }
        shown_.idle(limit);
    }
    void restoreStartMode() override { shown_.restoreStartMode(); }
    std::string pollKey() override { return shown_.pollKey(); }

private:
    DisplayDevice& shown_;
    MovingThenFrozenTime& time_;
    const std::string path_;
    const Screen* screen_ = nullptr;
    bool written_ = false;
};

class ErrorStreamConsole final : public Console {
public:
    void write(std::string_view text) override { std::cerr << text; }
    bool isInteractive() override { return false; }
    void pauseAndDiscardKeys() override {}
    void waitForKey() override {}
};

// The committed font, so that the banner and captions are drawn with real glyphs.
class ProjectFontFile final : public FontFile {
public:
    std::variant<std::vector<std::uint8_t>, FontFileRefusal> read(std::string_view, std::size_t maxBytes) override
    {
        std::ifstream in(DIALCLOCK_FONT_PATH, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > maxBytes) bytes.resize(maxBytes);
        return bytes;
    }
};

const char* drawingName(WindowDrawing drawing)
{
    switch (drawing) {
    case WindowDrawing::sharedXImage: return "shared X image";
    case WindowDrawing::xImage: return "X image";
    case WindowDrawing::surface: return "surface";
    case WindowDrawing::renderer: return "renderer";
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string asked = argc == 4 ? argv[3] : "";
    if ((argc != 3 && argc != 4) || (argc == 4 && asked != "surface" && asked != "renderer")) {
        std::cerr << "usage: sdl_show_clock FRAME.ppm MOVING_SECONDS [surface|renderer]\n";
        return 2;
    }
    const WindowDrawing preferred = asked == "surface"    ? WindowDrawing::surface
                                    : asked == "renderer" ? WindowDrawing::renderer
                                                          : WindowDrawing::sharedXImage;
    const std::unique_ptr<DisplayDevice> window = openSdlDisplay(preferred);
    if (!window) {
        std::cerr << "no desktop window\n";
        return 3;
    }
    const auto& shown = static_cast<const SdlDisplay&>(*window);
    std::cerr << "drawing: " << drawingName(shown.drawing()) << (shown.scaledByServer() ? ", scaled by the server" : "")
              << std::endl;
    MovingThenFrozenTime time(std::stoi(argv[2]));
    FrameWritingDisplay display(*window, time, argv[1]);
    ErrorStreamConsole console;
    ProjectFontFile fontFile;
    Platform platform{display, display, time, console, fontFile};
    return runProgram(platform);
}
