/*
 * Decodes a PCF file into metrics, bitmaps, an encoding and a vertical extent, then answers glyph
 * lookups from them. The constructor maps table types to byte ranges, and each table's format word
 * decides how the rest of it is read. Metrics come first, because their number and sizes are what
 * the bitmaps and encoding are checked against. Bitmap data is copied into one layout, so nothing
 * kept refers to the file's bytes. glyphFor goes from code point to glyph index to a view of the
 * stored rows, relying on the checks made during construction.
 */
#include "tools/fontgen/PcfFont.h"

#include "tools/fontgen/ByteReader.h"
#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/PcfFormat.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace dialclock::fontgen {

namespace {

using namespace pcf;

// Splits a format word into its fields. For example, 0x0E is the default kind with both orders
// most significant first, pad index 2, so rows padded to 4 bytes, and a scan unit of 1 byte.
struct TableFormat {
    std::uint32_t word = 0;

    std::uint32_t kind() const { return word & formatKindMask; }
    ByteOrder byteOrder() const { return (word & byteMask) != 0 ? ByteOrder::msbFirst : ByteOrder::lsbFirst; }
    ByteOrder bitOrder() const { return (word & bitMask) != 0 ? ByteOrder::msbFirst : ByteOrder::lsbFirst; }
    std::uint32_t glyphPadIndex() const { return word & glyphPadMask; }
    std::size_t rowPadding() const { return std::size_t{1} << glyphPadIndex(); }
    // The field sits in bits 4 and 5, so it is shifted down before use as an exponent: 0x20 gives
    // 2, hence units of 4 bytes.
    std::size_t scanUnit() const { return std::size_t{1} << ((word & scanUnitMask) >> 4); }
};

using TableDirectory = std::map<std::uint32_t, std::span<const std::uint8_t>>;

// Maps each table type to its bytes. The spans point into `file`, so the directory must not
// outlive it.
TableDirectory readTableDirectory(std::span<const std::uint8_t> file)
{
    ByteReader reader(file, "the PCF file", ByteOrder::lsbFirst);
    const auto magic = reader.take(pcf::magic.size());
    if (!std::equal(magic.begin(), magic.end(), pcf::magic.begin())) throw FontGenError("the file is not a PCF font");

    // An entry takes 16 bytes: the four 32-bit fields read in the loop.
    const std::size_t count = reader.itemCount(reader.i32(), 16);
    TableDirectory tables;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t type = reader.u32();
        reader.u32();  // the format is repeated at the start of the table, which is what counts
        const std::uint32_t size = reader.u32();
        const std::uint32_t offset = reader.u32();
        // This keeps the subtraction below from wrapping around. In a file of 1000 bytes, a table
        // at 960 that claims 100 is given the 40 that exist; one at 1000 is given an empty span.
        if (offset > file.size()) throw FontGenError("the PCF table of contents points past the end of the file");
        // bdftopcf lists every accelerators table as 100 bytes long, whatever it holds, so the last
        // table may claim to run past the end of the file. A table really cut short still fails
        // when its reader reaches the end.
        const std::size_t inFile = std::min<std::size_t>(size, file.size() - offset);
        tables.emplace(type, file.subspan(offset, inFile));  // the first table of a type wins
    }
    return tables;
}

std::span<const std::uint8_t> requiredTable(const TableDirectory& tables, std::uint32_t type, std::string_view name)
{
    const auto found = tables.find(type);
    if (found == tables.end()) throw FontGenError("the PCF file has no " + std::string(name) + " table");
    return found->second;
}

// A table starts with its format word, always least significant byte first, whose byte-order bit
// then governs every integer after it.
struct OpenedTable {
    ByteReader reader;
    TableFormat format;
};

// Returns a reader that stands just after the format word, already set to the table's own byte
// order. `kinds` lists the layouts the caller can decode.
OpenedTable openTable(std::span<const std::uint8_t> table, std::string_view name, std::initializer_list<std::uint32_t> kinds)
{
    ByteReader reader(table, name, ByteOrder::lsbFirst);
    const TableFormat format{reader.u32()};
    // Only the high bits are compared, so differing padding or bit order does not make a format
    // unknown.
    if (std::find(kinds.begin(), kinds.end(), format.kind()) == kinds.end()) reader.fail("has an unknown format");
    reader.setOrder(format.byteOrder());
    return {reader, format};
}

GlyphMetrics readCompressedMetrics(ByteReader& reader)
{
    // Values are stored with 0x80 added: 0x88 means 8, 0x80 means 0 and 0x7F means -1. Each call
    // moves the reader on, so the fields must be read in file order.
    const auto next = [&reader] { return static_cast<int>(reader.u8()) - 0x80; };
    GlyphMetrics metrics;
    metrics.leftBearing = next();
    metrics.rightBearing = next();
    metrics.advance = next();
    metrics.ascent = next();
    metrics.descent = next();
    return metrics;
}

GlyphMetrics readFullMetrics(ByteReader& reader)
{
    GlyphMetrics metrics;
    metrics.leftBearing = reader.i16();
    metrics.rightBearing = reader.i16();
    metrics.advance = reader.i16();
    metrics.ascent = reader.i16();
    metrics.descent = reader.i16();
    // Read only to bring the reader to the next 12-byte record.
    reader.u16();  // attributes
    return metrics;
}

// A glyph's position in the returned vector is its index, the number by which the bitmap offsets
// and the encoding refer to it.
std::vector<GlyphMetrics> readMetrics(std::span<const std::uint8_t> table)
{
    auto [reader, format] = openTable(table, "the PCF metrics table", {defaultFormat, compressedMetrics});
    const bool compressed = format.kind() == compressedMetrics;
    // The two kinds differ in the width of the count as well as the record: 16 bits and 5 bytes
    // when compressed, 32 bits and 12 bytes when not.
    const std::size_t count = compressed ? reader.itemCount(reader.u16(), 5) : reader.itemCount(reader.i32(), 12);
    std::vector<GlyphMetrics> metrics(count);
    for (auto& glyph : metrics) glyph = compressed ? readCompressedMetrics(reader) : readFullMetrics(reader);
    return metrics;
}

// Bit n moves to bit 7 - n, so 0x01 becomes 0x80 and 0x03 becomes 0xC0.
std::uint8_t reversedBits(std::uint8_t byte)
{
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((byte & (1 << bit)) != 0) reversed = static_cast<std::uint8_t>(reversed | (0x80 >> bit));
    return reversed;
}

// Brings bitmap data to one form: the leftmost pixel in bit 7, and bytes in pixel order. The file
// may store pixels least significant bit first, and when its byte order differs from its bit
// order the bytes of each scan unit stand reversed.
std::vector<std::uint8_t> normalisedBitmaps(std::span<const std::uint8_t> data, TableFormat format, const ByteReader& reader)
{
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    if (format.bitOrder() == ByteOrder::lsbFirst) std::transform(bytes.begin(), bytes.end(), bytes.begin(), reversedBits);
    // With 2-byte units, the bytes 12 34 become 34 12. With 1-byte units the reversal changes
    // nothing.
    if (format.byteOrder() != format.bitOrder()) {
        const std::size_t unit = format.scanUnit();
        // The loop below ends only when it lands exactly on end(), which a partial last unit would
        // make it step over.
        if (bytes.size() % unit != 0) reader.fail("does not hold a whole number of scan units");
        for (auto unitStart = bytes.begin(); unitStart != bytes.end(); unitStart += static_cast<std::ptrdiff_t>(unit))
            std::reverse(unitStart, unitStart + static_cast<std::ptrdiff_t>(unit));
    }
    return bytes;
}

// Entry i of `offsets` is where glyph i's rows start in `data`. The offsets are unchecked file
// values until checkGlyphBitmaps has passed them.
struct BitmapTable {
    std::vector<std::size_t> offsets;
    std::vector<std::uint8_t> data;
    std::size_t rowPadding = 1;
};

BitmapTable readBitmaps(std::span<const std::uint8_t> table)
{
    auto [reader, format] = openTable(table, "the PCF bitmaps table", {defaultFormat});
    BitmapTable bitmaps;
    bitmaps.offsets.resize(reader.itemCount(reader.i32(), 4));
    for (auto& offset : bitmaps.offsets) offset = reader.u32();

    std::array<std::uint32_t, 4> sizeForPadding{};  // the data's size for each possible row padding
    for (auto& size : sizeForPadding) size = reader.u32();
    // The data follows all four sizes, so each has to be read even though only one applies. The
    // pad index is two bits wide and cannot exceed 3.
    const auto data = reader.take(sizeForPadding[format.glyphPadIndex()]);
    bitmaps.data = normalisedBitmaps(data, format, reader);
    bitmaps.rowPadding = format.rowPadding();
    return bitmaps;
}

// Bytes from one row to the next: whole bytes for the pixels, rounded up to the padding. A width
// of 9 needs 2 bytes and takes 4 with 4-byte padding. The width must not be negative, since it is
// converted to an unsigned type.
std::size_t rowStride(const GlyphMetrics& metrics, std::size_t rowPadding)
{
    const std::size_t bytes = (static_cast<std::size_t>(metrics.width()) + 7) / 8;
    return (bytes + rowPadding - 1) / rowPadding * rowPadding;
}

// Proves that each glyph's rows lie inside the bitmap data, which lets glyphFor take its subspan
// without testing again.
void checkGlyphBitmaps(const std::vector<GlyphMetrics>& metrics, const BitmapTable& bitmaps)
{
    if (bitmaps.offsets.size() != metrics.size())
        throw FontGenError("the PCF bitmaps and metrics tables disagree on the number of glyphs");
    for (std::size_t glyph = 0; glyph < metrics.size(); ++glyph) {
        // Must precede the size calculation, where a negative width or height would turn into a
        // huge unsigned number.
        if (metrics[glyph].width() < 0 || metrics[glyph].height() < 0)
            throw FontGenError("the PCF metrics give glyph " + std::to_string(glyph) + " a negative size");
        const std::size_t size = static_cast<std::size_t>(metrics[glyph].height()) * rowStride(metrics[glyph], bitmaps.rowPadding);
        const std::size_t offset = bitmaps.offsets[glyph];
        // Compared by subtraction because offset + size could wrap. With 100 bytes of data and
        // offset 96, a size of 4 passes and 5 fails.
        if (offset > bitmaps.data.size() || size > bitmaps.data.size() - offset)
            throw FontGenError("the bitmap of PCF glyph " + std::to_string(glyph) + " lies past the end of the bitmap data");
    }
}

// Also requires the range to be non-empty, so the number of codes computed from two such ranges is
// at least 1.
bool isByteRange(int first, int last)
{
    return 0 <= first && first <= last && last <= 0xFF;
}

PcfEncoding readEncoding(std::span<const std::uint8_t> table, std::size_t glyphCount)
{
    ByteReader reader = openTable(table, "the PCF encodings table", {defaultFormat}).reader;
    PcfEncoding encoding;
    encoding.firstByte2 = reader.i16();
    encoding.lastByte2 = reader.i16();
    encoding.firstByte1 = reader.i16();
    encoding.lastByte1 = reader.i16();
    reader.i16();  // the default character, not used: a missing code point is an error here
    if (!isByteRange(encoding.firstByte2, encoding.lastByte2) || !isByteRange(encoding.firstByte1, encoding.lastByte1))
        reader.fail("has an impossible range of codes");

    // The glyph indices form a grid with a row for each byte 1 and a column for each byte 2.
    // Columns 0 to 255 and rows 0 to 1 make 512 codes; the checked ranges limit the product to
    // 65536.
    const int codes = (encoding.lastByte2 - encoding.firstByte2 + 1) * (encoding.lastByte1 - encoding.firstByte1 + 1);
    encoding.glyphIndices.resize(reader.itemCount(codes, 2));
    for (auto& index : encoding.glyphIndices) {
        index = reader.u16();
        // Checking here lets glyphFor index the metrics and offsets directly. The noGlyph marker
        // passes, and glyphIndexFor turns it into an empty result.
        if (index != PcfEncoding::noGlyph && index >= glyphCount) reader.fail("refers to a glyph the font does not have");
    }
    return encoding;
}

struct VerticalExtent {
    int ascent = 0;
    int descent = 0;
};

// Glyph metrics are 16-bit, so a font extent beyond that range can only be damage.
VerticalExtent checkedExtent(std::int64_t ascent, std::int64_t descent)
{
    // The limit also means that the casts below lose nothing and that adding ascent and descent
    // cannot overflow an int.
    const auto in16Bits = [](std::int64_t value) { return -32768 <= value && value <= 32767; };
    if (!in16Bits(ascent) || !in16Bits(descent)) throw FontGenError("the PCF font's ascent or descent is out of range");
    return {static_cast<int>(ascent), static_cast<int>(descent)};
}

VerticalExtent readAcceleratorsExtent(std::span<const std::uint8_t> table)
{
    auto [reader, format] = openTable(table, "the PCF accelerators table", {defaultFormat, acceleratorsWithInkBounds});
    reader.skip(8);  // flags: noOverlap, constantMetrics, terminalFont, ... and a pad byte
    const std::int32_t ascent = reader.i32();
    const std::int32_t descent = reader.i32();
    reader.i32();  // maximum overlap
    // The bounding boxes are not needed, but reading them tells a whole table from a cut one.
    constexpr std::size_t boxBytes = 12;
    // Tables with ink bounds carry four boxes, 48 bytes; the default kind carries two, 24 bytes.
    reader.skip((format.kind() == acceleratorsWithInkBounds ? 4 : 2) * boxBytes);
    return checkedExtent(ascent, descent);
}

// Looks for the ascent and descent among the font's named properties. The result is empty unless
// both are present as numbers, and the last of any repeated property counts.
std::optional<VerticalExtent> readPropertiesExtent(std::span<const std::uint8_t> table)
{
    auto opened = openTable(table, "the PCF properties table", {defaultFormat});
    ByteReader& reader = opened.reader;
    struct Property {
        std::uint32_t nameOffset = 0;
        bool isString = false;
        std::int32_t value = 0;
    };
    // A record is 9 bytes with no gaps: a 4-byte name offset, a 1-byte string flag and a 4-byte
    // value.
    std::vector<Property> properties(reader.itemCount(reader.i32(), 9));
    for (auto& property : properties) {
        property.nameOffset = reader.u32();
        property.isString = reader.u8() != 0;
        property.value = reader.i32();
    }
    // Padding brings the 9-byte records to a multiple of 4. Five records take 45 bytes, so 3 are
    // skipped; a count divisible by 4 needs none.
    if (properties.size() % 4 != 0) reader.skip(4 - properties.size() % 4);
    const auto strings = reader.take(reader.itemCount(reader.i32(), 1));

    // Returns a view of the name up to its zero byte. The terminator is searched for only within
    // the string block, so an unterminated name fails instead of running past the table.
    const auto nameAt = [&](std::uint32_t offset) {
        if (offset >= strings.size()) reader.fail("has a property name outside its strings");
        const auto name = strings.subspan(offset);
        const auto end = std::find(name.begin(), name.end(), 0);
        if (end == name.end()) reader.fail("has a property name outside its strings");
        return std::string_view(reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin()));
    };
    std::optional<std::int32_t> ascent;
    std::optional<std::int32_t> descent;
    for (const auto& property : properties) {
        // The value of a string property is an offset into the string block, not a measurement.
        if (property.isString) continue;
        const std::string_view name = nameAt(property.nameOffset);
        if (name == "FONT_ASCENT") ascent = property.value;
        if (name == "FONT_DESCENT") descent = property.value;
    }
    if (!ascent || !descent) return std::nullopt;
    return checkedExtent(*ascent, *descent);
}

// The BDF accelerators are the more exact, then the plain ones, then the properties.
VerticalExtent readFontExtent(const TableDirectory& tables)
{
    // The order of this list is the order of preference. The first table present settles the
    // matter: if it is malformed the read fails, with no fallback to the next source.
    for (const std::uint32_t type : {bdfAcceleratorsTable, acceleratorsTable}) {
        const auto found = tables.find(type);
        if (found != tables.end()) return readAcceleratorsExtent(found->second);
    }
    const auto properties = tables.find(propertiesTable);
    if (properties != tables.end()) {
        if (const auto extent = readPropertiesExtent(properties->second)) return *extent;
    }
    throw FontGenError("the PCF font gives no ascent: it has no accelerators and no FONT_ASCENT and FONT_DESCENT properties");
}

}  // namespace

// Finds a code point's place in the grid that readEncoding filled. A default-constructed encoding
// has empty ranges, so it finds nothing.
std::optional<std::size_t> PcfEncoding::glyphIndexFor(char32_t codePoint) const
{
    const auto byte1 = static_cast<int>(codePoint >> 8);
    const auto byte2 = static_cast<int>(codePoint & 0xFF);
    // Must come before the position is computed, since a byte outside its range would point into
    // another row or beyond the vector. Code points above 0xFFFF do not fit in two bytes.
    if (codePoint > 0xFFFF || byte1 < firstByte1 || byte1 > lastByte1 || byte2 < firstByte2 || byte2 > lastByte2)
        return std::nullopt;
    // With both ranges starting at 0 and byte 2 ending at 255, U+010C has byte 1 = 1 and byte 2 =
    // 12, so its position is 1 * 256 + 12 = 268.
    const auto position = static_cast<std::size_t>((byte1 - firstByte1) * (lastByte2 - firstByte2 + 1) + (byte2 - firstByte2));
    const std::uint16_t index = glyphIndices[position];
    if (index == noGlyph) return std::nullopt;
    return index;
}

PcfFont::PcfFont(std::span<const std::uint8_t> file)
{
    const TableDirectory tables = readTableDirectory(file);
    metrics_ = readMetrics(requiredTable(tables, metricsTable, "metrics"));
    BitmapTable bitmaps = readBitmaps(requiredTable(tables, bitmapsTable, "bitmaps"));
    // Has to run before the moves below, which take the offsets and data out of `bitmaps`.
    checkGlyphBitmaps(metrics_, bitmaps);
    bitmapOffsets_ = std::move(bitmaps.offsets);
    bitmaps_ = std::move(bitmaps.data);
    rowPadding_ = bitmaps.rowPadding;
    encoding_ = readEncoding(requiredTable(tables, bdfEncodingsTable, "encodings"), metrics_.size());
    const VerticalExtent extent = readFontExtent(tables);
    fontAscent_ = extent.ascent;
    fontDescent_ = extent.descent;
}

// The returned rows are a view into this font's bitmap storage, so the glyph must not be used
// after the font is destroyed.
std::optional<GlyphBitmap> PcfFont::glyphFor(char32_t codePoint) const
{
    const auto index = encoding_.glyphIndexFor(codePoint);
    if (!index) return std::nullopt;
    GlyphBitmap glyph;
    glyph.metrics = metrics_[*index];
    // Must be the same stride calculation that checkGlyphBitmaps used, or the range it checked
    // would not be the one taken here.
    glyph.stride = rowStride(glyph.metrics, rowPadding_);
    const std::size_t size = static_cast<std::size_t>(glyph.metrics.height()) * glyph.stride;
    glyph.rows = std::span<const std::uint8_t>(bitmaps_).subspan(bitmapOffsets_[*index], size);
    return glyph;
}

}  // namespace dialclock::fontgen
