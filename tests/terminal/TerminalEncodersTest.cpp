#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "PngDecoding.h"
#include "ShowsScreen.h"
#include "TerminalPicture.h"
#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PalettePng.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/SixelEncoder.h"
#include "screen/PixelWords.h"
#include "screen/Primitives.h"
#include "screen/Screen.h"
#include "screen/TextLayer.h"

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

// Each byte's mask depends on that byte alone, whatever its neighbours hold: bytes next to 0x80,
// 0x7F and 0xFF are where a carry from one byte into the next would show. The first pixel two
// words differ in is the first in memory's order.
TEST(PixelWordsTest, ByteMasksFollowEachPixelAlone)
{
    const std::vector<std::array<ColourIndex, 8>> rows = {
        {0, 0, 0, 0, 0, 0, 0, 0},       {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, {0x80, 0x7F, 0x01, 0xFF, 0xFE, 0, 0x81, 0x7F},
        {1, 2, 3, 4, 5, 6, 7, 15},      {0x7F, 0x80, 0x7F, 0x80, 0, 0, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& a : rows)
        for (const auto& b : rows) {
            const auto differing = std::bit_cast<std::array<ColourIndex, 8>>(differingBytes(eightPixels(a.data()), eightPixels(b.data())));
            const auto nonZero = std::bit_cast<std::array<ColourIndex, 8>>(nonZeroBytes(eightPixels(a.data())));
            for (std::size_t i = 0; i < 8; ++i) {
                EXPECT_EQ(differing[i], a[i] != b[i] ? 0xFF : 0) << int(a[i]) << " against " << int(b[i]) << " at " << i;
                EXPECT_EQ(nonZero[i], a[i] != 0 ? 0x80 : 0) << int(a[i]) << " at " << i;
            }
            const std::uint64_t topBits = nonZeroBytes(eightPixels(a.data()));
            if (topBits != 0) {
                const auto first = static_cast<std::size_t>(std::find_if(a.begin(), a.end(), [](ColourIndex p) { return p != 0; }) - a.begin());
                const int lowest = pixelOfLowestByte(topBits);
                EXPECT_TRUE(std::endian::native == std::endian::little ? std::size_t(lowest) == first : a[static_cast<std::size_t>(lowest)] != 0);
            }
            if (a != b) {
                const auto firstDiffering = static_cast<int>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
                EXPECT_EQ(firstDifferingPixel(eightPixels(a.data()), eightPixels(b.data())), firstDiffering);
            }
        }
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

std::string bigEndian(std::uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string both = type + data;
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(both.data()), static_cast<uInt>(both.size())));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + both + bigEndian(crc);
}

std::string zlibOf(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

std::string base64Of(const std::string& bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t bits = 0;
        for (std::size_t j = 0; j < 3; ++j) bits = bits << 8 | (j < left ? static_cast<std::uint8_t>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j) out += j <= left ? digits[bits >> (18 - 6 * j) & 63] : '=';
    }
    return out;
}

// The PNG's header, palette and chunks in the file, as a test lays them out.
std::string pngCommand(const std::string& file, const std::string& keys = "a=T,f=100,i=1,q=2,C=1")
{
    return "\x1b_G" + keys + ";" + base64Of(file) + "\x1b\\";
}

// The played terminal takes a PNG of palette colours as the PNG format has it, and refuses one
// that breaks it, as a terminal's PNG library would.
TEST(KittyEncoderTest, ThePlayedTerminalShowsPalettePngsAndRefusesBrokenOnes)
{
    // 3 x 2 pixels of 2 bits: row 0 unfiltered, indices 1 2 0 (01 10 00 00 = 0x60); row 1
    // filtered "up", indices 2 2 1 (10 10 01 00 = 0xA4), sent as 0xA4 - 0x60 = 0x44.
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string header = pngChunk("IHDR", bigEndian(3) + bigEndian(2) + std::string{2, 3, 0, 0, 0});
    const std::string colours{0, 0, 0, char(255), char(255), 85, 0, 0, char(170)};  // black, yellow, blue
    const std::string rows{0, 0x60, 2, 0x44};
    const std::string palette = pngChunk("PLTE", colours);
    const std::string data = pngChunk("IDAT", zlibOf(rows));
    const std::string end = pngChunk("IEND", "");
    const std::string good = signature + header + palette + data + end;

    TerminalPicture shown(10, 10, 8, 16);
    shown.feed(pngCommand(good));
    ASSERT_TRUE(shown.problems().empty()) << shown.problems().front();
    const std::vector<std::uint8_t> yellow{255, 255, 85}, blue{0, 0, 170}, black{0, 0, 0};
    std::vector<std::uint8_t> expected;
    for (const auto* colour : {&yellow, &blue, &black, &blue, &blue, &yellow}) expected.insert(expected.end(), colour->begin(), colour->end());
    EXPECT_EQ(shown.kittyImages().at(1).rgb, expected);
    EXPECT_EQ(shown.kittyImages().at(1).width, 3);

    std::string wrongCrc = good;
    wrongCrc[signature.size() + header.size() + palette.size() + data.size() - 1] ^= 1;
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"a wrong CRC", pngCommand(wrongCrc)},
        {"no signature", pngCommand(good.substr(8))},
        {"five colours for two bits", pngCommand(signature + header + pngChunk("PLTE", colours + colours.substr(0, 6)) + data + end)},
        {"an empty palette", pngCommand(signature + header + pngChunk("PLTE", "") + data + end)},
        {"a palette of 7 bytes", pngCommand(signature + header + pngChunk("PLTE", colours.substr(0, 7)) + data + end)},
        {"index 2 past a palette of two", pngCommand(signature + header + pngChunk("PLTE", colours.substr(0, 6)) + data + end)},
        {"no palette", pngCommand(signature + header + data + end)},
        {"a row short", pngCommand(signature + header + palette + pngChunk("IDAT", zlibOf(rows.substr(0, 2))) + end)},
        {"a row too many", pngCommand(signature + header + palette + pngChunk("IDAT", zlibOf(rows + rows.substr(0, 2))) + end)},
        {"a row filter of 5", pngCommand(signature + header + palette + pngChunk("IDAT", zlibOf(rows.substr(0, 2) + "\x05\x44")) + end)},
        {"no IEND", pngCommand(signature + header + palette + data)},
        {"bytes after IEND", pngCommand(good + "x")},
        {"the palette first", pngCommand(signature + palette + header + data + end)},
        {"RGB colour", pngCommand(signature + pngChunk("IHDR", bigEndian(3) + bigEndian(2) + std::string{8, 2, 0, 0, 0}) + palette + data + end)},
        {"transparency", pngCommand(signature + header + palette + pngChunk("tRNS", "\x00") + data + end)},
        {"a PNG compressed again", pngCommand(good, "a=T,f=100,o=z,i=1,q=2,C=1")},
    };
    for (const auto& [what, command] : broken) {
        TerminalPicture picture(10, 10, 8, 16);
        picture.feed(command);
        EXPECT_EQ(picture.kittyImages().count(1), 0u) << what;
        EXPECT_FALSE(picture.problems().empty()) << what;
    }
}

// The PNG inside a command: its bits a pixel (IHDR) and palette entries (PLTE).
std::pair<int, int> pngForm(const std::string& command)
{
    const std::size_t start = command.find(';', command.find("\x1b_G")) + 1;
    const std::string payload = command.substr(start, command.find('\x1b', start) - start);
    std::string file;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : payload) {
        const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
        if (c == '=' || !at) break;
        bits = bits << 6 | static_cast<std::uint32_t>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        if (++count % 4 == 0) file += {char(bits >> 16), char(bits >> 8), char(bits)};
    }
    // Signature 8, IHDR's length and type 8, width and height 8: the depth is byte 24; PLTE's
    // length is the four bytes after IHDR's 13 and its CRC, at 33.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file.at(i)); };
    return {byte(24), int(byte(33) << 24 | byte(34) << 16 | byte(35) << 8 | byte(36)) / 3};
}

// How many pixels of a kitty image shown at the picture's top left are not `area` (in pixels of
// the screen enlarged `scale` times, black past its edges).
int pixelsUnlikeTheScreen(const TerminalPicture& picture, const Screen& screen, const Rect& area, int scale)
{
    int differing = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const int sourceX = (area.x + x) / scale, sourceY = (area.y + y) / scale;
            const bool inside = sourceX < Screen::width && sourceY < Screen::height;
            const Rgb colour = palette[inside ? screen.pixel(sourceX, sourceY) : ColourIndex{Black}];
            const std::uint8_t* shown = picture.kittyPixel(x, y);
            differing += !shown || !(colour == Rgb{shown[0], shown[1], shown[2]});
        }
    return differing;
}

// Each image holds only the colours it shows, in the fewest bits that tell them apart, with
// widths that leave part of the last byte of a row, and black where a patch reaches past the
// screen's edge. The strict terminal shows each exactly.
TEST(KittyEncoderTest, ImagesHoldOnlyTheirColoursInTheFewestBits)
{
    Screen screen;
    for (int x = 0; x < 13; ++x) {
        screen.setPixel(x, 1, Yellow);      // rows 0 to 1: black and yellow
        screen.setPixel(x, 2, Blue);        // rows 0 to 2: three colours
        screen.setPixel(x, 3, LightRed);    // rows 0 to 3: four
        screen.setPixel(x, 4, LightCyan);   // rows 0 to 4: five
    }
    screen.setPixel(3, 1, Blue);
    for (int y = 470; y < 480; ++y)
        for (int x = 630; x < 640; ++x) screen.setPixel(x, y, Yellow);
    struct Case {
        Rect area;
        int bits;
        int colours;
    };
    const std::vector<Case> cases = {
        {{0, 0, 13, 1}, 1, 1}, {{0, 0, 13, 2}, 2, 3}, {{4, 0, 9, 2}, 1, 2}, {{0, 0, 13, 4}, 2, 4}, {{0, 0, 13, 5}, 4, 5}, {{1, 1, 1, 1}, 1, 1}};
    for (const int scale : {1, 2}) {
        for (const Case& c : cases) {
            KittyEncoder encoder;
            std::string whole, edit;
            encoder.transmit(whole, Screen{}, scale, 1, -10);
            encoder.edit(edit, screen, c.area, scale, 1);
            EXPECT_EQ(pngForm(edit), std::make_pair(c.bits, c.colours)) << c.area.x << "," << c.area.y << " " << c.area.width << " x " << c.area.height;
            TerminalPicture picture(200, 100, 8, 16);
            picture.feed(whole + edit);
            ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
            Screen expected;
            for (int y = c.area.y; y < c.area.y + c.area.height; ++y)
                for (int x = c.area.x; x < c.area.x + c.area.width; ++x) expected.setPixel(x, y, screen.pixel(x, y));
            EXPECT_EQ(kittyDifferences(picture, expected, scale, 0, 0), 0) << "scale " << scale;
        }

        // A patch of the last 4 x 3 cells at scale 1 (the last 2 x 2 screen pixels of them
        // yellow), reaching 8 and 16 pixels past the screen at the right and bottom.
        KittyEncoder encoder;
        std::string patch = "\x1b[1;1H";
        const Rect area{640 * scale - 24, 480 * scale - 32, 32, 48};
        encoder.placeEnlarged(patch, screen, area, scale, 3, 0);
        EXPECT_EQ(pngForm(patch), std::make_pair(1, 2)) << "scale " << scale;
        TerminalPicture picture(200, 100, 8, 16);
        picture.feed(patch);
        ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
        EXPECT_EQ(pixelsUnlikeTheScreen(picture, screen, area, scale), 0) << "scale " << scale;
    }
}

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

// Patches whose edges fall inside an enlarged screen pixel, or past the screen, at scales 2
// and 3 (cells 7 x 13 pixels, not a multiple of either): each is the enlarged screen under it.
TEST(KittyEncoderTest, PatchesCutAcrossEnlargedPixelsShowTheScreenUnderThem)
{
    const Screen screen = noisyScreen();
    const std::vector<Rect> areas = {{14, 26, 21, 13}, {7, 13, 35, 26}, {0, 0, 7, 13}, {1274, 949, 14, 13}, {1911, 1430, 14, 13}};
    for (const int scale : {2, 3}) {
        for (const Rect& area : areas) {
            if (area.x >= Screen::width * scale || area.y >= Screen::height * scale) continue;
            KittyEncoder encoder;
            std::string patch = "\x1b[1;1H";
            encoder.placeEnlarged(patch, screen, area, scale, 3, 0);
            TerminalPicture picture(300, 120, 7, 13);
            picture.feed(patch);
            ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();
            EXPECT_EQ(pixelsUnlikeTheScreen(picture, screen, area, scale), 0) << "scale " << scale << ", area at " << area.x << "," << area.y;
        }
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

// The picture's cost is bounded by the largest useful picture, not by the terminal: a scale of 9
// fills an 8K screen's 4320 rows; half-block cells take at most 640 x 241 cells of a terminal.
TEST(PictureLayoutTest, HugeTerminalsGetTheLargestUsefulPictureCentred)
{
    struct Case {
        TerminalSize size;
        std::optional<PixelLayout> pixels;
        CellWindow window;
    };
    const std::vector<Case> cases = {
        {{720, 271, 8, 16}, PixelLayout{9, 0, 0, 720, 270, 8, 16}, {40, 15, {640, 241, 8, 16}}},
        {{10000, 10000, 8, 16}, PixelLayout{9, 4640, 4864, 720, 270, 8, 16}, {4680, 4879, {640, 241, 8, 16}}},
        {{65535, 65535, 8, 16}, PixelLayout{9, 32407, 32632, 720, 270, 8, 16}, {32447, 32647, {640, 241, 8, 16}}},
        {{1000, 1000, 1024, 1024}, PixelLayout{9, 497, 497, 6, 5, 1024, 1024}, {180, 379, {640, 241, 1024, 1024}}},
        {{700, 100, 0, 0}, std::nullopt, {30, 0, {640, 100, 0, 0}}},
        {{1, 1, 8, 16}, std::nullopt, {0, 0, {1, 1, 8, 16}}},
        // 80,000 x 160,000 pixels, wrapped past 65,535 into 14,464 x 28,928: cells of 1 x 2.
        {{10000, 10000, 1, 2}, std::nullopt, {4680, 4879, {640, 241, 1, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelLayout(c.size), c.pixels) << c.size.columns << " x " << c.size.rows;
        EXPECT_EQ(cellWindow(c.size), c.window) << c.size.columns << " x " << c.size.rows;
    }
    EXPECT_EQ(cellLayout(cellWindow({65535, 65535, 0, 0}).size), (CellLayout{0, 0, 640, 480}));
    EXPECT_EQ(pictureSurroundings({65535, 65535, 8, 16}, 720, 271), (Rect{32407, 32632, 720, 271})) << "round the pixels";
    EXPECT_EQ(pictureSurroundings({65535, 65535, 8, 16}, 640, 241), (Rect{32447, 32647, 640, 241})) << "round the cells";
    EXPECT_EQ(pictureSurroundings({80, 24, 8, 16}, 80, 31), (Rect{0, 0, 80, 24})) << "a terminal no larger is painted whole";
}

// Every size from 1 x 1 to 65535 x 65535, any cell size: each layout stands inside the terminal
// (pixels clear of the bottom row) and within the largest useful picture.
TEST(PictureLayoutTest, EveryTerminalSizeGetsALayoutInsideIt)
{
    const int lengths[] = {1, 2, 3, 7, 24, 31, 80, 241, 640, 641, 1000, 10000, 65535};
    const std::pair<int, int> cells[] = {{0, 0}, {1, 1}, {6, 13}, {8, 16}, {1024, 1024}, {1025, 2}};
    for (const int columns : lengths)
        for (const int rows : lengths)
            for (const auto& [cellWidth, cellHeight] : cells) {
                const TerminalSize size{columns, rows, cellWidth, cellHeight};
                const std::string name = std::to_string(columns) + " x " + std::to_string(rows) + " of " +
                                         std::to_string(cellWidth) + " x " + std::to_string(cellHeight);
                const CellWindow window = cellWindow(size);
                EXPECT_TRUE(window.column >= 0 && window.row >= 0 && window.column + window.size.columns <= columns &&
                            window.row + window.size.rows <= rows && window.size.columns <= 640 && window.size.rows <= 241)
                    << name;
                const CellLayout layout = cellLayout(window.size);
                EXPECT_TRUE(layout.column >= 0 && layout.row >= 0 && layout.column + layout.width <= window.size.columns &&
                            layout.row + layout.rows() <= window.size.rows && layout.width >= 1 && layout.height <= 480)
                    << name;
                for (const std::optional<PixelLayout>& pixels : {pixelLayout(size), reducedPixelLayout(size)}) {
                    if (!pixels) continue;
                    EXPECT_TRUE(pixels->column >= 0 && pixels->row >= 0 && pixels->column + pixels->columns <= columns &&
                                pixels->row + pixels->rows <= rows - 1 && pixels->scale <= 9 &&
                                pixels->width() <= pixels->columns * cellWidth && pixels->height() <= pixels->rows * cellHeight)
                        << name;
                }
            }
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

// The top and bottom halves of a decoded cell.
std::pair<int, int> halves(const TerminalPicture::Cell& cell)
{
    if (cell.glyph == "\u2580") return {cell.foreground, cell.background};
    if (cell.glyph == "\u2584") return {cell.background, cell.foreground};
    if (cell.glyph == "\u2588") return {cell.foreground, cell.foreground};
    return {cell.background, cell.background};
}

// 160 columns of 120 half cells over 640 x 480: a half cell is 4 x 4 pixels, a text cell (8 x 16)
// two columns of two terminal rows, of which its character takes one. The rest of its pixels
// show their background, and a pixel outside it still shows in a half cell that is partly text.
TEST(CellRendererTest, TextShowsOnlyAsItsCharactersNotAsBlocksAround)
{
    Screen screen;
    fillBox(screen, 0, 0, 639, 479, Blue);
    // A solid glyph from pixel row 16: halves 4 to 7, terminal rows 2 and 3; its character goes
    // on the cell nearest its middle, (3, 3).
    fillBox(screen, 8, 16, 15, 31, Yellow);
    screen.text().put(16, 1, 'A', Yellow, Blue);
    // One from row 18, to row 33: its last two rows share half 8 (rows 32-35) with a red pixel
    // below it in column 10 and with blue in column 11. Its character goes on (11, 3).
    fillBox(screen, 40, 18, 47, 33, Yellow);
    screen.text().put(18, 5, 'B', Yellow, Blue);
    screen.setPixel(42, 35, LightRed);
    CellRenderer renderer({0, 0, 160, 120}, 160, 61, CellColours::ansi16, false);
    TerminalPicture picture(160, 61, 8, 16);
    picture.feed(renderer.render(screen, true));
    ASSERT_TRUE(picture.problems().empty()) << picture.problems().front();

    EXPECT_EQ(picture.cell(3, 3).glyph, "A");
    EXPECT_EQ(picture.cell(11, 3).glyph, "B");
    const std::pair<int, int> blue{Blue, Blue};
    for (const auto& [column, row] : {std::pair{2, 2}, {3, 2}, {2, 3}, {10, 3}, {11, 4}})
        EXPECT_EQ(halves(picture.cell(column, row)), blue) << "cell " << column << ", " << row;
    EXPECT_EQ(halves(picture.cell(10, 4)), std::make_pair(int{LightRed}, int{Blue}));
}

// Every cell as a black space, as a terminal cleared to black shows it.
std::string blackTerminal(int columns, int rows)
{
    std::string out = "\x1b[40m";
    for (int row = 0; row < rows; ++row) {
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        out.append(static_cast<std::size_t>(columns), ' ');
    }
    return out + "\x1b[0m";
}

// Boxes, and text that appears, moves its band within its cell row, changes its background or
// goes, with its pixels drawn or without: after every pass each half cell shows what
// subPixelColour makes of the screen and its text. Text that moves away leaves sub-pixels whose
// own pixels did not change but whose colour did.
struct CellPassCase {
    CellSymbols symbols;
    TerminalSize size;
};

void PrintTo(const CellPassCase& c, std::ostream* out)
{
    *out << "set " << static_cast<int>(c.symbols) << ", " << c.size.columns << " x " << c.size.rows;
}

// One case a set and size, so that each has the test's time to itself under the sanitizers.
class CellPassTest : public ::testing::TestWithParam<CellPassCase> {};

TEST_P(CellPassTest, AfterEveryPassTheCellsShowTheScreenAndItsText)
{
    const CellSymbols symbols = GetParam().symbols;
    const TerminalSize size = GetParam().size;
    {
        std::mt19937 random(5);
        const auto below = [&random](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
        Screen screen;
        fillBox(screen, 0, 0, 639, 479, Blue);
        CellRenderer renderer(cellLayout(size, symbols), size.columns, size.rows, CellColours::ansi16, false);
        TerminalPicture picture(size.columns, size.rows, 8, 16);
        picture.feed(blackTerminal(size.columns, size.rows));
        picture.feed(renderer.render(screen, true));
        for (int pass = 0; pass < 60; ++pass) {
            screen.clearDamage();
            for (int box = below(3); box > 0; --box) {
                const int x = below(640), y = below(480);
                fillBox(screen, x, y, std::min(639, x + below(30)), std::min(479, y + below(30)), static_cast<ColourIndex>(below(16)));
            }
            for (int text = below(4); text > 0; --text) {
                const int column = 30 + below(12), pixelRow = 200 + below(40);
                const ColourIndex background = below(2) ? Blue : LightRed;
                if (below(2)) fillBox(screen, column * 8, pixelRow, column * 8 + 7, pixelRow + 15, background);
                screen.text().put(pixelRow, column, static_cast<std::uint8_t>('A' + below(26)), Yellow, background);
            }
            if (pass % 20 == 19) screen.text().clear();
            picture.feed(renderer.render(screen, false));
            ASSERT_TRUE(testing::showsScreen(picture, screen, TerminalDisplay::Mode::cells, size, symbols))
                << size.columns << " x " << size.rows << ", set " << static_cast<int>(symbols) << ", pass " << pass;
        }
    }
}

std::vector<CellPassCase> cellPassCases()
{
    std::vector<CellPassCase> cases;
    for (const CellSymbols symbols : {CellSymbols::halfBlocks, CellSymbols::quadrants, CellSymbols::sextants})
        for (const TerminalSize& size : {TerminalSize{200, 60, 8, 16}, TerminalSize{80, 24, 8, 16}, TerminalSize{1000, 400, 8, 16},
                                         TerminalSize{7, 5, 8, 16}})
            cases.push_back({symbols, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SetsAndSizes, CellPassTest, ::testing::ValuesIn(cellPassCases()));

// Without block symbols every cell is a space, and a one-pixel line still wins the cells it
// crosses: a yellow dot in cell (12, 6) (pixels 96-103 by 96-111), a red line across row 10.
TEST(CellRendererTest, WithoutBlockSymbolsACellIsASpaceOfTheColourThatWins)
{
    Screen screen;
    fillBox(screen, 0, 0, 639, 479, Blue);
    screen.setPixel(98, 106, Yellow);
    fillBox(screen, 0, 170, 639, 170, LightRed);
    CellRenderer renderer({0, 0, 80, 30, CellSymbols::spaces}, 80, 31, CellColours::ansi16, false, TerminalCharacterSet("ANSI_X3.4-1968"));
    const std::string out = renderer.render(screen, true);
    EXPECT_EQ(out.find_first_not_of("\x1b[;0123456789Hm "), std::string::npos) << "only spaces and colours";
    TerminalPicture picture(80, 31, 8, 16);
    picture.feed(out);
    EXPECT_EQ(picture.cell(12, 6).background, Yellow);
    EXPECT_EQ(picture.cell(11, 6).background, Blue);
    for (int column = 0; column < 80; ++column) EXPECT_EQ(picture.cell(column, 10).background, LightRed) << column;
    EXPECT_EQ(picture.cell(5, 11).background, Blue);
}

// The randomised passes of the test above, without block symbols and with Czech letters in the
// text, in ISO 8859-2 and in ASCII: after every pass each cell that holds no character is a space
// of the colour that wins it by the sub-pixel rule, and no byte of 0x80 to 0x9F is ever written (none over 0x7F in ASCII).
TEST(CellRendererTest, WithoutBlockSymbolsEveryPassShowsTheWinningColours)
{
    for (const char* codeset : {"ISO-8859-2", "ANSI_X3.4-1968"})
        for (const TerminalSize& size : {TerminalSize{80, 24, 8, 16}, TerminalSize{200, 60, 8, 16}, TerminalSize{7, 5, 8, 16}}) {
            SCOPED_TRACE(std::string(codeset) + " " + std::to_string(size.columns) + " x " + std::to_string(size.rows));
            const TerminalCharacterSet characters(codeset);
            const bool ascii = codeset[0] == 'A';
            std::mt19937 random(7);
            const auto below = [&random](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
            Screen screen;
            fillBox(screen, 0, 0, 639, 479, Blue);
            const CellLayout layout = cellLayout(size, CellSymbols::spaces);
            CellRenderer renderer(layout, size.columns, size.rows, CellColours::ansi16, false, characters);
            TerminalPicture picture(size.columns, size.rows, 8, 16);
            picture.playNotUtf8();
            picture.feed(blackTerminal(size.columns, size.rows));
            for (int pass = 0; pass < 40; ++pass) {
                for (int box = below(3); box > 0; --box) {
                    const int x = below(640), y = below(480);
                    fillBox(screen, x, y, std::min(639, x + below(30)), std::min(479, y + below(30)), static_cast<ColourIndex>(below(16)));
                }
                for (int text = below(4); text > 0; --text) {
                    const int column = 30 + below(12), pixelRow = 200 + below(40);
                    const std::uint8_t code = below(2) ? static_cast<std::uint8_t>(0x80 + below(0x2C)) : static_cast<std::uint8_t>('A' + below(26));
                    screen.text().put(pixelRow, column, code, Yellow, below(2) ? Blue : LightRed);
                }
                if (pass % 20 == 19) screen.text().clear();
                const std::string out = renderer.render(screen, pass == 0);
                for (const char c : out) {
                    const auto byte = static_cast<unsigned char>(c);
                    ASSERT_FALSE(byte >= 0x80 && (ascii || byte < 0xA0)) << "byte " << int{byte} << " in pass " << pass;
                }
                picture.feed(out);
                screen.clearDamage();
                for (int row = 0; row < layout.rows() && layout.row + row < size.rows; ++row)
                    for (int column = 0; column < layout.width; ++column) {
                        const TerminalPicture::Cell& cell = picture.cell(layout.column + column, layout.row + row);
                        if (cell.glyph != " ") continue;  // a character of the text
                        ASSERT_EQ(cell.background, subPixelColour(screen, layout, column, row))
                            << "cell " << column << ", " << row << " in pass " << pass;
                    }
            }
            EXPECT_EQ(picture.c1Controls(), 0);
        }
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

// A 45° line of 32 pixels from (300, 100) in bands of 4 rows: 8 bands of 4 x 4. Grouping k
// neighbouring bands covers (4k)² pixels, so at 50 a rectangle pairs cost 57 a band, single bands
// 66 and threes 64.7: the cheapest cover is four 8 x 8 squares, where a bounding box takes 32 x 32.
TEST(DamageRectanglesTest, CheapestCoverGroupsBandsByWhatARectangleCosts)
{
    Damage line;
    for (int y = 100; y < 132; ++y) line.add(300 + y - 100, y);
    Damage apart;
    apart.add(10, 10);
    apart.add(600, 400);
    Damage all;
    all.addAll();
    std::vector<Rect> bands;
    for (int band = 0; band < 8; ++band) bands.push_back({300 + 4 * band, 100 + 4 * band, 4, 4});
    const struct {
        const char* name;
        const Damage& damage;
        int rectangleCost;
        std::vector<Rect> expected;
    } cases[] = {
        {"pairs of bands", line, 50, {{300, 100, 8, 8}, {308, 108, 8, 8}, {316, 116, 8, 8}, {324, 124, 8, 8}}},
        {"free rectangles: every band apart", line, 0, bands},
        {"dear rectangles: one bounding box", line, 100'000, {{300, 100, 32, 32}}},
        {"far apart", apart, 4096, {{10, 10, 1, 1}, {600, 400, 1, 1}}},
        {"everything", all, 4096, {{0, 0, 640, 480}}},
        {"nothing", Damage{}, 4096, {}},
    };
    std::vector<Rect> rectangles{{1, 2, 3, 4}};
    for (const auto& c : cases) {
        cheapestDamageRectangles(c.damage, 4, c.rectangleCost, rectangles);
        EXPECT_EQ(rectangles, c.expected) << c.name;
    }
}

// Against every way of grouping the bands (of random pixels in up to 12 bands of 4 rows, at
// rectangle costs from free to dear): the cover holds every pixel and costs the least of them.
TEST(DamageRectanglesTest, CheapestCoverCostsNoMoreThanAnyGroupingOfItsBands)
{
    std::uint32_t state = 2024;
    const auto next = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>(state >> 16) % below;
    };
    const auto area = [](const Rect& rect) { return std::int64_t{rect.width} * rect.height; };
    for (int round = 0; round < 200; ++round) {
        Damage damage;
        std::vector<std::pair<int, int>> pixels;
        std::vector<Rect> bands(12);
        for (int i = 0, count = 1 + next(20); i < count; ++i) {
            const int x = next(640), y = next(48);
            damage.add(x, y);
            pixels.emplace_back(x, y);
            Rect& band = bands[static_cast<std::size_t>(y / 4)];
            band = band.empty() ? Rect{x, y, 1, 1} : band.united(Rect{x, y, 1, 1});
        }
        std::erase_if(bands, [](const Rect& band) { return band.empty(); });
        const int rectangleCost = std::vector<int>{0, 50, 4096, 100'000}[static_cast<std::size_t>(round % 4)];
        std::int64_t least = INT64_MAX;
        for (unsigned splits = 0; splits < 1u << (bands.size() - 1); ++splits) {
            std::int64_t cost = 0;
            Rect covering = bands.front();
            for (std::size_t band = 1; band <= bands.size(); ++band) {
                if (band == bands.size() || (splits >> (band - 1) & 1)) {
                    cost += area(covering) + rectangleCost;
                    if (band < bands.size()) covering = bands[band];
                } else {
                    covering = covering.united(bands[band]);
                }
            }
            least = std::min(least, cost);
        }
        std::vector<Rect> rectangles;
        cheapestDamageRectangles(damage, 4, rectangleCost, rectangles);
        std::int64_t cost = 0;
        for (const Rect& rect : rectangles) cost += area(rect) + rectangleCost;
        EXPECT_EQ(cost, least) << "round " << round;
        for (const auto& pixel : pixels) {
            const int x = pixel.first, y = pixel.second;
            EXPECT_TRUE(std::any_of(rectangles.begin(), rectangles.end(), [&](const Rect& r) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }))
                << "round " << round << ": " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace dialclock
