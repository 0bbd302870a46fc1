/*
 * Runs the clock's loop without real waiting: idle moves the shared ScriptedClock forward, and
 * pollKey hands out a scripted key once that clock's elapsed time reaches it. Presents count only
 * between enterGraphicsMode and restoreStartMode.
 */
#include "platform/memory/MemoryDisplay.h"

#include <algorithm>
#include <stdexcept>

namespace dialclock {

bool MemoryDisplay::enterGraphicsMode(const Screen& screen)
{
    if (!canShowGraphics) return false;
    screen_ = &screen;
    inGraphicsMode = true;
    return true;
}

void MemoryDisplay::present()
{
    if (!screen_) return;
    ++presents;
    if (recordFrames) frames.push_back(std::make_unique<Screen>(*screen_));
    if (onPresent) onPresent(*screen_);
}

void MemoryDisplay::idle(std::chrono::nanoseconds limit)
{
    if (++idles > idleLimit) throw std::runtime_error("the clock idled past the test's limit");
    std::chrono::nanoseconds step = limit;
    // With a key due at 5 s, 4.7 s elapsed and a limit of 1 s, the step is 0.3 s; an overdue key
    // gives 0.
    if (!keys_.empty()) step = std::clamp(keys_.front().at - clock_.elapsed(), std::chrono::nanoseconds{0}, limit);
    clock_.advance(step);
}

void MemoryDisplay::restoreStartMode()
{
    if (inGraphicsMode) restored = true;
    inGraphicsMode = false;
    screen_ = nullptr;
}

std::string MemoryDisplay::pollKey()
{
    if (keys_.empty() || keys_.front().at > clock_.elapsed()) return {};
    std::string text = std::move(keys_.front().text);
    keys_.pop_front();
    return text;
}

void MemoryDisplay::pressKeyAfter(std::chrono::nanoseconds delay, std::string text)
{
    keys_.push_back({clock_.elapsed() + delay, std::move(text)});
    // pollKey and idle look only at the front, so the earliest key must be there; keys due
    // together keep their order.
    std::stable_sort(keys_.begin(), keys_.end(), [](const ScriptedKey& a, const ScriptedKey& b) { return a.at < b.at; });
}

}  // namespace dialclock
