#pragma once

#include <cstdint>
#include <string>

namespace dialclock::fontgen {

// "0x8A": a code-page byte as the code-page table writes it.
std::string byteText(std::uint8_t byte);

// "U+010C": a code point as the code-page table writes it, at least four digits.
std::string codePointText(char32_t codePoint);

}  // namespace dialclock::fontgen
