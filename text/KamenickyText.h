#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/KamenickyCodePage.h"

namespace dialclock {

namespace kamenicky {

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

constexpr Decoded decodeUtf8(std::u8string_view text, std::size_t at)
{
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + length > text.size()) throw "truncated UTF-8 sequence";
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
    return {codePoint, length};
}

constexpr char byteFor(char32_t codePoint)
{
    // Printable ASCII stands at its own byte; the first match wins for the rest.
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<char>(codePoint);
    for (std::size_t byte = 0x80; byte < kamenickyCodePoints.size(); ++byte)
        if (kamenickyCodePoints[byte] == codePoint) return static_cast<char>(byte);
    throw "character not in the Kamenický code page";
}

}  // namespace kamenicky

// Encodes readable UTF-8 into exactly Size bytes of the Kamenický code page at compile time. A
// character the code page lacks, or a text of another length, does not compile.
template <std::size_t Size>
consteval std::array<char, Size> encodeKamenicky(std::u8string_view utf8)
{
    std::array<char, Size> bytes{};
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const kamenicky::Decoded decoded = kamenicky::decodeUtf8(utf8, at);
        if (count == Size) throw "text longer than its size";
        bytes[count++] = kamenicky::byteFor(decoded.codePoint);
        at += decoded.length;
    }
    if (count != Size) throw "text shorter than its size";
    return bytes;
}

}  // namespace dialclock
