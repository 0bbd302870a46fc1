#pragma once

#include <string_view>

namespace dialclock {

// The standard input and output, where a fatal error is reported.
class Console {
public:
    virtual ~Console() = default;

    virtual void write(std::string_view text) = 0;

    // True when neither the standard input nor the standard output is redirected away from the
    // console: only then is the user asked for a key after a report.
    virtual bool isInteractive() = 0;

    // A short pause, then every keystroke already waiting is discarded.
    virtual void pauseAndDiscardKeys() = 0;

    // Waits for one keystroke, without echo.
    virtual void waitForKey() = 0;
};

}  // namespace dialclock
