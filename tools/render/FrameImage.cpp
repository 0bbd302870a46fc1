/*
 * Encodes a Screen as picture bytes in memory, then writes them to disk in one go. Both writers
 * walk the rows top to bottom and mask each pixel to a palette index. writePpm expands each index
 * to three colour bytes, while writePng stores the indices and the palette in separate chunks. A
 * failed compression returns before the output file is opened.
 */
#include "tools/render/FrameImage.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "screen/Screen.h"

namespace dialclock {

namespace {

// Most significant byte first, as PNG requires: 640 becomes 00 00 02 80.
void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, but the CRC covers the type and the data, hence the joined
// string.
void appendChunk(std::string& out, const char (&type)[5], const std::string& data)
{
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                          static_cast<uInt>(typed.size()))));
}

// A failed open leaves the stream in a failed state, so the later calls do nothing and the result
// is false. Flushing before the test brings out errors still held in the buffer.
bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace

bool writePpm(const Screen& screen, const std::filesystem::path& path)
{
    std::string bytes = "P6\n640 480\n255\n";
    for (int y = 0; y < Screen::height; ++y)
        for (const ColourIndex index : screen.row(y)) {
            const Rgb rgb = palette[index & 15];
            bytes += static_cast<char>(rgb.red);
            bytes += static_cast<char>(rgb.green);
            bytes += static_cast<char>(rgb.blue);
        }
    return writeFile(path, bytes);
}

bool writePng(const Screen& screen, const std::filesystem::path& path)
{
    std::string header;
    appendBigEndian(header, Screen::width);
    appendBigEndian(header, Screen::height);
    // The brace list keeps the zero bytes, which a plain string literal would end at.
    header += std::string{8, 3, 0, 0, 0};  // 8-bit indices into a palette, no interlace

    std::string paletteData;
    for (const Rgb rgb : palette) paletteData += {static_cast<char>(rgb.red), static_cast<char>(rgb.green), static_cast<char>(rgb.blue)};

    std::vector<Bytef> scanlines;
    scanlines.reserve(static_cast<std::size_t>(Screen::height) * (Screen::width + 1));
    for (int y = 0; y < Screen::height; ++y) {
        scanlines.push_back(0);  // no filter
        for (const ColourIndex index : screen.row(y)) scanlines.push_back(index & 15);
    }
    // Goes in as the buffer's capacity and comes back as the length used, so the resize below cuts
    // off the unused tail.
    uLongf compressedSize = compressBound(static_cast<uLong>(scanlines.size()));
    std::string compressed(compressedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize, scanlines.data(),
                  static_cast<uLong>(scanlines.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    compressed.resize(compressedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "PLTE", paletteData);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return writeFile(path, png);
}

}  // namespace dialclock
