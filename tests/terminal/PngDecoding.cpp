/*
 * Turns a palette PNG held in memory into RGB pixels, in two stages. A walk over the chunks checks
 * their order, lengths and CRCs and gathers the palette and the compressed bytes. Only when IEND
 * has been reached is the image data inflated in one call, each row's filter undone in place and
 * its packed indices looked up in the palette. The first fault met ends the work with a result
 * that holds nothing but the problem.
 */
#include "PngDecoding.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace dialclock::testing {

namespace {

// The caller makes sure that four bytes can be read. Each is widened before its shift, since a
// first byte of 0x80 or more would not fit a signed int after moving up 24 bits.
std::uint32_t bigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Picks the neighbour closest to left + up - corner, ties going to left, then up. With left 10, up
// 20 and corner 12 the estimate is 18, the distances are 8, 2 and 6, and up is the answer.
int paeth(int left, int up, int corner)
{
    const int estimate = left + up - corner;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toCorner = std::abs(estimate - corner);
    if (toLeft <= toUp && toLeft <= toCorner) return left;
    return toUp <= toCorner ? up : corner;
}

DecodedPng refused(std::string problem)
{
    DecodedPng png;
    png.problem = "a PNG " + std::move(problem);
    return png;
}

}  // namespace

DecodedPng decodePalettePng(const std::vector<std::uint8_t>& file)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return refused("without its signature");

    std::uint32_t width = 0, height = 0;
    int bits = 0;
    std::vector<std::uint8_t> colours, compressed;
    bool header = false, ended = false;
    enum { none, in, after } data = none;
    for (std::size_t at = 8; at < file.size();) {
        if (ended) return refused("with bytes after IEND");
        // A chunk has 12 bytes besides its body: length, type and CRC, four each.
        if (file.size() - at < 12) return refused("cut short in a chunk");
        const std::uint32_t length = bigEndian(&file[at]);
        // Compared by subtraction, so that a huge length cannot wrap round and pass. After this
        // the body and its CRC lie within the file.
        if (length > file.size() - at - 12) return refused("cut short in a chunk");
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::uint8_t* body = &file[at + 8];
        // The CRC covers the type and the body but not the length field, hence the start at the
        // type and the 4 more bytes.
        const auto crc = static_cast<std::uint32_t>(crc32(0, &file[at + 4], length + 4));
        if (crc != bigEndian(body + length)) return refused("with a wrong CRC in " + type);
        at += 12 + length;
        if (!header && type != "IHDR") return refused("whose first chunk is " + type);
        if (data == in && type != "IDAT") data = after;
        if (type == "IHDR") {
            if (header) return refused("with two IHDR");
            if (length != 13) return refused("with an IHDR of " + std::to_string(length) + " bytes");
            header = true;
            width = bigEndian(body);
            height = bigEndian(body + 4);
            bits = body[8];
            if (width == 0 || height == 0 || width > 10000 || height > 10000) return refused("of " + std::to_string(width) + " x " + std::to_string(height));
            if (body[9] != 3) return refused("of colour type " + std::to_string(body[9]) + ", not a palette");
            if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return refused("of " + std::to_string(bits) + " bits a palette index");
            if (body[10] != 0 || body[11] != 0) return refused("of an unknown compression or filter method");
            if (body[12] != 0) return refused("that is interlaced");
        } else if (type == "PLTE") {
            if (!colours.empty()) return refused("with two PLTE");
            if (data != none) return refused("with its PLTE after IDAT");
            // The header has come by now, so bits is set: 4 bits allow 16 entries, 48 bytes.
            // Refusing an empty palette also lets colours.empty() mean that no PLTE was seen.
            if (length == 0 || length % 3 != 0 || length / 3 > (1u << bits))
                return refused("with a palette of " + std::to_string(length) + " bytes for " + std::to_string(bits) + " bits");
            colours.assign(body, body + length);
        } else if (type == "IDAT") {
            if (colours.empty()) return refused("with IDAT before PLTE");
            if (data == after) return refused("with IDAT chunks apart");
            data = in;
            compressed.insert(compressed.end(), body, body + length);
        } else if (type == "IEND") {
            if (length != 0) return refused("with data in IEND");
            ended = true;
        } else if (type == "tRNS") {
            // Its first letter is lower case, so the test below would let it pass unnoticed, and
            // the result has no place for alpha.
            return refused("with transparency");
        } else if ((type[0] & 0x20) == 0) {
            return refused("with the unknown critical chunk " + type);
        }
    }
    if (!ended) return refused("without IEND");
    if (data == none) return refused("without IDAT");

    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. In the inflated
    // data each row has its filter byte in front, the + 1 below.
    const std::size_t stride = (std::size_t{width} * bits + 7) / 8;
    std::vector<std::uint8_t> rows(std::size_t{height} * (stride + 1));
    uLongf size = static_cast<uLongf>(rows.size());
    uLong used = static_cast<uLong>(compressed.size());
    // Both counts matter: size shows rows that are too few, used shows bytes left over behind the
    // zlib stream.
    if (uncompress2(rows.data(), &size, compressed.data(), &used) != Z_OK || size != rows.size() || used != compressed.size())
        return refused("whose image data does not inflate to its rows");

    DecodedPng png;
    png.width = static_cast<int>(width);
    png.height = static_cast<int>(height);
    png.rgb.resize(std::size_t{width} * height * 3);
    // The first row's filters see a row of zeros above it.
    std::vector<std::uint8_t> previous(stride, 0);
    const std::size_t entries = colours.size() / 3;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = &rows[y * (stride + 1)];
        const int filter = line[0];
        std::uint8_t* bytes = line + 1;
        const std::size_t before = (bits + 7) / 8;  // the byte of the pixel to the left, for filters
        for (std::size_t x = 0; x < stride; ++x) {
            const int left = x >= before ? bytes[x - before] : 0;
            const int up = previous[x];
            const int corner = x >= before ? previous[x - before] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            case 3: predicted = (left + up) / 2; break;
            case 4: predicted = paeth(left, up, corner); break;
            default: return refused("with the row filter " + std::to_string(filter));
            }
            // The sum wraps at 256, as 200 + 100 gives 44. Writing in place lets the next byte
            // find its left neighbour already restored.
            bytes[x] = static_cast<std::uint8_t>(bytes[x] + predicted);
        }
        previous.assign(bytes, bytes + stride);
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t bit = x * bits;
            // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 starts at bit 10:
            // byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
            const unsigned index = bytes[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
            if (index >= entries) return refused("with an index past its palette of " + std::to_string(entries));
            std::copy_n(&colours[index * 3], 3, &png.rgb[(y * width + x) * 3]);
        }
    }
    return png;
}

}  // namespace dialclock::testing
