#pragma once

#include <functional>

namespace dialclock::testing {

// Asks `done` every tenth of a second until it holds, for at most `seconds`; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds);

}  // namespace dialclock::testing
