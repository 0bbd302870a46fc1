#include "platform/terminal/CellSymbols.h"

#include <string_view>

namespace dialclock {

namespace {

// By pattern: bit 0 the top half, bit 1 the bottom one.
constexpr std::array<std::string_view, 4> halfBlocks = {" ", "\u2580", "\u2584", "\u2588"};

// By pattern: bits 0 to 3 top left, top right, bottom left, bottom right.
constexpr std::array<std::string_view, 16> quadrants = {
    " ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
    "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588",
};

constexpr SubPixelPattern leftColumn = 0b010101;
constexpr SubPixelPattern rightColumn = 0b101010;
constexpr SubPixelPattern wholeSextantCell = 0b111111;

// The sextants stand in the order of their patterns, 1 to 62, less the two halves that the
// block elements have already.
void appendSextant(std::string& out, SubPixelPattern pattern)
{
    if (pattern == 0) {
        out += ' ';
        return;
    }
    if (pattern == leftColumn || pattern == rightColumn || pattern == wholeSextantCell) {
        out += pattern == leftColumn ? "\u258C" : pattern == rightColumn ? "\u2590" : "\u2588";
        return;
    }
    const int index = pattern - 1 - (pattern > leftColumn ? 1 : 0) - (pattern > rightColumn ? 1 : 0);
    // U+1FB00 + index in UTF-8; the index stays below 64, within the last byte.
    out += "\xF0\x9F\xAC";
    out += static_cast<char>(0x80 + index);
}

}  // namespace

void appendSymbol(std::string& out, CellSymbols symbols, SubPixelPattern pattern)
{
    switch (symbols) {
    case CellSymbols::halfBlocks: out += halfBlocks[pattern & 0x03]; return;
    case CellSymbols::quadrants: out += quadrants[pattern & 0x0F]; return;
    case CellSymbols::sextants: appendSextant(out, pattern & wholeSextantCell); return;
    case CellSymbols::spaces: out += ' '; return;
    }
}

}  // namespace dialclock
