#pragma once

#include <stdexcept>

namespace dialclock::fontgen {

// Anything that stops the font image from being made: an unreadable or malformed input, a glyph
// the font lacks or cannot fit in the cell, an output that cannot be written. The message is a
// sentence for the user, without the program's name.
class FontGenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dialclock::fontgen
