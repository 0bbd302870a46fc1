#pragma once

#include <array>
#include <string_view>

namespace dialclock {

namespace kamenicky {

// Byte by byte from 0x80: a letter without its accents, a box or block as the ASCII line or
// mark nearest its look, a Greek letter as the Latin one it is written like.
inline constexpr std::string_view upperHalfInAscii =
    "CuedaDTc" "eELIllAA" "EzZooOuU" "yOUSLYRt" "aiounNUO" "srrR?S<>"
    "###||||+" "+||+++++" "+++|-+||" "++++|=++" "++++++++" "+++#####"
    "aBGpSsut" "FTOd8fen" "=+><()/~" "o..Vn2# ";

// Byte by byte from 0x00: the PC graphic characters of the lower control codes.
inline constexpr std::string_view controlGraphicsInAscii = " oo****.*o*MF***><|!PS-|^v><L-^v";

constexpr std::array<char, 256> asciiTable()
{
    static_assert(upperHalfInAscii.size() == 128 && controlGraphicsInAscii.size() == 32);
    std::array<char, 256> table{};
    for (int byte = 0; byte < 0x80; ++byte) table[byte] = static_cast<char>(byte);
    for (int byte = 0; byte < 0x20; ++byte) table[byte] = controlGraphicsInAscii[byte];
    table[0x7F] = '^';  // the house
    for (int byte = 0x80; byte < 0x100; ++byte) table[byte] = upperHalfInAscii[byte - 0x80];
    return table;
}

}  // namespace kamenicky

// A printable ASCII character that stands in for each byte of the Kamenický code page where a
// terminal cannot show the character itself, one cell each like the character.
inline constexpr std::array<char, 256> kamenickyAscii = kamenicky::asciiTable();

}  // namespace dialclock
