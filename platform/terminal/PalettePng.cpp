#include "platform/terminal/PalettePng.h"

#include <zlib.h>

#include <bit>
#include <new>
#include <stdexcept>

namespace dialclock {

namespace {

constexpr char signature[] = "\x89PNG\r\n\x1a\n";
constexpr int colourTypePalette = 3;

// An 8 KB window and a 4096-entry hash: an image's rows are a few hundred bytes at most and repeat
// row by row, and resetting for each image clears 8 KB instead of 64.
constexpr int windowBits = 13;
constexpr int memoryLevel = 6;

}  // namespace

// One zlib stream, reset for each image, whose output is appended to the file.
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

PalettePng::PalettePng(int level) : deflater_(std::make_unique<Deflater>(level)) {}

PalettePng::~PalettePng() = default;

void PalettePng::appendNumber(std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    file_.append(bytes, 4);
}

void PalettePng::appendChunkStart(std::string_view type, std::uint32_t length)
{
    appendNumber(length);
    file_ += type;
}

// The CRC of the chunk's type and data, which run from `typeOffset` to the end of the file.
void PalettePng::appendChunkEnd(std::size_t typeOffset)
{
    const auto* bytes = reinterpret_cast<const Bytef*>(file_.data() + typeOffset);
    appendNumber(static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(file_.size() - typeOffset))));
}

void PalettePng::start(int width, int height, std::uint16_t colours)
{
    if (colours == 0) colours = 1;
    const int count = std::popcount(colours);
    bits_ = count <= 2 ? 1 : count <= 4 ? 2 : 4;
    width_ = width;
    row_.resize(1 + (static_cast<std::size_t>(width) * bits_ + 7) / 8);
    row_[0] = 0;  // filter: none

    file_.clear();
    file_.append(signature, sizeof signature - 1);
    std::size_t type = file_.size() + 4;
    appendChunkStart("IHDR", 13);
    appendNumber(static_cast<std::uint32_t>(width));
    appendNumber(static_cast<std::uint32_t>(height));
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

    dataOffset_ = file_.size() + 4;
    appendChunkStart("IDAT", 0);  // its length is written when it is known
    deflateReset(&deflater_->stream);
}

namespace {

// `width` palette colours as `bits`-bit indices of the image's palette (`local`), the first in the
// high bits of the first byte; a last byte not filled is padded with zeros.
template <int bits>
void pack(const ColourIndex* indices, int width, const std::uint8_t* local, std::uint8_t* packed)
{
    constexpr int perByte = 8 / bits;
    int x = 0;
    for (; x + perByte <= width; x += perByte) {
        unsigned byte = 0;
        for (int i = 0; i < perByte; ++i) byte = byte << bits | local[indices[x + i] & 0x0F];
        *packed++ = static_cast<std::uint8_t>(byte);
    }
    if (x == width) return;
    unsigned byte = 0;
    int i = 0;
    for (; x < width; ++x, ++i) byte = byte << bits | local[indices[x] & 0x0F];
    *packed = static_cast<std::uint8_t>(byte << (perByte - i) * bits);
}

}  // namespace

void PalettePng::addRows(const ColourIndex* indices, int repeat)
{
    auto* packed = reinterpret_cast<std::uint8_t*>(row_.data() + 1);
    switch (bits_) {
    case 1: pack<1>(indices, width_, local_.data(), packed); break;
    case 2: pack<2>(indices, width_, local_.data(), packed); break;
    default: pack<4>(indices, width_, local_.data(), packed); break;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row_.data());
    for (int i = 0; i < repeat; ++i) deflater_->run(bytes, row_.size(), Z_NO_FLUSH, file_);
}

std::string_view PalettePng::finish()
{
    deflater_->run(nullptr, 0, Z_FINISH, file_);
    const std::size_t length = file_.size() - dataOffset_ - 4;
    for (int i = 0; i < 4; ++i) file_[dataOffset_ - 4 + i] = char(length >> (24 - 8 * i));
    appendChunkEnd(dataOffset_);
    const std::size_t type = file_.size() + 4;
    appendChunkStart("IEND", 0);
    appendChunkEnd(type);
    return file_;
}

}  // namespace dialclock
