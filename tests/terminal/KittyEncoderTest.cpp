#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TerminalPicture.h"
#include "platform/terminal/KittyEncoder.h"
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

}  // namespace
}  // namespace dialclock
