#include "platform/terminal/SixelEncoder.h"

#include <algorithm>
#include <array>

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

void appendRun(std::string& out, char sixel, int count)
{
    if (count >= shortestRun) {
        out += '!';
        out += std::to_string(count);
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
    out += std::to_string(colour);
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
    const auto& registers = colourRegisters();
    std::array<bool, 16> used{};
    for (const ColourIndex pixel : image.pixels) used[pixel & 0x0F] = true;
    // P2 = 1: pixels no colour sets keep what the terminal showed; raster attributes give the size.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ';' + std::to_string(image.height);
    for (std::size_t colour = 0; colour < used.size(); ++colour)
        if (used[colour]) out += registers[colour];
    // Each band's sixels for all 16 colours, made in one pass over its pixels.
    std::vector<std::uint8_t> bits(16 * static_cast<std::size_t>(image.width));
    for (int top = 0; top < image.height; top += bandHeight) {
        std::array<bool, 16> present{};
        const int rows = std::min(bandHeight, image.height - top);
        for (int r = 0; r < rows; ++r) {
            const ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(top + r) * image.width;
            for (int x = 0; x < image.width; ++x) {
                const std::size_t colour = line[x] & 0x0F;
                bits[colour * image.width + x] |= static_cast<std::uint8_t>(1 << r);
                present[colour] = true;
            }
        }
        bool first = true;
        for (ColourIndex colour = 0; colour < 16; ++colour) {
            if (!present[colour]) continue;
            if (!first) out += '$';
            first = false;
            std::uint8_t* line = bits.data() + std::size_t{colour} * image.width;
            appendColourLine(out, colour, line, image.width);
            std::fill(line, line + image.width, std::uint8_t{0});  // only the lines in use need clearing
        }
        if (top + bandHeight < image.height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace dialclock
