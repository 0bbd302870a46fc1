#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "clock/Program.h"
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

// The display is closed, and the terminal given back, when this returns or throws.
int runOnChosenDisplay()
{
    PosixClock timeSource;
    PosixConsole console;
    PosixFontFile fontFile;
    const std::unique_ptr<DisplayDevice> device = chooseDisplayDevice();
    Platform platform{*device, *device, timeSource, console, fontFile};
    return runProgram(platform);
}

// What the system could not give the program (memory, mostly), in one line on standard error.
int reportStartFailure(const char* what)
{
    const std::string line = std::string("dialclock: ") + what + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    return 1;
}

}  // namespace

int main()
{
    // A closed pipe or a vanished terminal only loses what is written to it.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return runOnChosenDisplay();
    } catch (const std::bad_alloc&) {
        return reportStartFailure("out of memory");
    } catch (const std::exception& error) {
        return reportStartFailure(error.what());
    }
}
