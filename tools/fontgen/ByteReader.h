#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dialclock::fontgen {

enum class ByteOrder { lsbFirst, msbFirst };

// Reads integers and byte runs from a span in a chosen byte order. Every read is checked against
// the end of the span: one that would pass it throws a FontGenError naming `what`, so a truncated
// or hostile file is an error and never a read out of bounds.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> bytes, std::string_view what, ByteOrder order);

    void setOrder(ByteOrder order) { order_ = order; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::span<const std::uint8_t> take(std::size_t count);
    void skip(std::size_t count) { take(count); }

    // A count read from the file, checked to be non-negative and small enough that `count` items
    // of `bytesEach` bytes still fit in what is left, so it can size a vector safely.
    std::size_t itemCount(std::int64_t count, std::size_t bytesEach) const;

    [[noreturn]] void fail(std::string_view problem) const;

private:
    std::span<const std::uint8_t> bytes_;
    std::string_view what_;
    ByteOrder order_;
    std::size_t position_ = 0;
};

}  // namespace dialclock::fontgen
