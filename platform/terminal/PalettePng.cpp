#include "platform/terminal/PalettePng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/terminal/RowDeflate.h"
#include "screen/PixelWords.h"

namespace dialclock {

namespace {

constexpr char signature[] = "\x89PNG\r\n\x1a\n";
constexpr int colourTypePalette = 3;

// An 8 KB window and an 8192-entry hash: an image's rows are a few hundred bytes at most and repeat
// row by row, and resetting for each image clears 16 KB instead of 64. A smaller hash costs more
// time in longer chains than it saves in clearing.
constexpr int windowBits = 13;
constexpr int memoryLevel = 6;
// RowDeflate keeps a whole image, and a place for each of its bytes in its search: the larger
// images (the whole picture, sent when it is first shown, resized or replaced) go to zlib, whose
// memory does not grow with them.
constexpr std::size_t rowCopiesUpTo = 32 * 1024;
// On the whole clock face as it is, level 3 writes a tenth more than level 6 in a third of its
// time; enlarged twice, a third more, so those stay at 6 (which finds each row again whole).
constexpr int largeImageLevel = 3;
constexpr int largeEnlargedImageLevel = 6;
// Rows go to zlib this many bytes at a time: few calls, and a buffer that stays in the cache.
constexpr std::size_t pieceBytes = 4096;

// PNG's CRC-32 (ISO 3309), a byte at a time from a 1 KB table: zlib's own reads tables of 17 KB,
// which a second's sleep leaves out of the cache, for the few hundred bytes of an image's chunks.
constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        std::uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit) value = value & 1 ? 0xEDB88320u ^ value >> 1 : value >> 1;
        table[byte] = value;
    }
    return table;
}();

std::uint32_t crcOf(const char* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = crcTable[(crc ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ crc >> 8;
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

// One zlib stream, reset for each image.
struct PalettePng::Deflater {
    explicit Deflater(int level)
    {
        const int status = deflateInit2(&stream, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib could not start");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `size` bytes of `data` compressed, appended to `out`.
    void run(const std::uint8_t* data, std::size_t size, int flush, std::string& out)
    {
        stream.next_in = const_cast<Bytef*>(data);  // zlib's interface predates const; it only reads
        stream.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) throw std::runtime_error("zlib could not compress an image");
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    z_stream stream{};
    std::uint8_t buffer[8192];
};

PalettePng::PalettePng(int level)
{
    if (level == rowCopies) {
        rows_ = std::make_unique<RowDeflate>();
        rows_->reserve(rowCopiesUpTo);
    }
    deflater_ = std::make_unique<Deflater>(level == rowCopies ? largeImageLevel : level);
}

PalettePng::~PalettePng() = default;

void PalettePng::appendBigEndian(std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    file_.append(bytes, 4);
}

void PalettePng::appendChunkStart(std::string_view type, std::uint32_t length)
{
    appendBigEndian(length);
    file_ += type;
}

// The CRC of the chunk's type and data, which run from `typeOffset` to the end of the file.
void PalettePng::appendChunkEnd(std::size_t typeOffset)
{
    appendBigEndian(crcOf(file_.data() + typeOffset, file_.size() - typeOffset));
}

void PalettePng::start(int width, int height, std::uint16_t colours, int enlarged)
{
    if (colours == 0) colours = 1;
    const int count = std::popcount(colours);
    bits_ = count <= 2 ? 1 : count <= 4 ? 2 : 4;
    width_ = width;
    height_ = height;
    rowBytes_ = (static_cast<std::size_t>(width) * bits_ + 7) / 8;
    const std::size_t stride = 1 + rowBytes_;
    // Room for a row of this width in any number of colours: a picture of few colours first, of
    // more later, allocates nothing then.
    const std::size_t widest = 1 + (static_cast<std::size_t>(width) * 4 + 7) / 8;
    if (row_.size() < stride) row_.resize(widest);
    if (piece_.size() < std::max(pieceBytes, stride)) piece_.resize(std::max(pieceBytes, widest));
    pieceSize_ = 0;
    rowsAdded_ = 0;
    tableScale_ = 0;

    file_.clear();
    file_.append(signature, sizeof signature - 1);
    std::size_t type = file_.size() + 4;
    appendChunkStart("IHDR", 13);
    appendBigEndian(static_cast<std::uint32_t>(width));
    appendBigEndian(static_cast<std::uint32_t>(height));
    const char header[5] = {char(bits_), char(colourTypePalette), 0, 0, 0};  // compression, filter, no interlace
    file_.append(header, 5);
    appendChunkEnd(type);

    type = file_.size() + 4;
    appendChunkStart("PLTE", static_cast<std::uint32_t>(count * 3));
    std::uint8_t next = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if ((colours >> i & 1) == 0) continue;
        local_[i] = next++;
        const char rgb[3] = {char(palette[i].red), char(palette[i].green), char(palette[i].blue)};
        file_.append(rgb, 3);
    }
    appendChunkEnd(type);
    // Only pairs of the image's colours are ever looked up.
    for (unsigned first = 0; first < 16; ++first) {
        if ((colours >> first & 1) == 0) continue;
        for (unsigned second = 0; second < 16; ++second)
            if ((colours >> second & 1) != 0) pairs_[first | second << 4] = static_cast<std::uint8_t>(local_[first] << bits_ | local_[second]);
    }

    dataOffset_ = file_.size() + 4;
    appendChunkStart("IDAT", 0);  // its length is written when it is known
    useRows_ = rows_ && stride * static_cast<std::size_t>(height) <= rowCopiesUpTo;
    if (useRows_) {
        rows_->start(stride);
        return;
    }
    deflateReset(&deflater_->stream);
    if (rows_)  // the level is the clock's choice, not one given
        deflateParams(&deflater_->stream, enlarged > 1 ? largeEnlargedImageLevel : largeImageLevel, Z_DEFAULT_STRATEGY);
}

namespace {

constexpr std::uint8_t filterNone = 0;

// `count` values of `bits` bits each (bits 1, 2, 4 or 8), `table[index]` for each palette index,
// the first in the high bits of the first byte; a last byte not filled is padded with zeros.
template <int bits>
std::uint8_t packByte(const ColourIndex* indices, const std::uint8_t* table)
{
    unsigned byte = 0;
    for (int i = 0; i < 8 / bits; ++i) byte = byte << bits | table[indices[i] & 0x0F];
    return static_cast<std::uint8_t>(byte);
}

template <int bits>
void pack(const ColourIndex* indices, int count, const std::uint8_t* table, std::uint8_t* packed)
{
    constexpr int perByte = 8 / bits;
    constexpr unsigned repeatInByte = 0xFF / ((1u << bits) - 1);  // a value times this fills a byte
    int x = 0;
    // Eight at a time; eight in a row of one colour, as the clock's background mostly is, fill
    // `bits` whole bytes with its value.
    for (; x + 8 <= count; x += 8) {
        if (eightPixels(indices + x) == eightOf(indices[x])) {
            std::memset(packed, static_cast<int>(table[indices[x] & 0x0F] * repeatInByte), bits);
            packed += bits;
        } else {
            for (int i = 0; i < 8; i += perByte) *packed++ = packByte<bits>(indices + x + i, table);
        }
    }
    for (; x + perByte <= count; x += perByte) *packed++ = packByte<bits>(indices + x, table);
    if (x == count) return;
    unsigned byte = 0;
    int i = 0;
    for (; x < count; ++x, ++i) byte = byte << bits | table[indices[x] & 0x0F];
    *packed = static_cast<std::uint8_t>(byte << (perByte - i) * bits);
}

// The same for pixels as they are (`bits` 1, 2 or 4), where `pairs` holds two pixels' packed bits
// by the first pixel's colour and 16 times the second's: four lookups for eight pixels that are
// not all one colour.
template <int bits>
void packPairs(const ColourIndex* indices, int count, const std::uint8_t* table, const std::uint8_t* pairs, std::uint8_t* packed)
{
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const std::uint64_t eight = eightPixels(indices + x);
        if (eight == eightOf(indices[x])) {
            constexpr unsigned repeatInByte = 0xFF / ((1u << bits) - 1);
            std::memset(packed, static_cast<int>(table[indices[x] & 0x0F] * repeatInByte), bits);
            packed += bits;
            continue;
        }
        const std::uint64_t both = pixelPairs(eight);  // in order: the machine keeps its lowest byte first
        const unsigned a = pairs[both & 0xFF], b = pairs[both >> 16 & 0xFF], c = pairs[both >> 32 & 0xFF], d = pairs[both >> 48 & 0xFF];
        if constexpr (bits == 4) {
            packed[0] = static_cast<std::uint8_t>(a);
            packed[1] = static_cast<std::uint8_t>(b);
            packed[2] = static_cast<std::uint8_t>(c);
            packed[3] = static_cast<std::uint8_t>(d);
        } else if constexpr (bits == 2) {
            packed[0] = static_cast<std::uint8_t>(a << 4 | b);
            packed[1] = static_cast<std::uint8_t>(c << 4 | d);
        } else {
            packed[0] = static_cast<std::uint8_t>(a << 6 | b << 4 | c << 2 | d);
        }
        packed += bits;
    }
    pack<bits>(indices + x, count - x, table, packed);
}

// The slow way, for any scale: each of `width` pixels by itself.
void packEachPixel(const ColourIndex* indices, int width, int scale, int bits, const std::uint8_t* local, std::uint8_t* packed)
{
    unsigned byte = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
        byte = byte << bits | local[indices[x / scale] & 0x0F];
        filled += bits;
        if (filled == 8) {
            *packed++ = static_cast<std::uint8_t>(byte);
            byte = 0;
            filled = 0;
        }
    }
    if (filled > 0) *packed = static_cast<std::uint8_t>(byte << (8 - filled));
}

}  // namespace

// An enlarged pixel of `scale` × bits_ bits up to a byte is packed as one value of that many
// bits (the index repeated), so a row costs a lookup per screen pixel, not per pixel shown.
void PalettePng::packRow(const ColourIndex* indices, int scale, std::uint8_t* packed)
{
    const int sourceBits = bits_ * scale;
    if (sourceBits > 8 || (sourceBits & (sourceBits - 1)) != 0) {
        packEachPixel(indices, width_, scale, bits_, local_.data(), packed);
        return;
    }
    if (scale != tableScale_) {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            unsigned value = 0;
            for (int k = 0; k < scale; ++k) value = value << bits_ | local_[i];
            table_[i] = static_cast<std::uint8_t>(value);
        }
        tableScale_ = scale;
    }
    const int count = (width_ + scale - 1) / scale;
    if (scale == 1 && std::endian::native == std::endian::little) {
        switch (bits_) {
        case 1: packPairs<1>(indices, count, table_.data(), pairs_.data(), packed); break;
        case 2: packPairs<2>(indices, count, table_.data(), pairs_.data(), packed); break;
        default: packPairs<4>(indices, count, table_.data(), pairs_.data(), packed); break;
        }
        return;
    }
    switch (sourceBits) {
    case 1: pack<1>(indices, count, table_.data(), packed); break;
    case 2: pack<2>(indices, count, table_.data(), packed); break;
    case 4: pack<4>(indices, count, table_.data(), packed); break;
    default: pack<8>(indices, count, table_.data(), packed); break;
    }
    // The last screen pixel cut at the image's width leaves bits past it: padding, zeros.
    if (const int used = static_cast<int>((static_cast<std::size_t>(width_) * bits_) % 8); used != 0)
        packed[rowBytes_ - 1] &= static_cast<std::uint8_t>(0xFF << (8 - used));
}

void PalettePng::addRows(const ColourIndex* indices, int repeat, int scale)
{
    repeat = std::min(repeat, height_ - rowsAdded_);
    if (repeat <= 0) return;
    if (useRows_) {
        std::uint8_t* row = rows_->nextScanline();
        row[0] = filterNone;
        packRow(indices, std::max(scale, 1), row + 1);
        rows_->addWritten(repeat);
        rowsAdded_ += repeat;
        return;
    }
    const std::size_t stride = 1 + rowBytes_;
    row_[0] = filterNone;
    packRow(indices, std::max(scale, 1), row_.data() + 1);
    // A repeat as the row again, not filtered Up: zlib finds it whole one row back, where a row
    // of zeros would come between each row and the next different one and cost more.
    for (int i = 0; i < repeat; ++i) {
        if (pieceSize_ + stride > piece_.size()) {
            deflater_->run(piece_.data(), pieceSize_, Z_NO_FLUSH, file_);
            pieceSize_ = 0;
        }
        std::memcpy(piece_.data() + pieceSize_, row_.data(), stride);
        pieceSize_ += stride;
    }
    rowsAdded_ += repeat;
}

std::string_view PalettePng::finish()
{
    if (useRows_) rows_->finish(file_);
    else deflater_->run(piece_.data(), pieceSize_, Z_FINISH, file_);
    pieceSize_ = 0;
    const std::size_t length = file_.size() - dataOffset_ - 4;
    for (int i = 0; i < 4; ++i) file_[dataOffset_ - 4 + i] = char(length >> (24 - 8 * i));
    appendChunkEnd(dataOffset_);
    const std::size_t type = file_.size() + 4;
    appendChunkStart("IEND", 0);
    appendChunkEnd(type);
    return file_;
}

}  // namespace dialclock
