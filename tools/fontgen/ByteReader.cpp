/*
 * Reads integers from a byte span by way of take, the one place that checks the end and moves the
 * position. Failures go through fail, which puts the input's name before the problem.
 */
#include "tools/fontgen/ByteReader.h"

#include "tools/fontgen/FontGenError.h"

#include <cassert>
#include <string>

namespace dialclock::fontgen {

ByteReader::ByteReader(std::span<const std::uint8_t> bytes, std::string_view what, ByteOrder order)
    : bytes_(bytes), what_(what), order_(order)
{
}

std::span<const std::uint8_t> ByteReader::take(std::size_t count)
{
    // Checked before anything moves, so a failed read leaves the position as it was.
    if (count > remaining()) fail("is truncated");
    const auto run = bytes_.subspan(position_, count);
    position_ += count;
    return run;
}

std::uint8_t ByteReader::u8()
{
    return take(1)[0];
}

std::uint16_t ByteReader::u16()
{
    const auto b = take(2);
    if (order_ == ByteOrder::msbFirst) return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
}

std::uint32_t ByteReader::u32()
{
    const auto b = take(4);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Bytes 01 02 03 04 give 0x01020304 with msbFirst and 0x04030201 otherwise.
        const std::uint8_t byte = order_ == ByteOrder::msbFirst ? b[i] : b[3 - i];
        value = value << 8 | byte;
    }
    return value;
}

std::size_t ByteReader::itemCount(std::int64_t count, std::size_t bytesEach) const
{
    assert(bytesEach > 0);
    if (count < 0) fail("has a negative count");
    // Dividing avoids an overflowing product: with 10 bytes left and 4 each, 2 passes and 3 fails.
    if (static_cast<std::uint64_t>(count) > remaining() / bytesEach) fail("is truncated");
    return static_cast<std::size_t>(count);
}

void ByteReader::fail(std::string_view problem) const
{
    throw FontGenError(std::string(what_) + " " + std::string(problem));
}

}  // namespace dialclock::fontgen
