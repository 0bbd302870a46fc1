#pragma once

#include <string>

#include "platform/terminal/AppendNumber.h"
#include "platform/terminal/EscapeSequences.h"

namespace dialclock {

// Appends the move of the cursor to (column, row), both from 0, without a string of its own: it
// is written many times a pass.
inline void appendCursorMove(std::string& out, int column, int row)
{
    out += controlSequenceStart;
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

}  // namespace dialclock
