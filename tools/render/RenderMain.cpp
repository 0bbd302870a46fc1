// Draws the clock's screen for a given date and time of day: the real start-up and one redraw
// pass against a scripted clock, written as a picture.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "clock/ClockState.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "tools/render/FrameImage.h"
#include "tools/render/RenderArguments.h"

using namespace dialclock;

namespace {

// Prints the message with the usage text and returns 2, which main passes on as its exit status.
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
    // Refers into parsed, which lives until main returns.
    const RenderRequest& request = std::get<RenderRequest>(parsed);

    MemoryPlatform memory;
    memory.clock.set(request.year, request.month, request.day,
                     clockTime(request.hour, request.minute, request.second, request.hundredths));
    if (request.fontPath) {
        std::ifstream file(*request.fontPath, std::ios::binary);
        if (!file) return fail("cannot read the font " + *request.fontPath);
        // Reads at most 4096 bytes; the rest of a longer file is ignored.
        std::vector<char> bytes(FontImage::fullSize);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A short read sets the stream's fail state, but gcount still tells how much arrived. A
        // 1000-byte file keeps just those 1000 bytes; passing on the buffer's zero padding would
        // make the missing glyph rows blank instead of letting the default font supply them.
        memory.fontFile.content.assign(bytes.begin(), bytes.begin() + file.gcount());
    }
    startUp(memory.state);
    drawRedrawPass(memory.state, readClock(memory.clock.now()));
    const Screen& screen = *memory.screen;

    const bool written = request.png ? writePng(screen, request.outputPath) : writePpm(screen, request.outputPath);
    // The arguments were well formed here, so the usage text is left out and the status is 1,
    // distinct from fail's 2.
    if (!written) {
        std::cerr << "dialclock-render: cannot write " << request.outputPath << "\n";
        return 1;
    }
    return 0;
}
