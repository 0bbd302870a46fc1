#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/DisplayDevice.h"
#include "platform/FontFile.h"
#include "platform/memory/ScriptedTimeSource.h"
#include "screen/Screen.h"

namespace dialclock {

// A display in memory with a scripted keyboard. It records what it was asked to do; idling moves
// the scripted clock on, to the end of the wait or to the moment the next key is pressed.
class MemoryDisplay final : public DisplayDevice {
public:
    explicit MemoryDisplay(ScriptedTimeSource& clock) : clock_(clock) {}

    bool enterGraphicsMode(const Screen& screen) override;
    void present() override;
    void idle(std::chrono::nanoseconds limit) override;
    void restoreStartMode() override;
    std::string pollKey() override;

    // A key pressed once `delay` has passed on the clock from now.
    void pressKeyAfter(std::chrono::nanoseconds delay, std::string text);
    // A key that is waiting at once.
    void pressKey(std::string text) { pressKeyAfter(std::chrono::nanoseconds{0}, std::move(text)); }

    bool canShowGraphics = true;
    bool recordFrames = false;
    // Idle calls allowed before the display gives up, so a test with no end key cannot hang.
    int idleLimit = 1'000'000;

    bool inGraphicsMode = false;
    bool restored = false;
    int presents = 0;
    int idles = 0;
    std::vector<std::unique_ptr<Screen>> frames;       // when recordFrames
    std::function<void(const Screen&)> onPresent;      // called after every present

private:
    struct ScriptedKey {
        std::chrono::nanoseconds at;
        std::string text;
    };

    ScriptedTimeSource& clock_;
    const Screen* screen_ = nullptr;
    std::deque<ScriptedKey> keys_;
};

// A console that keeps what is written to it.
class MemoryConsole final : public Console {
public:
    void write(std::string_view text) override { output += text; }
    bool isInteractive() override { return interactive; }
    void pauseAndDiscardKeys() override { output += "<pause and discard>"; }
    void waitForKey() override { output += "<key>"; }

    bool interactive = false;
    std::string output;
};

// A font file with given content, or one that refuses to open.
class MemoryFontFile final : public FontFile {
public:
    std::variant<std::vector<std::uint8_t>, FontFileRefusal> read(std::string_view name, std::size_t maxBytes) override
    {
        requestedName = name;
        requestedBytes = maxBytes;
        if (refusal) return *refusal;
        return std::vector<std::uint8_t>(content.begin(),
                                         content.begin() + static_cast<std::ptrdiff_t>(std::min(maxBytes, content.size())));
    }

    std::vector<std::uint8_t> content;
    std::optional<FontFileRefusal> refusal;
    std::string requestedName;
    std::size_t requestedBytes = 0;
};

}  // namespace dialclock
