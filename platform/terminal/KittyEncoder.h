#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/IndexImage.h"
#include "platform/terminal/PalettePng.h"
#include "screen/Rect.h"

namespace dialclock {

class Screen;

// kitty's graphics protocol: each image a PNG of the palette colours it uses (PalettePng), base64
// in chunks of at most 4096 bytes. A PNG holds its own size, so no command gives one.
// Every command asks for no reply (q=2) and leaves the cursor where it is (C=1). Every chunk of a
// command names what it belongs to (the action, the image, the frame): kitty drops a frame edit
// whose later chunks do not, and other terminals drop a chunked image without its id.
//
// One encoder keeps its compressor and buffers from one command to the next, so once they have
// grown to the largest command sent, encoding allocates nothing. Commands are appended to `out`.
class KittyEncoder {
public:
    // On the clock's pieces RowDeflate writes about 2 % less than zlib's level 6 in about half its
    // time (level 6 is within a twentieth of level 9's bytes for a third of 9's time).
    static constexpr int defaultLevel = PalettePng::rowCopies;

    // PalettePng::rowCopies, or zlib's level, 1 (fastest) to 9 (smallest).
    explicit KittyEncoder(int level = defaultLevel);
    ~KittyEncoder();
    KittyEncoder(const KittyEncoder&) = delete;
    KittyEncoder& operator=(const KittyEncoder&) = delete;

    // The whole screen enlarged `scale` times as image `imageId`, shown at the cursor at depth
    // `z` (below zero: text written later, an error report, stays readable over it).
    void transmit(std::string& out, const Screen& screen, int scale, int imageId, int z);

    // The screen's pixels in `area` (black beyond the screen) as an image of their own, shown at
    // the cursor at depth `z` over `columns` x `rows` cells: the terminal enlarges it to fill them.
    void placeToFill(std::string& out, const Screen& screen, const Rect& area, int columns, int rows, int imageId, int z);

    // The picture's pixels in `area`, given in the terminal's pixels of the picture enlarged
    // `scale` times (black beyond it), as an image of their own shown at the cursor at depth `z`.
    void placeEnlarged(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId, int z);

    // Replaces the pixels of `area` (screen pixels) in the shown image `imageId`, in place.
    void edit(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId);

    // The same for a picture of its own size (a reduced screen), its pixels as they are.
    void transmitImage(std::string& out, const IndexImage& image, int imageId, int z);
    void editImage(std::string& out, const IndexImage& image, const Rect& area, int imageId);
    // `area` of such a picture as an image of its own shown at the cursor at depth `z`.
    void placeImagePart(std::string& out, const IndexImage& image, const Rect& area, int imageId, int z);

private:
    // `area` of the rows that start at `pixels`, `stride` apart.
    void encodePixels(const ColourIndex* pixels, std::size_t stride, const Rect& area, int scale);
    void encodeEnlarged(const Screen& screen, const Rect& area, int scale);
    std::uint16_t coloursAndRuns(const ColourIndex* pixelRows, std::size_t stride, const Rect& area);
    void enlargeRow(const ColourIndex* pixels, int left, int width, int scale);
    void setTransmitKeys(int imageId, int z);
    void setEditKeys(int x, int y, int imageId);
    void appendChunked(std::string& out) const;

    PalettePng png_;
    std::vector<ColourIndex> row_;  // one enlarged row
    std::vector<int> runs_;         // of rows that repeat the one above, in an image's source
    std::string keys_;          // of the first chunk
    std::string continuation_;  // of every later chunk
    std::string payload_;       // base64 of the PNG
};

// Deletes image `imageId` and frees its data.
std::string kittyDelete(int imageId);
void appendKittyDelete(std::string& out, int imageId);

// Deletes every image on the screen and frees their data.
inline constexpr char kittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace dialclock
