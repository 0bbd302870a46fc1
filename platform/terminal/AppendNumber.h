#pragma once

#include <charconv>
#include <string>

namespace dialclock {

// Writes `value` in decimal at `at`, which has room for 11 characters, and returns the end.
inline char* putNumber(char* at, int value) { return std::to_chars(at, at + 11, value).ptr; }

// Appends `value` in decimal, without a string of its own: escape sequences carry many numbers a
// pass.
inline void appendNumber(std::string& out, int value)
{
    char digits[11];
    out.append(digits, putNumber(digits, value));
}

}  // namespace dialclock
