#include "platform/terminal/SixelEncoder.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace dialclock {

namespace {

constexpr int bandHeight = 6;
constexpr int shortestRun = 4;  // from here on "!count" is shorter than the repeated character

int percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

// "#i;2;r;g;b" for each palette colour: register i always holds palette colour i.
const std::array<std::string, 16>& colourRegisters()
{
    static const std::array<std::string, 16> registers = [] {
        std::array<std::string, 16> text;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const Rgb rgb = palette[i];
            text[i] = '#' + std::to_string(i) + ";2;" + std::to_string(percent(rgb.red)) + ';' +
                      std::to_string(percent(rgb.green)) + ';' + std::to_string(percent(rgb.blue));
        }
        return text;
    }();
    return registers;
}

void appendNumber(std::string& out, int number)
{
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

void appendRun(std::string& out, char sixel, int count)
{
    if (count >= shortestRun) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// One colour's row of sixels in a band, run-length coded; trailing blanks are left out.
void appendColourLine(std::string& out, ColourIndex colour, const std::uint8_t* bits, int width)
{
    int end = width;
    while (end > 0 && bits[end - 1] == 0) --end;
    out += '#';
    appendNumber(out, colour);
    for (int x = 0; x < end;) {
        int next = x + 1;
        while (next < end && bits[next] == bits[x]) ++next;
        appendRun(out, static_cast<char>('?' + bits[x]), next - x);
        x = next;
    }
}

}  // namespace

std::string encodeSixel(const IndexImage& image)
{
    std::string out;
    appendSixel(out, image);
    return out;
}

void appendSixel(std::string& out, const IndexImage& image)
{
    // The bands go into a buffer of their own first: the registers before them are those of the
    // colours the bands used. Both buffers are kept, so that once grown an image allocates nothing.
    thread_local std::string bands;
    bands.clear();
    std::array<bool, 16> used{};
    // Each band's sixels for all 16 colours, made in one pass over its pixels.
    const std::size_t width = static_cast<std::size_t>(image.width);
    thread_local std::vector<std::uint8_t> bits;
    bits.assign(16 * width, 0);
    for (int top = 0; top < image.height; top += bandHeight) {
        std::array<bool, 16> present{};
        const int rows = std::min(bandHeight, image.height - top);
        const ColourIndex* band = image.pixels.data() + static_cast<std::size_t>(top) * width;
        const auto allRows = static_cast<std::uint8_t>((1 << rows) - 1);
        for (std::size_t x = 0; x < width; ++x) {
            // A column of one colour, as most are, is one sixel of that colour.
            const ColourIndex first = band[x];
            int r = 1;
            while (r < rows && band[r * width + x] == first) ++r;
            if (r == rows) {
                if (first == unpainted) continue;
                bits[(first & 0x0F) * width + x] = allRows;
                present[first & 0x0F] = true;
                continue;
            }
            for (r = 0; r < rows; ++r) {
                const ColourIndex pixel = band[r * width + x];
                if (pixel == unpainted) continue;
                const std::size_t colour = pixel & 0x0F;
                bits[colour * width + x] |= static_cast<std::uint8_t>(1 << r);
                present[colour] = true;
            }
        }
        bool first = true;
        for (ColourIndex colour = 0; colour < 16; ++colour) {
            if (!present[colour]) continue;
            used[colour] = true;
            if (!first) bands += '$';
            first = false;
            std::uint8_t* line = bits.data() + std::size_t{colour} * width;
            appendColourLine(bands, colour, line, image.width);
            std::fill(line, line + width, std::uint8_t{0});  // only the lines in use need clearing
        }
        if (top + bandHeight < image.height) bands += '-';
    }
    // P2 = 1: pixels no colour sets keep what the terminal showed; raster attributes give the size.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, image.width);
    out += ';';
    appendNumber(out, image.height);
    const auto& registers = colourRegisters();
    for (std::size_t colour = 0; colour < used.size(); ++colour)
        if (used[colour]) out += registers[colour];
    out += bands;
    out += "\x1b\\";
}

}  // namespace dialclock
