#pragma once

namespace dialclock {

// Xlib's default answer to a protocol error (a request naming a window that has just gone, say)
// is to print it and end the process. For a clock one refused request is no reason to stop:
// from this call on such errors are ignored. A lost connection still ends the program.
void ignoreXProtocolErrors();

}  // namespace dialclock
