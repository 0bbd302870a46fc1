#include <regex>

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/SixelEncoder.h"
#include "screen/Screen.h"

namespace dialclock {
namespace {

using testing::TerminalPicture;

// A screen with every colour in it and a few lone pixels.
Screen colourfulScreen()
{
    Screen screen;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, static_cast<ColourIndex>((x / 7 + y / 5) % 16));
    screen.setPixel(639, 479, Yellow);
    screen.setPixel(0, 0, LightRed);
    return screen;
}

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

TEST(SixelEncoderTest, DefinesTheSixteenRegistersAndKeepsPixelsBelowTheImage)
{
    const std::string sixel = encodeSixel(IndexImage{2, 1, {Blue, Yellow}});
    EXPECT_TRUE(sixel.starts_with("\x1bP0;1;0q\"1;1;2;1")) << "pixels no colour sets stay as they were";
    EXPECT_NE(sixel.find("#1;2;0;0;67"), std::string::npos);
    EXPECT_NE(sixel.find("#14;2;100;100;33"), std::string::npos);
    EXPECT_NE(sixel.find("#15;2;100;100;100"), std::string::npos);
    EXPECT_TRUE(sixel.ends_with("\x1b\\"));
}

TEST(KittyEncoderTest, TransmitAndEditCarryExactRgbInChunks)
{
    Screen screen = colourfulScreen();
    for (const int scale : {1, 2}) {
        const std::string transmit = kittyTransmit(screen, scale, 1);
        // Every chunk's payload is at most 4096 base64 bytes, a multiple of 4 but for the last.
        for (std::size_t at = transmit.find(';'); at != std::string::npos; at = transmit.find(';', at + 1)) {
            const std::size_t end = transmit.find("\x1b\\", at);
            EXPECT_LE(end - at - 1, 4096u);
            at = end;
        }
        Screen edited = screen;
        edited.clearDamage();
        for (int x = 100; x < 140; ++x) edited.setPixel(x, 200, Yellow);
        TerminalPicture picture(200, 100, 8, 16);
        picture.feed(transmit + kittyEdit(edited, edited.damage().bounds(), scale, 1));
        ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
        const auto& image = picture.kittyImages().at(1);
        ASSERT_EQ(image.width, 640 * scale);
        int differing = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* rgb = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
                differing += !(palette[edited.pixel(x / scale, y / scale)] == Rgb{rgb[0], rgb[1], rgb[2]});
            }
        EXPECT_EQ(differing, 0) << "scale " << scale;
    }
    EXPECT_EQ(kittyDelete(2), "\x1b_Ga=d,d=I,i=2,q=2\x1b\\");
}

TEST(PictureLayoutTest, LargestWholeScaleCentredOnCellsClearOfTheBottomRow)
{
    struct Case {
        TerminalSize size;
        int largestScale;
        std::optional<PixelLayout> expected;
    };
    const std::vector<Case> cases = {
        {{120, 45, 8, 16}, 0, PixelLayout{1, 20, 7, 80, 30, 8, 16}},
        {{240, 90, 8, 16}, 0, PixelLayout{2, 40, 14, 160, 60, 8, 16}},
        {{240, 90, 8, 16}, 1, PixelLayout{1, 80, 29, 80, 30, 8, 16}},
        {{80, 31, 8, 16}, 0, PixelLayout{1, 0, 0, 80, 30, 8, 16}},
        {{80, 30, 8, 16}, 0, std::nullopt},  // the bottom row stays free
        {{120, 45, 7, 15}, 0, PixelLayout{1, 14, 6, 92, 32, 7, 15}},
        {{120, 45, 0, 0}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelLayout(c.size, c.largestScale), c.expected) << c.size.columns << " x " << c.size.rows;
}

TEST(PictureLayoutTest, CellsKeepTheDialRound)
{
    const std::vector<std::pair<TerminalSize, CellLayout>> cases = {
        {{80, 24, 0, 0}, {9, 0, 61, 46}},
        {{80, 24, 8, 16}, {9, 0, 61, 46}},
        {{100, 80, 8, 16}, {0, 20, 100, 75}},
        {{1000, 400, 8, 16}, {180, 79, 640, 480}},
        {{120, 45, 10, 20}, {1, 0, 117, 88}},  // square sub-pixels: 4 to 3 in them
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(cellLayout(size), expected) << size.columns << " x " << size.rows;
}

TEST(CellRendererTest, AOnePixelLineStaysVisibleWhenShrunk)
{
    Screen screen;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) screen.setPixel(x, y, Blue);
    for (int y = 0; y < Screen::height; ++y) screen.setPixel(323, y, LightRed);
    const CellLayout layout{0, 0, 80, 60};
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(subPixelColour(screen, layout, 40, y), LightRed) << y;
        EXPECT_EQ(subPixelColour(screen, layout, 39, y), Blue) << y;
    }
}

TEST(CellRendererTest, SendsOnlyTheCellsThatChanged)
{
    Screen screen;
    CellRenderer renderer({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false);
    EXPECT_EQ(renderer.render(screen, true), "") << "a black screen is what the terminal shows once cleared";
    screen.clearDamage();
    EXPECT_EQ(renderer.render(screen, false), "");
    screen.setPixel(100, 100, Yellow);
    const std::string update = renderer.render(screen, false);
    EXPECT_EQ(update, "\x1b[7;13H\x1b[93;40m\u2580\x1b[0m") << ::testing::PrintToString(update);
}

TEST(CellRendererTest, TheBrightColourGoesInTheForegroundWhereBackgroundsAreDark)
{
    Screen screen;
    for (int x = 0; x < Screen::width; ++x)
        for (int y = 0; y < 8; ++y) screen.setPixel(x, y, Yellow);
    CellRenderer console({0, 0, 80, 60}, 80, 31, CellColours::ansi16, true);
    const std::string out = console.render(screen, true);
    EXPECT_NE(out.find("\x1b[93;40m\u2580"), std::string::npos) << ::testing::PrintToString(out.substr(0, 40));
    EXPECT_FALSE(std::regex_search(out, std::regex("[[;]10[0-7][;m]"))) << "no bright background on the Linux console";
}

TEST(DamageRectanglesTest, FarApartChangesStaySeparateAndNeighboursMerge)
{
    Damage damage;
    damage.add(10, 10);
    damage.add(600, 400);
    EXPECT_EQ(damageRectangles(damage, 16), (std::vector<Rect>{{10, 10, 1, 1}, {600, 400, 1, 1}}));
    Damage line;
    for (int y = 100; y < 200; ++y) line.add(300 + y / 10, y);
    const std::vector<Rect> rects = damageRectangles(line, 16);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front(), (Rect{310, 100, 10, 100}));
    Damage all;
    all.addAll();
    EXPECT_EQ(damageRectangles(all, 16), (std::vector<Rect>{{0, 0, 640, 480}}));
}

}  // namespace
}  // namespace dialclock
