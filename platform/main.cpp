#include <memory>
#include <span>

#include "clock/Program.h"
#include "platform/CommandLine.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixConsole.h"
#include "platform/posix/PosixFontFile.h"
#include "platform/sdl/SdlDisplayLoader.h"
#include "platform/terminal/TerminalDisplay.h"

using namespace dialclock;

namespace {

// The first display that can show the clock: a desktop window, else the terminal. Without
// either, entering graphics mode fails and the program says so.
std::unique_ptr<DisplayDevice> chooseDisplayDevice()
{
    if (auto window = loadSdlDisplay()) return window;
    return openTerminalDisplay();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const auto answer = answerCommandLine(std::span<const char* const>(argv + 1, argv + argc)))
        return printAnswer(*answer);
    PosixClock timeSource;
    PosixConsole console;
    PosixFontFile fontFile;
    const std::unique_ptr<DisplayDevice> device = chooseDisplayDevice();
    Platform platform{*device, *device, timeSource, console, fontFile};
    return runProgram(platform);
}
