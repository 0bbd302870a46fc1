/*
 * Writes PCF font files in memory, so the tests can choose glyphs, byte order, bit order, padding
 * and the source of the ascent. makePcf has one function per table build its bytes, each starting
 * with a format word made from the layout, and then puts a header and a table of contents in front
 * of them. TableWriter applies the layout's byte order inside tables, while the header and the
 * contents are least significant byte first whatever the layout. Offsets are worked out before the
 * tables are appended, so both steps must round sizes in the same way.
 */
#include "PcfFixture.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "tools/fontgen/PcfFormat.h"

namespace dialclock::fontgen {

namespace {

using namespace pcf;

// Turns 1, 2, 4 and 8 into 0, 1, 2 and 3, the form the format word holds. A value that is not a
// power of two is rounded up: 3 gives 2.
std::uint32_t indexOfPowerOfTwo(int value)
{
    std::uint32_t index = 0;
    while ((1 << index) < value) ++index;
    return index;
}

// Row padding takes bits 0 and 1, byte order bit 2, bit order bit 3 and the scan unit bits 4 and
// up. Padding 4, unit 2, most significant byte first and least significant bit first give 2 | 4 |
// 0 | 1 << 4 = 0x16.
std::uint32_t layoutBits(const PcfLayout& layout)
{
    return indexOfPowerOfTwo(layout.rowPadding) | (layout.msByteFirst ? 1u << 2 : 0) | (layout.msBitFirst ? 1u << 3 : 0)
           | indexOfPowerOfTwo(layout.scanUnit) << 4;
}

// Writes a table: the format word least significant byte first, the rest in the layout's order.
class TableWriter {
public:
    // The format word itself tells a reader the byte order, so its own order has to be fixed.
    TableWriter(std::uint32_t format, bool msByteFirst) : msByteFirst_(msByteFirst)
    {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(format >> shift));
    }

    void u8(int value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    // The cast keeps the low 16 bits, so a negative bearing is stored in two's complement: -1
    // becomes 0xFFFF.
    void u16(int value) { put(static_cast<std::uint32_t>(value), 2); }
    void u32(std::uint32_t value) { put(value, 4); }
    void append(const std::vector<std::uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // Moves the bytes out, so it must be the last call on a writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void put(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            // For 0x0102 in two bytes the shifts are 8 then 0 with the most significant byte
            // first, giving 01 02, and 0 then 8 otherwise, giving 02 01.
            const int shift = msByteFirst_ ? 8 * (size - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }

    bool msByteFirst_;
    std::vector<std::uint8_t> bytes_;
};

// Rounds the width up to whole bytes and those up to the padding: 13 pixels need 2 bytes, which
// stay 2 with padding 1 and become 4 with padding 4.
std::size_t strideOf(const GlyphMetrics& metrics, int rowPadding)
{
    const auto padding = static_cast<std::size_t>(rowPadding);
    return (static_cast<std::size_t>(metrics.width() + 7) / 8 + padding - 1) / padding * padding;
}

// Mirrors a byte: 0xC1 (11000001) becomes 0x83 (10000011).
std::uint8_t reversedBits(std::uint8_t byte)
{
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((byte >> bit & 1) != 0) reversed = static_cast<std::uint8_t>(reversed | 0x80 >> bit);
    return reversed;
}

// Six 16-bit values, the last being the attributes, left at zero. The accelerator bounds use the
// same record as the glyph metrics.
void writeFullMetrics(TableWriter& table, const GlyphMetrics& m)
{
    for (const int value : {m.leftBearing, m.rightBearing, m.advance, m.ascent, m.descent, 0}) table.u16(value);
}

std::vector<std::uint8_t> metricsBytes(const std::vector<FixtureGlyph>& glyphs, const PcfLayout& layout)
{
    const std::uint32_t bits = layoutBits(layout);
    if (!layout.compressedMetrics) {
        TableWriter table(bits, layout.msByteFirst);
        table.u32(static_cast<std::uint32_t>(glyphs.size()));
        for (const auto& glyph : glyphs) writeFullMetrics(table, glyph.metrics);
        return table.take();
    }
    // compressedMetrics is the format flag from the pcf namespace here, not the layout's bool of
    // the same name. The flag also changes the glyph count below from 32 to 16 bits.
    TableWriter table(compressedMetrics | bits, layout.msByteFirst);
    table.u16(static_cast<int>(glyphs.size()));
    for (const auto& glyph : glyphs) {
        const GlyphMetrics& m = glyph.metrics;
        // One byte per value, offset by 0x80 so that negatives fit: -1 is stored as 0x7F and 8 as
        // 0x88. Values must lie between -128 and 127.
        for (const int value : {m.leftBearing, m.rightBearing, m.advance, m.ascent, m.descent}) table.u8(value + 0x80);
    }
    return table.take();
}

std::vector<std::uint8_t> bitmapsBytes(const std::vector<FixtureGlyph>& glyphs, const PcfLayout& layout)
{
    TableWriter table(layoutBits(layout), layout.msByteFirst);
    table.u32(static_cast<std::uint32_t>(glyphs.size()));
    // Collected apart from the table, because the offsets and the sizes come before the bitmap
    // data.
    std::vector<std::uint8_t> data;
    for (const auto& glyph : glyphs) {
        // Must come before the insert: the offset is where this glyph's bitmap begins, counted
        // from the start of the bitmap data.
        table.u32(static_cast<std::uint32_t>(data.size()));
        const auto bitmap = encodeBitmap(glyph, layout);
        data.insert(data.end(), bitmap.begin(), bitmap.end());
    }
    // The format has a total for each of the four paddings, whichever one the data uses. A glyph
    // of 13 x 10 pixels adds 20, 20, 40 and 80 bytes.
    for (const int padding : {1, 2, 4, 8}) {
        std::size_t size = 0;
        for (const auto& glyph : glyphs) size += strideOf(glyph.metrics, padding) * static_cast<std::size_t>(glyph.metrics.height());
        table.u32(static_cast<std::uint32_t>(size));
    }
    table.append(data);
    return table.take();
}

std::vector<std::uint8_t> encodingsBytes(const std::vector<FixtureGlyph>& glyphs, const PcfLayout& layout)
{
    // The ranges start reversed so that the first glyph sets both ends; at least one glyph is
    // needed for them to make sense.
    int first1 = 0xFF, last1 = 0, first2 = 0xFF, last2 = 0;
    for (const auto& glyph : glyphs) {
        first1 = std::min(first1, static_cast<int>(glyph.codePoint >> 8));
        last1 = std::max(last1, static_cast<int>(glyph.codePoint >> 8));
        first2 = std::min(first2, static_cast<int>(glyph.codePoint & 0xFF));
        last2 = std::max(last2, static_cast<int>(glyph.codePoint & 0xFF));
    }
    const int columns = last2 - first2 + 1;
    // The table is a full rectangle of high byte by low byte, and 0xFFFF marks the code points in
    // it that have no glyph.
    std::vector<int> indices(static_cast<std::size_t>(columns * (last1 - first1 + 1)), 0xFFFF);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const auto cp = static_cast<int>(glyphs[i].codePoint);
        // With high bytes from 0 and low bytes 0x00 to 0x41 there are 66 columns, so U+010C lands
        // at 1 * 66 + 12 = 78. If two glyphs share a code point, the later one wins.
        indices[static_cast<std::size_t>(((cp >> 8) - first1) * columns + (cp & 0xFF) - first2)] = static_cast<int>(i);
    }

    TableWriter table(layoutBits(layout), layout.msByteFirst);
    for (const int value : {first2, last2, first1, last1, 0}) table.u16(value);
    for (const int index : indices) table.u16(index);
    return table.take();
}

std::vector<std::uint8_t> acceleratorsBytes(const PcfLayout& layout, bool inkBounds)
{
    TableWriter table((inkBounds ? acceleratorsWithInkBounds : 0) | layoutBits(layout), layout.msByteFirst);
    for (const int flag : {0, 1, 1, 1, 0, 0, 0, 0}) table.u8(flag);  // constant metrics, terminal font, constant width
    table.u32(static_cast<std::uint32_t>(layout.fontAscent));
    table.u32(static_cast<std::uint32_t>(layout.fontDescent));
    table.u32(0);  // maximum overlap
    const GlyphMetrics bounds{0, 8, 8, layout.fontAscent, layout.fontDescent};
    // The bounds are a minimum and a maximum box; the format with ink bounds adds the same pair
    // for the ink.
    for (int box = 0; box < (inkBounds ? 4 : 2); ++box) writeFullMetrics(table, bounds);
    return table.take();
}

std::vector<std::uint8_t> propertiesBytes(const PcfLayout& layout)
{
    struct Property {
        std::string name;
        bool isString;
        std::int32_t value;  // a string property's value is the offset of its text
    };
    std::string strings;
    const auto addString = [&strings](const std::string& text) {
        const auto offset = static_cast<std::int32_t>(strings.size());
        strings += text;
        strings += '\0';
        return offset;
    };
    std::vector<Property> properties;
    // FONT has to stay first, because its value is filled in through properties[0] once the names
    // are in the string pool.
    properties.push_back({"FONT", true, 0});
    if (layout.ascentSource == AscentSource::properties) {
        properties.push_back({"FONT_ASCENT", false, layout.fontAscent});
        properties.push_back({"FONT_DESCENT", false, layout.fontDescent});
    }
    std::vector<std::int32_t> nameOffsets;
    // With the three properties the names start at 0, 5 and 17, each followed by a NUL, and the
    // text of FONT follows at 30.
    for (const auto& property : properties) nameOffsets.push_back(addString(property.name));
    properties[0].value = addString("-fixture-fixed-bold-r-normal--16-160-72-72-c-80-iso10646-1");

    TableWriter table(layoutBits(layout), layout.msByteFirst);
    table.u32(static_cast<std::uint32_t>(properties.size()));
    for (std::size_t i = 0; i < properties.size(); ++i) {
        table.u32(static_cast<std::uint32_t>(nameOffsets[i]));
        table.u8(properties[i].isString ? 1 : 0);
        table.u32(static_cast<std::uint32_t>(properties[i].value));
    }
    // A property record is 4 + 1 + 4 = 9 bytes, so the count modulo 4 decides the padding: three
    // records fill 27 bytes and need 1 more, one record needs 3.
    for (std::size_t pad = properties.size() % 4 == 0 ? 0 : 4 - properties.size() % 4; pad > 0; --pad) table.u8(0);
    table.u32(static_cast<std::uint32_t>(strings.size()));
    table.append(std::vector<std::uint8_t>(strings.begin(), strings.end()));
    return table.take();
}

void putLsb32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads the word back from the finished table, so that the entry in the contents matches it, flags
// included. The TableWriter constructor guarantees the four bytes.
std::uint32_t formatWordOf(const std::vector<std::uint8_t>& table)
{
    return static_cast<std::uint32_t>(table[0] | table[1] << 8 | table[2] << 16 | table[3] << 24);
}

}  // namespace

std::vector<std::uint8_t> encodeBitmap(const FixtureGlyph& glyph, const PcfLayout& layout)
{
    // With powers of two this makes the stride a multiple of the scan unit, so the swapping loop
    // below ends exactly at the end of the data.
    assert(layout.scanUnit <= layout.rowPadding);
    const std::size_t stride = strideOf(glyph.metrics, layout.rowPadding);
    const auto height = static_cast<std::size_t>(std::max(glyph.metrics.height(), 0));
    std::vector<std::uint8_t> bytes(stride * height);
    // Rows that are missing or too short stay blank, as the bytes start at zero, and rows beyond
    // the height are ignored.
    for (std::size_t y = 0; y < std::min(height, glyph.rows.size()); ++y)
        for (std::size_t x = 0; x < glyph.rows[y].size(); ++x)
            if (glyph.rows[y][x] == '#') bytes[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));

    if (!layout.msBitFirst) std::transform(bytes.begin(), bytes.end(), bytes.begin(), reversedBits);
    // Bytes are swapped only if the two orders differ. "##.....#" padded to 4 is C1 00 00 00; with
    // least significant byte first it becomes 00 00 00 C1 for unit 4 and 00 C1 00 00 for unit 2.
    if (layout.msByteFirst != layout.msBitFirst)
        for (auto unit = bytes.begin(); unit != bytes.end(); unit += layout.scanUnit) std::reverse(unit, unit + layout.scanUnit);
    return bytes;
}

std::vector<std::uint8_t> makePcf(const std::vector<FixtureGlyph>& glyphs, const PcfLayout& layout)
{
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> tables;
    tables.emplace_back(propertiesTable, propertiesBytes(layout));
    // The layout's source decides which accelerator table is written, if any; with
    // AscentSource::none the font states no ascent at all.
    if (layout.ascentSource == AscentSource::accelerators)
        tables.emplace_back(acceleratorsTable, acceleratorsBytes(layout, false));
    tables.emplace_back(metricsTable, metricsBytes(glyphs, layout));
    tables.emplace_back(bitmapsTable, bitmapsBytes(glyphs, layout));
    tables.emplace_back(bdfEncodingsTable, encodingsBytes(glyphs, layout));
    if (layout.ascentSource == AscentSource::bdfAccelerators)
        tables.emplace_back(bdfAcceleratorsTable, acceleratorsBytes(layout, true));

    std::vector<std::uint8_t> file(magic.begin(), magic.end());
    putLsb32(file, static_cast<std::uint32_t>(tables.size()));
    // The first table follows the 8-byte header and 16 bytes of contents per table, so with four
    // tables it starts at 72.
    std::size_t offset = file.size() + 16 * tables.size();
    for (const auto& [type, bytes] : tables) {
        putLsb32(file, type);
        putLsb32(file, formatWordOf(bytes));
        putLsb32(file, static_cast<std::uint32_t>(bytes.size()));
        putLsb32(file, static_cast<std::uint32_t>(offset));
        // The contents hold the unpadded size, but the next table starts at a multiple of 4: after
        // 30 bytes the offset moves by 32. This must match the resize in the loop below.
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [type, bytes] : tables) {
        file.resize((file.size() + 3) / 4 * 4, 0);  // no padding after the last, so every byte counts
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

FixtureGlyph cellGlyph(char32_t codePoint, std::vector<std::string> rows)
{
    // Also cuts a longer list to 16, the height given by ascent 12 and descent 4.
    rows.resize(16, "........");
    return {codePoint, GlyphMetrics{0, 8, 8, 12, 4}, std::move(rows)};
}

}  // namespace dialclock::fontgen
