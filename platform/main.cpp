#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "clock/Program.h"
#include "platform/CommandLine.h"
#include "platform/posix/PosixConsole.h"
#include "platform/posix/PosixFontFile.h"
#include "platform/posix/PosixTimeSource.h"
#include "platform/posix/StandardStreams.h"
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
    PosixTimeSource timeSource;
    PosixConsole console;
    PosixFontFile fontFile;
    const std::unique_ptr<DisplayDevice> device = chooseDisplayDevice();
    device->watchWhileIdle(timeSource);
    Platform platform{*device, *device, timeSource, console, fontFile};
    return runProgram(platform);
}

// What the system could not give the program (memory, mostly), in one line on standard error,
// written without asking for memory.
int reportStartFailure(const char* what)
{
    for (const std::string_view piece : {std::string_view("dialclock: "), std::string_view(what), std::string_view("\n")})
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, piece.data(), piece.size());
    return 1;
}

// Without memory even for an exception, the C++ runtime ends the program here instead.
[[noreturn]] void onTerminate()
{
    restoreHeldTerminal();
    const char* what = "out of memory";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
            what = "unexpected error";
        }
    }
    reportStartFailure(what);
    ::_exit(1);
}

}  // namespace

int main(int argc, char* argv[])
{
    openClosedStandardStreams();
    std::set_terminate(onTerminate);
    // A closed pipe or a vanished terminal only loses what is written to it.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        if (const auto answer = answerCommandLine(std::span<const char* const>(argv + 1, argv + argc)))
            return printAnswer(*answer);
        return runOnChosenDisplay();
    } catch (const std::bad_alloc&) {
        return reportStartFailure("out of memory");
    } catch (const std::exception& error) {
        return reportStartFailure(error.what());
    }
}
