#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dialclock {

// How the characters of the Kamenický code page are written to a terminal in its locale's
// character set. In UTF-8 every character is itself. In any other set a character is the one
// byte that set gives it, where it has it and the byte is printable in every terminal (0x20 to
// 0x7E or 0xA0 to 0xFF: a terminal outside UTF-8 takes 0x80 to 0x9F as C1 controls, 0x88 setting
// a tab stop); else its ASCII stand-in. So every character takes one cell, and no byte over 0x7F
// is written that the set does not define.
class TerminalCharacterSet {
public:
    // UTF-8.
    TerminalCharacterSet();
    // The set a locale names (nl_langinfo(CODESET): "UTF-8", "ISO-8859-2", "ANSI_X3.4-1968"...).
    // A name the system's converter does not know gives plain ASCII.
    explicit TerminalCharacterSet(std::string_view codeset);

    bool isUtf8() const { return utf8_; }
    // Whether the terminal draws block symbols: only UTF-8 reaches them.
    bool hasBlockSymbols() const { return utf8_; }
    // The bytes of a Kamenický byte's character, appended to `out`; a space for the blank byte 0.
    void append(std::string& out, std::uint8_t code) const { out += bytes_[code]; }
    const std::string& bytesOf(std::uint8_t code) const { return bytes_[code]; }

private:
    bool utf8_ = true;
    std::array<std::string, 256> bytes_;
};

// Whether a character set's name is UTF-8's, however it is spelt ("UTF-8", "utf8").
bool namesUtf8(std::string_view codeset);

}  // namespace dialclock
