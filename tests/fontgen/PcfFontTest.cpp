/*
 * Tests the PCF reader against fonts written by makePcf. Valid fonts in several layouts must give
 * back the glyphs as they were drawn, and encodeBitmap is checked on its own against fixed bytes,
 * so that writer and reader cannot agree on the same mistake. The other half alters finished
 * files: chosen bytes are overwritten, the end is cut off, or random bytes are changed. Such files
 * must be refused with a FontGenError, except that random damage may also leave a font that can be
 * read.
 */
#include "PcfFixture.h"
#include "GlyphPicture.h"

#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/PcfFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace dialclock::fontgen {
namespace {

// Glyphs that show where a format bit goes wrong: ink at both edges of a row, a glyph wider than
// a byte with ink in its second byte and in the row padding's neighbourhood, and a glyph smaller
// than the cell, away from the origin.
std::vector<FixtureGlyph> sampleGlyphs()
{
    // The order fixes the glyph indices 0 to 3, which the damage cases below count on: the full
    // stop is the fourth glyph.
    return {
        cellGlyph(U'A', {"#......#", "##....#.", "..####..", "...##...", "#.#.#.#.", ".#.#.#.#"}),
        cellGlyph(U'\u010C', {"", "", "..#..#..", "...##...", ".######.", "##......"}),
        {U'\u4E00', GlyphMetrics{1, 14, 14, 10, 0},
         {"#...........#", ".##.......##.", "...##...##...", ".....#.#.....", "#############",
          "", "", "", "", "......#......"}},
        {U'.', GlyphMetrics{3, 5, 8, 2, 0}, {"##", "#."}},
    };
}


class PcfFormats : public testing::TestWithParam<PcfLayout> {};

TEST_P(PcfFormats, ReadsEveryGlyphAsItWasDrawn)
{
    const PcfLayout& layout = GetParam();
    const auto glyphs = sampleGlyphs();
    const PcfFont font(makePcf(glyphs, layout));

    EXPECT_EQ(font.fontAscent(), layout.fontAscent);
    EXPECT_EQ(font.fontDescent(), layout.fontDescent);
    for (const auto& expected : glyphs) {
        const auto glyph = font.glyphFor(expected.codePoint);
        // Fatal, because the glyph is dereferenced in the lines that follow.
        ASSERT_TRUE(glyph) << "U+" << std::hex << static_cast<unsigned>(expected.codePoint);
        EXPECT_EQ(glyph->metrics.leftBearing, expected.metrics.leftBearing);
        EXPECT_EQ(glyph->metrics.rightBearing, expected.metrics.rightBearing);
        EXPECT_EQ(glyph->metrics.advance, expected.metrics.advance);
        EXPECT_EQ(glyph->metrics.ascent, expected.metrics.ascent);
        EXPECT_EQ(glyph->metrics.descent, expected.metrics.descent);
        std::vector<std::string> rows = expected.rows;
        for (auto& row : rows) row.resize(static_cast<std::size_t>(expected.metrics.width()), '.');
        EXPECT_EQ(pictureOf(*glyph), rows) << "U+" << std::hex << static_cast<unsigned>(expected.codePoint);
    }
}

PcfLayout layout(const char* name, bool msByteFirst, bool msBitFirst, int rowPadding, int scanUnit,
                 bool compressedMetrics, AscentSource ascentSource, int fontAscent = 12)
{
    // The descent is derived so that the font is 16 pixels high whatever ascent a layout picks.
    return {name, msByteFirst, msBitFirst, rowPadding, scanUnit, compressedMetrics, ascentSource, fontAscent, 16 - fontAscent};
}

// The layouts mix byte order, bit order, padding, unit, metrics format and ascent source. Two use
// an ascent of 13 or 11, so a reader that assumed 12 would fail. The names become part of the test
// names and therefore must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PcfFormats,
    testing::Values(
        layout("MsbBytesMsbBitsPad1", true, true, 1, 1, false, AscentSource::bdfAccelerators),
        layout("LsbBytesLsbBitsPad1", false, false, 1, 1, true, AscentSource::accelerators),
        layout("LsbBytesMsbBitsPad4Unit4", false, true, 4, 4, false, AscentSource::properties, 13),
        layout("MsbBytesLsbBitsPad4Unit2", true, false, 4, 2, true, AscentSource::bdfAccelerators),
        layout("LsbBytesMsbBitsPad2Unit2", false, true, 2, 2, true, AscentSource::accelerators, 11),
        layout("LsbBytesLsbBitsPad4Unit4", false, false, 4, 4, false, AscentSource::bdfAccelerators),
        layout("MsbBytesMsbBitsPad8Unit4", true, true, 8, 4, false, AscentSource::properties),
        layout("TerminusLayoutPad4Compressed", true, true, 4, 1, true, AscentSource::bdfAccelerators)),
    [](const testing::TestParamInfo<PcfLayout>& info) { return std::string(info.param.name); });

// Pins the test font writer to the X bitmap layout: a row "##.....#" as stored on disk.
TEST(PcfFixture, StoresRowsInTheXBitmapLayout)
{
    struct Case {
        PcfLayout layout;
        std::vector<std::uint8_t> bytes;
    };
    // The ascent source is none throughout because encodeBitmap does not look at it. The drawn row
    // is 0xC1, or 0x83 with its bits mirrored, and the zeros show where the padding ends up.
    const std::vector<Case> cases = {
        {layout("msb/msb pad 1", true, true, 1, 1, false, AscentSource::none), {0xC1}},
        {layout("msb bytes, lsb bits, pad 1", true, false, 1, 1, false, AscentSource::none), {0x83}},
        {layout("lsb bytes, msb bits, pad 4, unit 4", false, true, 4, 4, false, AscentSource::none), {0, 0, 0, 0xC1}},
        {layout("lsb bytes, msb bits, pad 4, unit 2", false, true, 4, 2, false, AscentSource::none), {0, 0xC1, 0, 0}},
        {layout("lsb/lsb pad 4, unit 4", false, false, 4, 4, false, AscentSource::none), {0x83, 0, 0, 0}},
        {layout("msb bytes, lsb bits, pad 2, unit 2", true, false, 2, 2, false, AscentSource::none), {0, 0x83}},
    };
    const FixtureGlyph glyph{U'x', GlyphMetrics{0, 8, 8, 1, 0}, {"##.....#"}};
    for (const auto& c : cases) EXPECT_EQ(encodeBitmap(glyph, c.layout), c.bytes) << c.layout.name;
}

TEST(PcfFont, HasNoGlyphForCodePointsOutsideItsEncoding)
{
    const PcfFont font(makePcf(sampleGlyphs(), PcfLayout{}));
    // The encoding rectangle spans high bytes 0x00 to 0x4E and low bytes 0x00 to 0x41. 'B' lies
    // just past its columns and U+1F600 past its rows, while U+010D, U+4E01 and U+0000 fall inside
    // it on entries without a glyph.
    for (const char32_t absent : {U'B', U'\u010D', U'\u4E01', U'\U0001F600', U'\0'})
        EXPECT_FALSE(font.glyphFor(absent)) << "U+" << std::hex << static_cast<unsigned>(absent);
}

// Passes only if the constructor throws a FontGenError whose text contains messagePart; another
// exception type leaves the helper and fails the test.
void expectRejected(const std::vector<std::uint8_t>& file, const std::string& messagePart, const std::string& label)
{
    try {
        const PcfFont font(file);
        ADD_FAILURE() << label << ": accepted";
    } catch (const FontGenError& error) {
        EXPECT_NE(std::string(error.what()).find(messagePart), std::string::npos) << label << ": " << error.what();
    }
}

// The position in the table of contents of the entry for tables of `type`.
std::size_t tocEntry(const std::vector<std::uint8_t>& file, std::uint32_t type)
{
    // Entries start after the magic and the table count and are 16 bytes each. Comparing the low
    // two bytes of the type is enough for types below 0x10000.
    for (std::size_t entry = 8; entry + 16 <= file.size(); entry += 16)
        if (file[entry] == (type & 0xFF) && file[entry + 1] == type >> 8) return entry;
    throw std::logic_error("no such table");
}

std::size_t tableStart(const std::vector<std::uint8_t>& file, std::uint32_t type)
{
    // The offset is the fourth word of the entry, 12 bytes in, and is stored least significant
    // byte first.
    const std::size_t entry = tocEntry(file, type) + 12;
    return file[entry] | file[entry + 1] << 8 | file[entry + 2] << 16 | static_cast<std::size_t>(file[entry + 3]) << 24;
}

// Suits table contents in the default layout, which is most significant byte first; the header and
// the contents list use the opposite order.
void putMsb32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(PcfFont, RejectsDamagedFiles)
{
    constexpr std::uint32_t metrics = 1u << 2, bitmaps = 1u << 3, encodings = 1u << 5;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string messagePart;
    };
    // Offsets follow the file layout. Byte 7 is the top byte of the table count, so 0x80 there
    // makes it negative. In a table, byte 4 follows the format word: the glyph counts, or the
    // first and last low byte of the encodings, where 0x00FF0000 means 255 to 0. The fourth bitmap
    // offset is at 8 + 4 * 3. The encoding indices start at 4 + 5 * 2 = 14, and index 7 does not
    // exist with four glyphs.
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& f) { f[1] = 'x'; }, "not a PCF font"},
        {"huge table count", [](auto& f) { f[7] = 0x7F; }, "the PCF file is truncated"},
        {"negative table count", [](auto& f) { f[7] = 0x80; }, "negative count"},
        {"table past the end", [](auto& f) { f[tocEntry(f, bitmaps) + 15] = 0x10; }, "past the end of the file"},
        {"no encodings", [](auto& f) { f[tocEntry(f, encodings)] = 0x40; }, "no encodings table"},
        {"unknown metrics format", [](auto& f) { f[tableStart(f, metrics) + 1] = 0x04; }, "metrics table has an unknown format"},
        {"huge glyph count", [](auto& f) { putMsb32(f, tableStart(f, bitmaps) + 4, 0x10000000); }, "bitmaps table is truncated"},
        {"glyph counts disagree", [](auto& f) { putMsb32(f, tableStart(f, metrics) + 4, 3); }, "disagree"},
        {"glyph bitmap past the data",
         [](auto& f) { putMsb32(f, tableStart(f, bitmaps) + 8 + 4 * 3, 0x100000); }, "past the end of the bitmap data"},
        {"encoding refers past the glyphs",
         [](auto& f) { putMsb32(f, tableStart(f, encodings) + 14, 0x00070007); }, "a glyph the font does not have"},
        {"encoding range reversed", [](auto& f) { putMsb32(f, tableStart(f, encodings) + 4, 0x00FF0000); }, "impossible range"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so the damage does not add up.
        auto file = makePcf(sampleGlyphs(), PcfLayout{});
        c.damage(file);
        expectRejected(file, c.messagePart, c.name);
    }
    // This file is well formed, so it needs no damage: it just has neither accelerators nor ascent
    // properties.
    expectRejected(makePcf(sampleGlyphs(), PcfLayout{.ascentSource = AscentSource::none}), "gives no ascent", "no ascent");
}

// Every prefix of a font misses some of its data, whichever table the cut falls in.
TEST(PcfFont, RejectsEveryTruncation)
{
    // The source changes which tables exist and which is last, so the cuts fall in each kind of
    // table that can supply the ascent.
    for (const auto& source : {AscentSource::bdfAccelerators, AscentSource::accelerators, AscentSource::properties}) {
        const auto file = makePcf(sampleGlyphs(), PcfLayout{.rowPadding = 4, .compressedMetrics = true, .ascentSource = source});
        for (std::size_t length = 0; length < file.size(); ++length) {
            const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(PcfFont{prefix}, FontGenError) << "cut at " << length << " of " << file.size();
        }
    }
}

// Damage anywhere gives either a font whose glyphs all read within bounds or a FontGenError;
// run under the sanitizers this also shows that no read strays.
TEST(PcfFont, SurvivesRandomDamage)
{
    // Byte order and bit order differ here, so reading the bitmaps involves swapping the 2-byte
    // units.
    const auto original = makePcf(sampleGlyphs(), PcfLayout{.msByteFirst = false, .rowPadding = 2, .scanUnit = 2});
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    constexpr std::array<std::uint8_t, 6> nastyBytes = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int trial = 0; trial < 3000; ++trial) {
        auto file = original;
        const int hits = 1 + static_cast<int>(random() % 4);
        for (int hit = 0; hit < hits; ++hit) {
            const auto byte = random();
            // An even number picks one of the listed edge values, and an odd one takes bits 8 to
            // 15 as an arbitrary byte. Hits may fall on the same position.
            file[random() % file.size()] = byte % 2 == 0 ? nastyBytes[byte / 2 % nastyBytes.size()] : static_cast<std::uint8_t>(byte >> 8);
        }
        try {
            // Nothing is expected of the result. Drawing the glyphs makes the reader touch their
            // pixels, and an exception other than FontGenError fails the test.
            const PcfFont font(file);
            for (const auto& glyph : sampleGlyphs())
                if (const auto read = font.glyphFor(glyph.codePoint)) pictureOf(*read);
        } catch (const FontGenError&) {
        }
    }
}

}  // namespace
}  // namespace dialclock::fontgen
