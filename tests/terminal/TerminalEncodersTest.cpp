#include <regex>

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/SixelEncoder.h"
#include "screen/Primitives.h"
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

// Sixteen colours at random: about half a byte a pixel even after zlib, so a 100 x 100 area
// takes more than one 4096-byte chunk.
Screen noisyScreen()
{
    Screen screen;
    std::uint32_t state = 12345;
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < Screen::width; ++x) {
            state = state * 1103515245u + 12345u;
            screen.setPixel(x, y, static_cast<ColourIndex>(state >> 16 & 15));
        }
    return screen;
}

// How many pixels of `screen`, enlarged `scale` times, the kitty images fail to show at cell
// (column, row) of an 8 x 16 grid.
int kittyDifferences(const TerminalPicture& picture, const Screen& screen, int scale, int column, int row)
{
    int differing = 0;
    for (int y = 0; y < Screen::height * scale; ++y)
        for (int x = 0; x < Screen::width * scale; ++x) {
            const std::uint8_t* rgb = picture.kittyPixel(column * 8 + x, row * 16 + y);
            differing += !rgb || !(palette[screen.pixel(x / scale, y / scale)] == Rgb{rgb[0], rgb[1], rgb[2]});
        }
    return differing;
}

int chunkCount(const std::string& commands) { return static_cast<int>(std::ssize(std::regex_replace(commands, std::regex("[^\x1b]"), ""))) / 2; }

// Each way of changing a shown picture, at scales 1 and 2, through a terminal as strict as kitty
// 0.26.5: every command is kept, and the picture is exact. The edits are big enough to need
// several chunks, the way the dial did at start-up.
TEST(KittyEncoderTest, EveryCommandReachesAStrictTerminalWholeAndExact)
{
    const Screen before = noisyScreen();
    Screen after = colourfulScreen();
    const Rect area{250, 90, 101, 99};
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) after.setPixel(x, y, before.pixel((x * 7) % 640, (y * 3) % 480));
    Screen expected = before;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) expected.setPixel(x, y, after.pixel(x, y));

    for (const int scale : {1, 2}) {
        KittyEncoder encoder;
        std::string whole;
        encoder.transmit(whole, before, scale, 1, -10);
        EXPECT_GT(chunkCount(whole), 1) << "scale " << scale;

        std::string edit;
        encoder.edit(edit, after, area, scale, 1);
        EXPECT_GT(chunkCount(edit), 1) << "scale " << scale;
        TerminalPicture edited(200, 100, 8, 16);
        edited.feed(whole + edit);
        ASSERT_TRUE(edited.problems().empty()) << edited.problems().front();
        EXPECT_EQ(kittyDifferences(edited, expected, scale, 0, 0), 0) << "edited, scale " << scale;

        // A patch of the whole cells the area touches, from the picture as it is after the
        // edit: cells 31 to 44 and 5 to 11 at scale 1, since 250 = 31 * 8 + 2, 351 = 43 * 8 + 7,
        // 90 = 5 * 16 + 10 and 189 = 11 * 16 + 13.
        const int left = area.x * scale / 8, top = area.y * scale / 16;
        const int right = ((area.x + area.width) * scale + 7) / 8, bottom = ((area.y + area.height) * scale + 15) / 16;
        if (scale == 1) {
            EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{31, 5, 44, 12}));
        }
        std::string patch = "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
        encoder.placeEnlarged(patch, expected, {left * 8, top * 16, (right - left) * 8, (bottom - top) * 16}, scale, 7, -9);
        TerminalPicture patched(200, 100, 8, 16);
        patched.playKonsole();
        patched.feed(whole + patch);
        ASSERT_TRUE(patched.problems().empty()) << patched.problems().front();
        EXPECT_EQ(kittyDifferences(patched, expected, scale, 0, 0), 0) << "patched, scale " << scale;
    }
    EXPECT_EQ(kittyDelete(2), "\x1b_Ga=d,d=I,i=2,q=2\x1b\\");
}

// The played terminal rejects what kitty 0.26.5 drops or the protocol forbids, so a chunking
// mistake in the encoder fails the tests above and every picture test.
TEST(KittyEncoderTest, ThePlayedTerminalDropsMalformedChunks)
{
    // zlib of one black pixel as RGB, by Python's zlib.compress, in base64: "eJxj" "YGAAAAADAAE="
    const std::string image = "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1;eJxjYGAAAAADAAE=\x1b\\";
    const std::string four(4096, 'A');
    struct Case {
        const char* what;
        std::string commands;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"one chunk", image, true},
        {"an image whose later chunk has only m", "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1,m=1;eJxj\x1b\\\x1b_Gq=2,m=0;YGAAAAADAAE=\x1b\\", true},
        {"a later chunk without q=2", "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1,m=1;eJxj\x1b\\\x1b_Gm=0;YGAAAAADAAE=\x1b\\", false},
        {"a chunk not a multiple of 4 before the last", "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1,m=1;eJxjY\x1b\\\x1b_Gq=2,m=0;GAAAAADAAE=\x1b\\", false},
        {"a chunk of 4100 bytes", "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1,m=1;" + four + "AAAA\x1b\\\x1b_Gq=2,m=0;AAAA\x1b\\", false},
        {"padding before the last chunk", "\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1,m=1;eJ==\x1b\\\x1b_Gq=2,m=0;YGAAAAADAAE=\x1b\\", false},
    };
    for (const Case& c : cases) {
        TerminalPicture picture(10, 10, 8, 16);
        picture.feed(c.commands);
        EXPECT_EQ(picture.kittyImages().count(1), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(picture.problems().empty(), c.kept) << c.what;
    }

    // kitty 0.26.5 keeps a frame edit in chunks only when every chunk names a=f, r= and i=
    // (measured: continuation keys a=f,q=… and q=… lost the edit, a=f,r=1,i=… kept it).
    const std::string first = "\x1b_Ga=f,r=1,i=1,x=0,y=0,s=1,v=1,X=1,f=24,o=z,q=2,m=1;eJxj\x1b\\";
    const std::vector<std::pair<std::string, bool>> continuations = {
        {"a=f,r=1,i=1,q=2", true}, {"a=f,q=2", false}, {"q=2", false}, {"a=f,r=1,q=2", false}, {"a=f,r=1,i=2,q=2", false}};
    for (const auto& [keys, kept] : continuations) {
        TerminalPicture picture(10, 10, 8, 16);
        picture.feed("\x1b_Ga=T,f=24,o=z,s=1,v=1,i=1,q=2,C=1;eJwL/f8fAAP/AlQ=\x1b\\");  // one light cyan pixel
        picture.feed(first + "\x1b_G" + keys + ",m=0;YGAAAAADAAE=\x1b\\");
        ASSERT_EQ(picture.kittyImages().count(1), 1u) << keys;
        const std::vector<std::uint8_t> black{0, 0, 0}, lightCyan{85, 255, 255};
        EXPECT_EQ(picture.kittyImages().at(1).rgb, kept ? black : lightCyan) << keys;
        EXPECT_EQ(picture.problems().empty(), kept) << keys;
    }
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

TEST(CellRendererTest, ACellOfTheBackgroundColourIsASpace)
{
    // 80 columns of 60 half cells over 640 x 480: cell (12, 6) is pixels 96-103, its halves rows
    // 96-103 and 104-111.
    Screen screen;
    CellRenderer renderer({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false);
    renderer.render(screen, true);
    screen.clearDamage();
    fillBox(screen, 96, 96, 119, 111, Blue);
    fillBox(screen, 96, 96, 103, 103, Yellow);
    const std::string update = renderer.render(screen, false);
    // Yellow over blue sets both colours; the two all-blue cells after it need no colour change.
    EXPECT_EQ(update, "\x1b[7;13H\x1b[93;44m\u2580  \x1b[0m") << ::testing::PrintToString(update);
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
