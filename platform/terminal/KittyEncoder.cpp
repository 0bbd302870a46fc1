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

// Deflates one row of enlarged pixels at a time, so memory stays one row and zlib's window
// whatever the scale; the whole-frame RGB would be 0.9 MB at scale 1 and grow with its square.
class RowCompressor {
public:
    RowCompressor()
    {
        if (deflateInit(&stream_, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("zlib could not start");
    }
    ~RowCompressor() { deflateEnd(&stream_); }
    RowCompressor(const RowCompressor&) = delete;
    RowCompressor& operator=(const RowCompressor&) = delete;

    void add(std::vector<std::uint8_t>& row) { run(row.data(), row.size(), Z_NO_FLUSH); }
    std::vector<std::uint8_t> finish()
    {
        run(nullptr, 0, Z_FINISH);
        return std::move(out_);
    }

private:
    void run(std::uint8_t* data, std::size_t size, int flush)
    {
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(size);
        std::uint8_t buffer[16384];
        int status = Z_OK;
        do {
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR) throw std::runtime_error("zlib could not compress a frame");
            out_.insert(out_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    z_stream stream_{};
    std::vector<std::uint8_t> out_;
};

// The rows of `area`, each as palette indices through `colourAt(x, y)`, repeated `scale` times in
// both directions, as zlib-compressed RGB.
template <typename ColourAt>
std::vector<std::uint8_t> compressedRgb(const Rect& area, int scale, ColourAt colourAt)
{
    RowCompressor compressor;
    std::vector<std::uint8_t> line;
    line.reserve(static_cast<std::size_t>(area.width) * scale * 3);
    for (int y = area.y; y < area.y + area.height; ++y) {
        line.clear();
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb rgb = palette[colourAt(x, y) & 0x0F];
            for (int i = 0; i < scale; ++i) line.insert(line.end(), {rgb.red, rgb.green, rgb.blue});
        }
        for (int i = 0; i < scale; ++i) compressor.add(line);
    }
    return compressor.finish();
}

std::vector<std::uint8_t> compressedRgb(const Screen& screen, const Rect& area, int scale)
{
    return compressedRgb(area, scale, [&screen](int x, int y) { return screen.row(y)[static_cast<std::size_t>(x)]; });
}

std::vector<std::uint8_t> compressedRgb(const IndexImage& image, const Rect& area)
{
    return compressedRgb(area, 1, [&image](int x, int y) { return image.at(x, y); });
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

namespace {

std::string transmitKeys(int width, int height, int imageId)
{
    return "a=T,f=24,s=" + std::to_string(width) + ",v=" + std::to_string(height) + ",o=z,i=" + std::to_string(imageId) +
           ",z=-1,q=2,C=1";
}

std::string editKeys(const Rect& pixels, int imageId)
{
    return "a=f,r=1,i=" + std::to_string(imageId) + ",x=" + std::to_string(pixels.x) + ",y=" + std::to_string(pixels.y) +
           ",s=" + std::to_string(pixels.width) + ",v=" + std::to_string(pixels.height) + ",X=1,f=24,o=z,q=2";
}

constexpr char transmitContinuation[] = "q=2";
constexpr char editContinuation[] = "a=f,q=2";

}  // namespace

std::string kittyTransmit(const Screen& screen, int scale, int imageId)
{
    const Rect whole{0, 0, Screen::width, Screen::height};
    return chunked(transmitKeys(Screen::width * scale, Screen::height * scale, imageId), transmitContinuation,
                   base64(compressedRgb(screen, whole, scale)));
}

std::string kittyEdit(const Screen& screen, const Rect& area, int scale, int imageId)
{
    const Rect pixels{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
    return chunked(editKeys(pixels, imageId), editContinuation, base64(compressedRgb(screen, area, scale)));
}

std::string kittyTransmitImage(const IndexImage& image, int imageId)
{
    const Rect whole{0, 0, image.width, image.height};
    return chunked(transmitKeys(image.width, image.height, imageId), transmitContinuation, base64(compressedRgb(image, whole)));
}

std::string kittyEditImage(const IndexImage& image, const Rect& area, int imageId)
{
    return chunked(editKeys(area, imageId), editContinuation, base64(compressedRgb(image, area)));
}

std::string kittyDelete(int imageId) { return "\x1b_Ga=d,d=I,i=" + std::to_string(imageId) + ",q=2\x1b\\"; }

}  // namespace dialclock
