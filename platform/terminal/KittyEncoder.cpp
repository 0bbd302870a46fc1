#include "platform/terminal/KittyEncoder.h"

#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "screen/Colour.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

constexpr std::size_t chunkSize = 4096;  // base64 bytes per command, a multiple of 4

// An 8 KB window and a 4096-entry hash: the pieces sent are small and repeat row by row, and
// compress as well as with zlib's 32 KB and 32768 (measured on the clock's own edits: 7056 bytes
// against 7068), while resetting for each piece clears 8 KB instead of 64.
constexpr int windowBits = 13;
constexpr int memoryLevel = 6;

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendNumber(std::string& out, int value)
{
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// `name` is the key with its '=', as "s=".
void appendKey(std::string& out, std::string_view name, int value)
{
    if (!out.empty()) out += ',';
    out += name;
    appendNumber(out, value);
}

}  // namespace

// One zlib stream, reset for each command, whose output goes straight into base64. Rows are
// compressed one at a time, so memory stays one enlarged row and zlib's window whatever the
// scale; the whole-frame RGB would be 0.9 MB at scale 1 and grow with its square.
struct KittyEncoder::Deflater {
    explicit Deflater(int level)
    {
        const int status = deflateInit2(&stream, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib could not start");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void start(std::string& payload)
    {
        deflateReset(&stream);
        base64 = &payload;
        base64->clear();
        carried = 0;
    }

    void add(const std::uint8_t* data, std::size_t size) { run(data, size, Z_NO_FLUSH); }

    void finish()
    {
        run(nullptr, 0, Z_FINISH);
        if (carried > 0) appendGroup(carried);
        base64 = nullptr;
    }

private:
    void run(const std::uint8_t* data, std::size_t size, int flush)
    {
        stream.next_in = const_cast<Bytef*>(data);  // zlib's interface predates const; it only reads
        stream.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) throw std::runtime_error("zlib could not compress a frame");
            encode(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    void encode(const std::uint8_t* bytes, std::size_t size)
    {
        while (carried > 0 && carried < 3 && size > 0) {  // the group a previous call left unfinished
            group[carried++] = *bytes++;
            --size;
            if (carried == 3) appendGroup(3);
        }
        const std::size_t whole = size / 3 * 3;
        const std::size_t start = base64->size();
        base64->resize(start + whole / 3 * 4);
        char* digits = base64->data() + start;
        for (std::size_t i = 0; i < whole; i += 3) {
            const std::uint32_t bits = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
            *digits++ = base64Digits[bits >> 18 & 63];
            *digits++ = base64Digits[bits >> 12 & 63];
            *digits++ = base64Digits[bits >> 6 & 63];
            *digits++ = base64Digits[bits & 63];
        }
        for (std::size_t i = whole; i < size; ++i) group[carried++] = bytes[i];
    }

    // The first `count` bytes of `group` as four base64 digits, padded with '='.
    void appendGroup(int count)
    {
        const std::uint32_t bits = std::uint32_t{group[0]} << 16 | std::uint32_t{count > 1 ? group[1] : std::uint8_t{0}} << 8 |
                                   std::uint32_t{count > 2 ? group[2] : std::uint8_t{0}};
        const char digits[4] = {base64Digits[bits >> 18 & 63], base64Digits[bits >> 12 & 63],
                                count > 1 ? base64Digits[bits >> 6 & 63] : '=', count > 2 ? base64Digits[bits & 63] : '='};
        base64->append(digits, 4);
        carried = 0;
    }

public:
    z_stream stream{};
    std::vector<std::uint8_t> row;  // one row of enlarged RGB pixels

private:
    std::uint8_t buffer[16384];
    std::string* base64 = nullptr;
    std::uint8_t group[3] = {};
    int carried = 0;
};

KittyEncoder::KittyEncoder(int level) : deflater_(std::make_unique<Deflater>(level)) {}

KittyEncoder::~KittyEncoder() = default;

void KittyEncoder::encodePixels(const ColourIndex* pixelRows, std::size_t stride, const Rect& area, int scale)
{
    Deflater& deflater = *deflater_;
    std::vector<std::uint8_t>& line = deflater.row;
    const std::size_t lineBytes = static_cast<std::size_t>(area.width) * scale * 3;
    if (line.size() < lineBytes) line.resize(lineBytes);
    deflater.start(payload_);
    // Locals and a copy of the palette, so the byte stores below cannot be taken to change them.
    std::uint8_t colours[16][3];
    for (std::size_t i = 0; i < 16; ++i) {
        colours[i][0] = palette[i].red;
        colours[i][1] = palette[i].green;
        colours[i][2] = palette[i].blue;
    }
    const int width = area.width;
    const int end = area.y + area.height;
    for (int y = area.y; y < end; ++y) {
        const ColourIndex* pixels = pixelRows + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(area.x);
        std::uint8_t* rgb = line.data();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* colour = colours[pixels[x] & 0x0F];
            for (int i = 0; i < scale; ++i, rgb += 3) std::memcpy(rgb, colour, 3);
        }
        for (int i = 0; i < scale; ++i) deflater.add(line.data(), lineBytes);
    }
    deflater.finish();
}

void KittyEncoder::encodeEnlarged(const Screen& screen, const Rect& area, int scale)
{
    Deflater& deflater = *deflater_;
    std::vector<std::uint8_t>& line = deflater.row;
    const std::size_t lineBytes = static_cast<std::size_t>(area.width) * 3;
    if (line.size() < lineBytes) line.resize(lineBytes);
    deflater.start(payload_);
    for (int y = area.y; y < area.y + area.height; ++y) {
        const int sourceY = y / scale;
        std::uint8_t* rgb = line.data();
        for (int x = area.x; x < area.x + area.width; ++x, rgb += 3) {
            const int sourceX = x / scale;
            const bool inside = sourceY < Screen::height && sourceX < Screen::width;
            const Rgb colour = palette[inside ? screen.row(sourceY)[static_cast<std::size_t>(sourceX)] & 0x0F : ColourIndex{Black}];
            rgb[0] = colour.red;
            rgb[1] = colour.green;
            rgb[2] = colour.blue;
        }
        deflater.add(line.data(), lineBytes);
    }
    deflater.finish();
}

void KittyEncoder::appendChunked(std::string& out) const
{
    std::size_t offset = 0;
    do {
        const std::string_view chunk = std::string_view(payload_).substr(offset, chunkSize);
        const bool first = offset == 0;
        offset += chunk.size();
        out += "\x1b_G";
        out += first ? keys_ : continuation_;
        out += offset < payload_.size() ? ",m=1;" : ",m=0;";
        out += chunk;
        out += "\x1b\\";
    } while (offset < payload_.size());
}

void KittyEncoder::setTransmitKeys(int width, int height, int imageId, int z)
{
    keys_ = "a=T,f=24,o=z";
    appendKey(keys_, "s=", width);
    appendKey(keys_, "v=", height);
    appendKey(keys_, "i=", imageId);
    appendKey(keys_, "z=", z);
    keys_ += ",q=2,C=1";
    continuation_.clear();
    appendKey(continuation_, "i=", imageId);
    continuation_ += ",q=2";
}

void KittyEncoder::transmit(std::string& out, const Screen& screen, int scale, int imageId, int z)
{
    encodePixels(screen.row(0).data(), Screen::width, {0, 0, Screen::width, Screen::height}, scale);
    setTransmitKeys(Screen::width * scale, Screen::height * scale, imageId, z);
    appendChunked(out);
}

void KittyEncoder::transmitImage(std::string& out, const IndexImage& image, int imageId, int z)
{
    encodePixels(image.pixels.data(), static_cast<std::size_t>(image.width), {0, 0, image.width, image.height}, 1);
    setTransmitKeys(image.width, image.height, imageId, z);
    appendChunked(out);
}

void KittyEncoder::placeEnlarged(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId, int z)
{
    encodeEnlarged(screen, area, scale);
    setTransmitKeys(area.width, area.height, imageId, z);
    appendChunked(out);
}

void KittyEncoder::setEditKeys(const Rect& pixels, int imageId)
{
    keys_ = "a=f,r=1";
    appendKey(keys_, "i=", imageId);
    appendKey(keys_, "x=", pixels.x);
    appendKey(keys_, "y=", pixels.y);
    appendKey(keys_, "s=", pixels.width);
    appendKey(keys_, "v=", pixels.height);
    keys_ += ",X=1,f=24,o=z,q=2";
    continuation_ = "a=f,r=1";
    appendKey(continuation_, "i=", imageId);
    continuation_ += ",q=2";
}

void KittyEncoder::edit(std::string& out, const Screen& screen, const Rect& area, int scale, int imageId)
{
    encodePixels(screen.row(0).data(), Screen::width, area, scale);
    setEditKeys({area.x * scale, area.y * scale, area.width * scale, area.height * scale}, imageId);
    appendChunked(out);
}

void KittyEncoder::editImage(std::string& out, const IndexImage& image, const Rect& area, int imageId)
{
    encodePixels(image.pixels.data(), static_cast<std::size_t>(image.width), area, 1);
    setEditKeys(area, imageId);
    appendChunked(out);
}

void appendKittyDelete(std::string& out, int imageId)
{
    out += "\x1b_Ga=d,d=I,i=";
    appendNumber(out, imageId);
    out += ",q=2\x1b\\";
}

std::string kittyDelete(int imageId)
{
    std::string out;
    appendKittyDelete(out, imageId);
    return out;
}

}  // namespace dialclock
