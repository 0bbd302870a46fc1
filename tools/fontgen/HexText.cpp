/*
 * Formats bytes and code points for messages, padding with zeros: 5 becomes 0x05, 0xE8 becomes
 * U+00E8, and longer code points keep all their digits.
 */
#include "tools/fontgen/HexText.h"

#include <cstdio>

namespace dialclock::fontgen {

std::string byteText(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

std::string codePointText(char32_t codePoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04lX", static_cast<unsigned long>(codePoint));
    return text;
}

}  // namespace dialclock::fontgen
