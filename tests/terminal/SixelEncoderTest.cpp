#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/SixelEncoder.h"

namespace dialclock {
namespace {

using testing::TerminalPicture;

TEST(SixelEncoderTest, LibsixelDecodesEveryIndexBack)
{
#ifndef DIALCLOCK_HAVE_LIBSIXEL
    GTEST_SKIP() << "libsixel is needed to decode sixel";
#else
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {13, 11}, {64, 48}, {7, 6}}) {
        IndexImage image{width, height, {}};
        for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<ColourIndex>((i * 7 + i / width) % 16));
        TerminalPicture picture(10, 10, 8, 16);
        picture.feed(encodeSixel(image));
        ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) differing += picture.sixelPixel(x, y) != image.at(x, y);
        EXPECT_EQ(differing, 0) << width << " x " << height;
    }
#endif
}

// An unpainted pixel is set by no colour, and its register is not defined for it.
TEST(SixelEncoderTest, LeavesUnpaintedPixelsUnset)
{
    const std::string sixel = encodeSixel(IndexImage{3, 1, {unpainted, Yellow, unpainted}});
    EXPECT_TRUE(sixel.ends_with("\"1;1;3;1#14;2;100;100;33#14?@\x1b\\")) << sixel;
}

TEST(SixelEncoderTest, DefinesTheRegistersOfItsColoursOnlyAndKeepsPixelsBelowTheImage)
{
    const std::string sixel = encodeSixel(IndexImage{2, 1, {Blue, Yellow}});
    EXPECT_TRUE(sixel.starts_with("\x1bP0;1;0q\"1;1;2;1")) << "pixels no colour sets stay as they were";
    // Register i is palette colour i in every image, in percent: 170 of 255 is 67, 85 is 33.
    EXPECT_NE(sixel.find("#1;2;0;0;67"), std::string::npos);
    EXPECT_NE(sixel.find("#14;2;100;100;33"), std::string::npos);
    EXPECT_EQ(sixel.find("#15;"), std::string::npos) << "white is not in the image";
    EXPECT_EQ(sixel.find("#0;"), std::string::npos) << "black is not in the image";
    // One band: blue's sixel "@" (top row only) in column 0, then yellow's after a carriage return.
    EXPECT_NE(sixel.find("#1@$#14?@"), std::string::npos) << sixel;
    EXPECT_TRUE(sixel.ends_with("\x1b\\"));
}

// Sixel written the plainest way: each band's colours in turn, each pixel looked at for each.
std::string plainSixel(const IndexImage& image)
{
    std::set<int> used;
    std::string bands;
    for (int top = 0; top < image.height; top += 6) {
        std::string band;
        for (int colour = 0; colour < 16; ++colour) {
            std::vector<int> sixels(static_cast<std::size_t>(image.width));
            for (int x = 0; x < image.width; ++x)
                for (int row = 0; row < 6 && top + row < image.height; ++row)
                    if (image.at(x, top + row) == colour) sixels[static_cast<std::size_t>(x)] |= 1 << row;
            while (!sixels.empty() && sixels.back() == 0) sixels.pop_back();
            if (sixels.empty()) continue;
            used.insert(colour);
            band += (band.empty() ? "#" : "$#") + std::to_string(colour);
            for (std::size_t x = 0; x < sixels.size();) {
                std::size_t next = x;
                while (next < sixels.size() && sixels[next] == sixels[x]) ++next;
                const char sixel = static_cast<char>('?' + sixels[x]);
                const std::size_t count = next - x;
                band += count >= 4 ? '!' + std::to_string(count) + sixel : std::string(count, sixel);
                x = next;
            }
        }
        bands += band;
        if (top + 6 < image.height) bands += '-';
    }
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ';' + std::to_string(image.height);
    const auto percent = [](int level) { return std::to_string((level * 100 + 127) / 255); };
    for (const int colour : used) {
        const Rgb rgb = palette[static_cast<std::size_t>(colour)];
        out += '#' + std::to_string(colour) + ";2;" + percent(rgb.red) + ';' + percent(rgb.green) + ';' + percent(rgb.blue);
    }
    return out + bands + "\x1b\\";
}

// Patches as the display makes them, mostly unpainted with a few lines and dots in them, of
// widths on either side of a multiple of eight and heights on either side of a band's six rows;
// then whole noise, single colours and images painted nowhere. Every image goes through the
// same encoder in turn, so what one image leaves behind must not show in the next.
TEST(SixelEncoderTest, WritesWhatThePlainestEncoderWrites)
{
    std::mt19937 random(13);
    std::vector<IndexImage> images;
    for (const int width : {1, 3, 7, 8, 9, 16, 17, 63, 200})
        for (const int height : {1, 5, 6, 7, 12, 13, 40}) {
            IndexImage image{width, height, std::vector<ColourIndex>(static_cast<std::size_t>(width * height), unpainted)};
            for (int dot = 0; dot < width * height / 10 + 2; ++dot) {
                const auto colour = static_cast<ColourIndex>(random() % 16);
                const int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
                const int length = static_cast<int>(random() % 12);
                for (int step = 0; step < length && y + step < height; ++step)
                    image.pixels[static_cast<std::size_t>((y + step) * width + std::min(width - 1, x + step / 3))] = colour;
            }
            images.push_back(image);
        }
    IndexImage noise{29, 14, {}};
    for (int i = 0; i < 29 * 14; ++i) noise.pixels.push_back(random() % 5 == 0 ? unpainted : static_cast<ColourIndex>(random() % 16));
    images.push_back(noise);
    images.push_back(IndexImage{40, 9, std::vector<ColourIndex>(360, ColourIndex{15})});
    images.push_back(IndexImage{40, 9, std::vector<ColourIndex>(360, unpainted)});
    images.push_back(IndexImage{0, 0, {}});
    for (const IndexImage& image : images)
        ASSERT_EQ(encodeSixel(image), plainSixel(image)) << image.width << " x " << image.height;
}

}  // namespace
}  // namespace dialclock
