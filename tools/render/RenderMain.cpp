// Draws the clock's screen for a given date and time of day: the real start-up and one redraw
// pass against a scripted clock, written as a picture.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "clock/Clock.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryDisplay.h"
#include "text/DefaultFont.h"
#include "tools/render/FrameImage.h"
#include "tools/render/RenderArguments.h"

using namespace dialclock;

namespace {

int fail(const std::string& message)
{
    std::cerr << "dialclock-render: " << message << "\n" << renderUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto parsed = parseRenderArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* message = std::get_if<std::string>(&parsed)) return fail(*message);
    const RenderRequest& request = std::get<RenderRequest>(parsed);

    MemoryFontFile fontFile;
    if (request.fontPath) {
        std::ifstream file(*request.fontPath, std::ios::binary);
        if (!file) return fail("cannot read the font " + *request.fontPath);
        std::vector<char> bytes(FontImage::fullSize);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fontFile.content.assign(bytes.begin(), bytes.begin() + file.gcount());
    } else {
        const auto font = defaultFontImage();
        fontFile.content.assign(font.begin(), font.end());
    }

    ScriptedClock clock(request.year, request.month, request.day,
                        clockTime(request.hour, request.minute, request.second, request.hundredths));
    MemoryDisplay display(clock);
    MemoryConsole console;
    Platform platform{display, display, clock, console, fontFile};
    const auto screen = std::make_unique<Screen>();
    Clock state{platform, *screen, {}, makeDialGeometry(), {}};
    startUp(state);
    drawRedrawPass(state, readClock(clock.now()));

    const bool written = request.png ? writePng(*screen, request.outputPath) : writePpm(*screen, request.outputPath);
    if (!written) {
        std::cerr << "dialclock-render: cannot write " << request.outputPath << "\n";
        return 1;
    }
    return 0;
}
