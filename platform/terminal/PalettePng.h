#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "screen/Colour.h"

namespace dialclock {

// A PNG of palette colours (colour type 3) written row by row: its palette holds only the colours
// the image uses, in the order of their indices, and its pixels take the fewest bits that tell
// those apart (1, 2 or 4). Rows are unfiltered, compressed by zlib into one IDAT.
//
// One writer keeps its zlib state and buffers from one image to the next, so once they have grown
// to the largest image written, writing allocates nothing.
class PalettePng {
public:
    // zlib's level, 1 (fastest) to 9 (smallest).
    explicit PalettePng(int level);
    ~PalettePng();
    PalettePng(const PalettePng&) = delete;
    PalettePng& operator=(const PalettePng&) = delete;

    // Starts an image of `width` × `height` pixels whose colours are those whose bits are set in
    // `colours` (bit i for palette colour i; at least one).
    void start(int width, int height, std::uint16_t colours);
    // The next `repeat` rows, all `indices` (the image's width of palette colours, each one of
    // those given to start()).
    void addRows(const ColourIndex* indices, int repeat = 1);
    // The whole file, valid until the next start().
    std::string_view finish();

private:
    struct Deflater;

    void appendChunkStart(std::string_view type, std::uint32_t length);
    void appendChunkEnd(std::size_t typeOffset);
    void appendNumber(std::uint32_t value);

    std::unique_ptr<Deflater> deflater_;
    std::string file_;
    std::string row_;  // the filter byte and the packed pixels
    std::array<std::uint8_t, 16> local_{};  // each palette colour's index in the image's palette
    int width_ = 0;
    int bits_ = 4;
    std::size_t dataOffset_ = 0;  // of the IDAT's type
};

}  // namespace dialclock
