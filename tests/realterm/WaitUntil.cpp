/*
 * Polls against a steady-clock deadline. The condition is asked before the time is checked, so
 * even zero seconds allows it one try.
 */
#include "WaitUntil.h"

#include <chrono>
#include <thread>

namespace dialclock::testing {

bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace dialclock::testing
