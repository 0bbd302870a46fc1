#pragma once

#include <string>

#include "platform/FatalError.h"
#include "platform/Platform.h"

namespace dialclock {

// The report's one line: CR LF, the message, where it happened, CR LF.
std::string fatalErrorReport(const FatalError& error);

// Returns the display to the mode it showed at start. The program then exits with status 0.
void endProgram(Platform& platform);

// Reports the error on the console, asks for a key when the console is interactive, and returns
// the display to its start mode. A display that covers the console (a full-screen window, the
// picture on the console's own terminal) is returned first, so that the report and the prompt are
// seen where the user is looking and the report stays readable afterwards. The program then exits
// with status 1.
void reportFatalError(Platform& platform, const FatalError& error);

}  // namespace dialclock
