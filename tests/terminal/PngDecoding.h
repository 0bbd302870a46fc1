#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dialclock::testing {

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
    std::string problem;            // empty when the file was read
};

// A PNG of palette colours (colour type 3, 1 to 8 bits a pixel, not interlaced) as the PNG format
// has it: signature, IHDR first, one PLTE before the IDATs (a whole number of entries, at least
// one and no more than the bits allow), consecutive IDATs that inflate to exactly the rows, IEND
// last, every CRC right, every index within the palette, filters 0 to 4. Other forms, and any
// critical chunk it does not know, are refused with a problem. Written apart from the clock's own
// writer so that a fault in one is not hidden by the other.
DecodedPng decodePalettePng(const std::vector<std::uint8_t>& file);

}  // namespace dialclock::testing
