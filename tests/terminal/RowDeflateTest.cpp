// The row-copy deflate writer's streams, read back by zlib's own inflate: every kind of scanline
// the clock's pictures have, and the awkward ones (shorter than a copy, longer than the longest
// copy, no repeats at all, a repeat past the window). One writer makes them all, in turn, as the
// encoder's does, so places it remembers from one stream must not be copied in the next.
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/RowDeflate.h"

namespace dialclock {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Scanline {
    Bytes bytes;
    int repeat;
};

Bytes inflated(const std::string& stream, std::size_t expected)
{
    Bytes out(expected + 16);
    uLongf size = static_cast<uLongf>(out.size());
    const int status = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(status == Z_OK ? size : 0);
    return out;
}

// A row of `width` bytes of background with a mark of `mark` bytes at `at`.
Bytes markedRow(std::size_t width, std::size_t at, std::size_t mark)
{
    Bytes row(width, 0x11);
    row[0] = 0;  // the filter byte
    for (std::size_t i = at; i < at + mark && i < width; ++i) row[i] = 0xE1;
    return row;
}

TEST(RowDeflateTest, ZlibReadsBackEveryKindOfScanline)
{
    std::uint32_t random = 7;
    const auto noise = [&](std::size_t width) {
        Bytes row(width);
        for (auto& byte : row) byte = static_cast<std::uint8_t>((random = random * 1103515245u + 12345u) >> 24);
        return row;
    };
    struct Case {
        const char* name;
        std::vector<Scanline> lines;
    };
    std::vector<Case> cases = {
        {"one scanline", {{markedRow(41, 10, 2), 1}}},
        {"repeated", {{markedRow(41, 10, 2), 4}, {markedRow(41, 11, 2), 2}}},
        {"a hand's diagonal, shifting one and two bytes a row", {}},
        {"longer than the longest copy, repeated", {{markedRow(1281, 700, 3), 3}, {markedRow(1281, 702, 3), 2}}},
        {"one and two bytes", {{Bytes{0}, 3}, {Bytes{0, 5}, 1}}},
        {"two bytes repeated", {{Bytes{0, 5}, 5}}},
        {"noise", {{noise(97), 1}, {noise(97), 2}, {noise(97), 1}}},
    };
    for (std::size_t y = 0; y < 60; ++y) cases[2].lines.push_back({markedRow(81, 5 + y + (y % 3 == 0 ? y / 3 : 0), 2), 2});
    cases[4].lines = {{Bytes{0}, 3}};
    cases.push_back({"two-byte scanlines", {{Bytes{0, 5}, 1}, {Bytes{0, 5}, 3}, {Bytes{0, 6}, 2}}});
    // A line four bytes across moving a byte every five rows, as a hand's does: whole rows come
    // from five rows back, found by the four bytes where the line starts.
    cases.push_back({"a line moving a byte every five rows", {}});
    for (std::size_t y = 0; y < 80; ++y) cases.back().lines.push_back({markedRow(64, 4 + y / 5, 4), 1});
    // The same noise again past deflate's 32 KB window: it must not be copied from there.
    const Bytes farNoise = noise(1100);
    cases.push_back({"noise again past the window", {{farNoise, 1}}});
    for (int k = 0; k < 31; ++k) cases.back().lines.push_back({markedRow(1100, 30 * k, 40 + k), 1});
    cases.back().lines.push_back({farNoise, 1});

    RowDeflate writer;  // one writer for all, as the encoder keeps one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected;
        writer.start(c.lines.front().bytes.size());
        for (const Scanline& line : c.lines) {
            writer.add(line.bytes.data(), line.repeat);
            for (int i = 0; i < line.repeat; ++i) expected.insert(expected.end(), line.bytes.begin(), line.bytes.end());
        }
        std::string stream;
        writer.finish(stream);
        EXPECT_EQ(inflated(stream, expected.size()), expected);
    }
}

// What the writer is for: the clock's own changes each second, as kitty's edits and as patches,
// at 1 x and 2 x, must come to no more than zlib's level 6 makes of the same PNGs (they come to
// 0.98-0.99 of it). Without its chain of the places where the picture is not one colour, they
// come to more.
TEST(RowDeflateTest, TheClocksChangesTakeNoMoreThanZlibsLevelSix)
{
    for (const int scale : {1, 2}) {
        for (const bool patches : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << (patches ? ", patches" : ", edits"));
            MemoryPlatform platform;
            startUp(platform.state);
            platform.screen->clearDamage();
            KittyEncoder ours(PalettePng::rowCopies), zlibs(6);
            std::string oursOut, zlibsOut;
            std::vector<Rect> areas;
            for (int second = 0; second < 90; ++second) {
                platform.clock.advance(std::chrono::seconds(1));
                drawRedrawPass(platform.state, readClock(platform.clock.peek()));
                cheapestDamageRectangles(platform.screen->damage(), patches ? 8 : 4, 4096, areas);
                for (const Rect& area : areas) {
                    if (patches) {
                        const Rect enlarged{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
                        ours.placeEnlarged(oursOut, *platform.screen, enlarged, scale, 3, -999);
                        zlibs.placeEnlarged(zlibsOut, *platform.screen, enlarged, scale, 3, -999);
                    } else {
                        ours.edit(oursOut, *platform.screen, area, scale, 1);
                        zlibs.edit(zlibsOut, *platform.screen, area, scale, 1);
                    }
                }
                platform.screen->clearDamage();
            }
            ASSERT_GT(zlibsOut.size(), 10000u);
            EXPECT_LE(oursOut.size(), zlibsOut.size()) << "zlib's level 6: " << zlibsOut.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace dialclock
