#pragma once

#include <string>

namespace dialclock {

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Never waits. A pending keystroke is taken out of the buffer and returned as a non-empty
    // text: its character, or two characters for a key that has none. Empty when no key is
    // waiting. When the keyboard is gone for good (its terminal hung up, its window closed) it
    // returns a non-empty text too, so that the clock ends.
    virtual std::string pollKey() = 0;
};

}  // namespace dialclock
