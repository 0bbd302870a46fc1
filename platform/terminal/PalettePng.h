#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/Colour.h"

namespace dialclock {

class RowDeflate;

// A PNG of palette colours (colour type 3) written row by row: its palette holds only the colours
// the image uses, in the order of their indices, and its pixels take the fewest bits that tell
// those apart (1, 2 or 4). Rows are unfiltered and compressed into one IDAT: by RowDeflate, up to
// 32 KB of rows, and above that by zlib in pieces of some KB, at level 3 for rows as they are and 6
// for rows enlarged; or by zlib at a level.
//
// One writer keeps its compressor and buffers from one image to the next, so once they have grown
// to the largest image written, writing allocates nothing.
class PalettePng {
public:
    // As a level: the rows go through RowDeflate, not zlib.
    static constexpr int rowCopies = 0;

    // zlib's level, 1 (fastest) to 9 (smallest), or rowCopies.
    explicit PalettePng(int level);
    ~PalettePng();
    PalettePng(const PalettePng&) = delete;
    PalettePng& operator=(const PalettePng&) = delete;

    // Starts an image of `width` × `height` pixels whose colours are those whose bits are set in
    // `colours` (bit i for palette colour i; at least one), of rows `enlarged` times the pixels
    // they show.
    void start(int width, int height, std::uint16_t colours, int enlarged = 1);
    // The next `repeat` rows, all `indices` enlarged `scale` times: each palette colour (one of
    // those given to start()) `scale` pixels wide, the last one cut at the image's width, so
    // there are (width + scale - 1) / scale of them.
    void addRows(const ColourIndex* indices, int repeat = 1, int scale = 1);
    // The whole file, valid until the next start().
    std::string_view finish();

private:
    struct Deflater;

    void appendChunkStart(std::string_view type, std::uint32_t length);
    void appendChunkEnd(std::size_t typeOffset);
    void appendBigEndian(std::uint32_t value);

    void packRow(const ColourIndex* indices, int scale, std::uint8_t* packed);

    std::unique_ptr<Deflater> deflater_;
    std::unique_ptr<RowDeflate> rows_;  // null: zlib for every image
    bool useRows_ = false;              // this image goes through rows_
    std::string file_;
    std::vector<std::uint8_t> row_;    // the filter byte and the packed pixels
    std::vector<std::uint8_t> piece_;  // rows gathered for zlib's next call
    std::size_t pieceSize_ = 0;        // of piece_ in use
    int rowsAdded_ = 0;
    std::array<std::uint8_t, 16> local_{};  // each palette colour's index in the image's palette
    std::array<std::uint8_t, 16> table_{};  // each palette colour's packed bits, enlarged tableScale_ times
    int tableScale_ = 0;
    std::array<std::uint8_t, 256> pairs_{};  // two pixels' packed bits by both colours (first + 16 × second)
    int width_ = 0;
    int height_ = 0;
    int bits_ = 4;
    std::size_t rowBytes_ = 0;  // of packed pixels
    std::size_t dataOffset_ = 0;  // of the IDAT's type
};

}  // namespace dialclock
