/*
 * Ends the program, either by just restoring the display or by first writing an error report and,
 * on an interactive console, waiting for a key.
 */
#include "clock/ProgramEnd.h"

#include <cstdio>

namespace dialclock {

namespace {

constexpr char lineBreak[] = "\r\n";
constexpr char moduleName[] = "ZOBRIK1 ";

std::string formatAddress(CodeAddress address)
{
    // Exactly fits "1000:00A7": nine characters and the terminating zero.
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{address.segment}, unsigned{address.offset});
    return text;
}

}  // namespace

std::string fatalErrorReport(const FatalError& error)
{
    return lineBreak + error.message + " in " + "module " + moduleName + " at address " + formatAddress(error.address) +
           lineBreak;
}

void endProgram(Platform& platform) { platform.display.restoreStartMode(); }

void reportFatalError(Platform& platform, const FatalError& error)
{
    Console& console = platform.console;
    if (platform.display.coversConsole()) platform.display.restoreStartMode();
    console.write(fatalErrorReport(error));
    if (console.isInteractive()) {
        console.write(std::string(lineBreak) + "Hit any key to return to system");
        console.pauseAndDiscardKeys();
        console.waitForKey();
        console.write(lineBreak);
    }
    // The first restore for a display that does not cover the console, but the second for one that
    // does, so restoreStartMode must bear being called twice.
    platform.display.restoreStartMode();
}

}  // namespace dialclock
