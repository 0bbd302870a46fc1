#include "platform/terminal/KittyEncoder.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "screen/Colour.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

constexpr std::size_t chunkSize = 4096;  // base64 bytes per command, a multiple of 4

std::vector<std::uint8_t> rgbPixels(const Screen& screen, const Rect& area, int scale)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * area.height * scale * scale * 3);
    std::vector<std::uint8_t> line;
    for (int y = area.y; y < area.y + area.height; ++y) {
        line.clear();
        const auto row = screen.row(y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb rgb = palette[row[static_cast<std::size_t>(x)] & 0x0F];
            for (int i = 0; i < scale; ++i) line.insert(line.end(), {rgb.red, rgb.green, rgb.blue});
        }
        for (int i = 0; i < scale; ++i) pixels.insert(pixels.end(), line.begin(), line.end());
    }
    return pixels;
}

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("zlib could not compress a frame");
    out.resize(size);
    return out;
}

std::string base64(const std::vector<std::uint8_t>& data)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t a = data[i];
        const std::uint32_t b = i + 1 < data.size() ? data[i + 1] : 0;
        const std::uint32_t c = i + 2 < data.size() ? data[i + 2] : 0;
        const std::uint32_t bits = a << 16 | b << 8 | c;
        text += digits[bits >> 18 & 63];
        text += digits[bits >> 12 & 63];
        text += i + 1 < data.size() ? digits[bits >> 6 & 63] : '=';
        text += i + 2 < data.size() ? digits[bits & 63] : '=';
    }
    return text;
}

// The first command carries `keys`; the following ones `continuation` and the chunk flag.
std::string chunked(const std::string& keys, const std::string& continuation, const std::string& payload)
{
    std::string out;
    std::size_t offset = 0;
    do {
        const std::string_view chunk = std::string_view(payload).substr(offset, chunkSize);
        offset += chunk.size();
        const bool more = offset < payload.size();
        out += "\x1b_G";
        out += offset == chunk.size() ? keys : continuation;
        out += more ? ",m=1;" : ",m=0;";
        out += chunk;
        out += "\x1b\\";
    } while (offset < payload.size());
    return out;
}

}  // namespace

std::string kittyTransmit(const Screen& screen, int scale, int imageId)
{
    const Rect whole{0, 0, Screen::width, Screen::height};
    const std::string keys = "a=T,f=24,s=" + std::to_string(Screen::width * scale) + ",v=" +
                             std::to_string(Screen::height * scale) + ",o=z,i=" + std::to_string(imageId) +
                             ",z=-1,q=2,C=1";
    return chunked(keys, "q=2", base64(compressed(rgbPixels(screen, whole, scale))));
}

std::string kittyEdit(const Screen& screen, const Rect& area, int scale, int imageId)
{
    const std::string keys = "a=f,r=1,i=" + std::to_string(imageId) + ",x=" + std::to_string(area.x * scale) +
                             ",y=" + std::to_string(area.y * scale) + ",s=" + std::to_string(area.width * scale) +
                             ",v=" + std::to_string(area.height * scale) + ",X=1,f=24,o=z,q=2";
    return chunked(keys, "a=f,q=2", base64(compressed(rgbPixels(screen, area, scale))));
}

std::string kittyDelete(int imageId) { return "\x1b_Ga=d,d=I,i=" + std::to_string(imageId) + ",q=2\x1b\\"; }

}  // namespace dialclock
