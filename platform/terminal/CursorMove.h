#pragma once

#include <charconv>
#include <string>

namespace dialclock {

// Appends the move of the cursor to (column, row), both from 0, without a string of its own: it
// is written many times a pass.
inline void appendCursorMove(std::string& out, int column, int row)
{
    const auto appendNumber = [&out](int number) {
        char digits[12];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    };
    out += "\x1b[";
    appendNumber(row + 1);
    out += ';';
    appendNumber(column + 1);
    out += 'H';
}

}  // namespace dialclock
