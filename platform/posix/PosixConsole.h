#pragma once

#include "platform/Console.h"

namespace dialclock {

// Standard input and output.
class PosixConsole final : public Console {
public:
    void write(std::string_view text) override;
    bool isInteractive() override;
    void pauseAndDiscardKeys() override;
    void waitForKey() override;

private:
    bool quiet_ = false;  // from the pause before the key until the key
};

}  // namespace dialclock
