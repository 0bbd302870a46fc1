#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace dialclock {

// Appends `value` in decimal, without a string of its own: escape sequences carry many numbers a
// pass.
inline void appendNumber(std::string& out, int value)
{
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace dialclock
