#include "platform/terminal/SixelEncoder.h"

#include <array>

namespace dialclock {

namespace {

constexpr int bandHeight = 6;
constexpr int shortestRun = 4;  // from here on "!count" is shorter than the repeated character

int percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

std::string colourRegisters()
{
    std::string text;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb rgb = palette[i];
        text += '#' + std::to_string(i) + ";2;" + std::to_string(percent(rgb.red)) + ';' +
                std::to_string(percent(rgb.green)) + ';' + std::to_string(percent(rgb.blue));
    }
    return text;
}

void appendRun(std::string& out, char sixel, int count)
{
    if (count >= shortestRun) {
        out += '!' + std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// One colour's row of sixels in a band, run-length coded; trailing blanks are left out.
void appendColourLine(std::string& out, const IndexImage& image, int top, ColourIndex colour, std::vector<char>& sixels)
{
    const int rows = std::min(bandHeight, image.height - top);
    int lastInk = -1;
    for (int x = 0; x < image.width; ++x) {
        int bits = 0;
        for (int r = 0; r < rows; ++r)
            if (image.at(x, top + r) == colour) bits |= 1 << r;
        sixels[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
        if (bits) lastInk = x;
    }
    out += '#' + std::to_string(colour);
    for (int x = 0; x <= lastInk;) {
        int end = x + 1;
        while (end <= lastInk && sixels[static_cast<std::size_t>(end)] == sixels[static_cast<std::size_t>(x)]) ++end;
        appendRun(out, sixels[static_cast<std::size_t>(x)], end - x);
        x = end;
    }
}

}  // namespace

std::string encodeSixel(const IndexImage& image)
{
    static const std::string registers = colourRegisters();
    // P2 = 1: pixels no colour sets keep what the terminal showed; raster attributes give the size.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ';' + std::to_string(image.height);
    out += registers;
    std::vector<char> sixels(static_cast<std::size_t>(image.width));
    for (int top = 0; top < image.height; top += bandHeight) {
        std::array<bool, 16> present{};
        const int rows = std::min(bandHeight, image.height - top);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < image.width; ++x) present[image.at(x, top + r) & 0x0F] = true;
        bool first = true;
        for (ColourIndex colour = 0; colour < 16; ++colour) {
            if (!present[colour]) continue;
            if (!first) out += '$';
            first = false;
            appendColourLine(out, image, top, colour, sixels);
        }
        if (top + bandHeight < image.height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace dialclock
