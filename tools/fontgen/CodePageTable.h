#pragma once

#include <array>
#include <string_view>

namespace dialclock::fontgen {

// The Unicode character that each byte of a code page shows, byte by byte.
using CodePageTable = std::array<char32_t, 256>;

// Reads a code-page table: one line per byte, "0x8A U+00E8 NAME", the name free text; blank lines
// and lines starting with '#' are ignored. Every byte must appear exactly once. Throws a
// FontGenError naming the line for anything else.
CodePageTable parseCodePageTable(std::string_view text);

}  // namespace dialclock::fontgen
