#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "PngDecoding.h"
#include "platform/terminal/PalettePng.h"
#include "screen/Colour.h"

namespace dialclock {
namespace {

// Rows enlarged as they are packed, at every scale and palette size, in runs of one colour and
// changing every pixel, with widths that cut the last screen pixel short and leave part of a
// row's last byte: each pixel shown is the screen pixel under it, read back by the tests' own PNG
// reader.
TEST(PalettePngTest, EnlargesEachPixelAtAnyScaleAndWidth)
{
    const std::vector<std::vector<ColourIndex>> colourSets = {{Black, Yellow}, {Black, Blue, LightRed}, {Black, Blue, LightCyan, LightRed, Yellow}};
    for (const int scale : {1, 2, 3, 4}) {
        for (const auto& colours : colourSets) {
            for (const int width : {1, 2 * scale - 1, 13, 16 * scale + 1, 40 * scale - 1}) {
                std::uint16_t mask = 0;
                for (const ColourIndex colour : colours) mask |= static_cast<std::uint16_t>(1u << colour);
                const int sourceWidth = (width + scale - 1) / scale;
                std::vector<ColourIndex> first(static_cast<std::size_t>(sourceWidth)), second(first.size());
                for (int x = 0; x < sourceWidth; ++x) {
                    first[static_cast<std::size_t>(x)] = colours[static_cast<std::size_t>(x / 16) % colours.size()];  // runs
                    // no pattern that eight pixels would repeat
                    second[static_cast<std::size_t>(x)] = colours[(static_cast<std::uint32_t>(x) * 2654435761u >> 13) % colours.size()];
                }
                PalettePng png(6);
                png.start(width, scale + 1, mask);
                png.addRows(first.data(), scale, scale);
                png.addRows(second.data(), 1, scale);
                const std::string_view file = png.finish();
                const testing::DecodedPng decoded = testing::decodePalettePng(std::vector<std::uint8_t>(file.begin(), file.end()));
                const std::string what = "scale " + std::to_string(scale) + ", " + std::to_string(colours.size()) + " colours, width " + std::to_string(width);
                ASSERT_TRUE(decoded.problem.empty()) << decoded.problem << ", " << what;
                ASSERT_EQ(decoded.width, width) << what;
                ASSERT_EQ(decoded.height, scale + 1) << what;
                int differing = 0;
                for (int y = 0; y <= scale; ++y)
                    for (int x = 0; x < width; ++x) {
                        const Rgb colour = palette[(y < scale ? first : second)[static_cast<std::size_t>(x / scale)]];
                        const std::uint8_t* shown = &decoded.rgb[static_cast<std::size_t>(y * width + x) * 3];
                        differing += !(colour == Rgb{shown[0], shown[1], shown[2]});
                    }
                EXPECT_EQ(differing, 0) << what;
            }
        }
    }
}

}  // namespace
}  // namespace dialclock
