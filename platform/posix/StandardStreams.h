#pragma once

namespace dialclock {

// Puts a file on each of the standard descriptors 0, 1 and 2 that the program was started
// without, before anything else is opened: otherwise the next file opened (the terminal, the
// font) would take that number and be read, written or reported to as a standard stream. A closed
// standard input or output is not redirected anywhere, so it becomes the controlling terminal,
// where the console's prompt waits for its key; without one, and for standard error, it becomes
// /dev/null, which loses what is written there as the closed descriptor would have.
void openClosedStandardStreams();

}  // namespace dialclock
