#pragma once

#include <bitset>
#include <cstddef>
#include <span>

namespace dialclock {

// The keys that were down when the window got the keyboard, by X keycode. The X server repeats a
// key held down as further presses, and SDL reports the first of them as a fresh key: none of
// them is the user's answer to the clock until the key has been let go.
class HeldXKeys {
public:
    static constexpr std::size_t keyVectorBytes = 32;

    // The key vector of XQueryKeymap or of a KeymapNotify event, bit k of it keycode k: exactly
    // these keys are held now.
    void noteDown(std::span<const char, keyVectorBytes> keyVector)
    {
        held_.reset();
        for (std::size_t keycode = 0; keycode < held_.size(); ++keycode)
            if ((static_cast<unsigned char>(keyVector[keycode / 8]) >> (keycode % 8)) & 1u) held_.set(keycode);
    }
    bool isHeld(unsigned keycode) const { return keycode < held_.size() && held_.test(keycode); }
    void released(unsigned keycode)
    {
        if (keycode < held_.size()) held_.reset(keycode);
    }

private:
    std::bitset<8 * keyVectorBytes> held_;
};

}  // namespace dialclock
