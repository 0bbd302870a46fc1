#pragma once

#include "platform/DisplayDevice.h"

namespace dialclock {

// Stands in when no display can show the picture: entering graphics mode fails.
class NoDisplay final : public DisplayDevice {
public:
    bool enterGraphicsMode(const Screen&) override { return false; }
    void present() override {}
    void idle(std::chrono::nanoseconds) override {}
    void restoreStartMode() override {}
    std::string pollKey() override { return {}; }
};

}  // namespace dialclock
