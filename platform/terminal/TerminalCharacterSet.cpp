/*
 * Builds, once at construction, the table of bytes written for each of the 256 character codes.
 * The default constructor fills it with UTF-8; the codeset one starts from that, feeds each entry
 * to iconv and overwrites it with a single byte. Codes that iconv cannot turn into one printable
 * byte take their entry from the ASCII table.
 */
#include "platform/terminal/TerminalCharacterSet.h"

#include <iconv.h>

#include <cctype>

#include "platform/terminal/TextPlacement.h"
#include "text/KamenickyAscii.h"

namespace dialclock {

namespace {

bool printableEverywhere(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

// The one byte that `converter` makes of a character's UTF-8, or 0 when it makes none or more.
unsigned char singleByteOf(iconv_t converter, std::string utf8)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char out[8];
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    // Unconverted input also counts as failure, so a partial result is never taken for the
    // character.
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return 0;
    // A stateful set may add bytes to return to its initial state.
    if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return 0;
    return outAt - out == 1 ? static_cast<unsigned char>(out[0]) : 0;
}

}  // namespace

bool namesUtf8(std::string_view codeset)
{
    std::string letters;
    // The cast keeps bytes over 0x7F from reaching tolower as negative values, which is undefined.
    for (const char c : codeset)
        if (c != '-' && c != '_') letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return letters == "utf8";
}

TerminalCharacterSet::TerminalCharacterSet()
{
    for (int code = 0; code < 256; ++code) appendCharacterOf(bytes_[code], static_cast<std::uint8_t>(code));
}

TerminalCharacterSet::TerminalCharacterSet(std::string_view codeset) : TerminalCharacterSet()
{
    if (namesUtf8(codeset)) return;
    utf8_ = false;
    // The copy supplies the terminating null that a string_view need not have.
    const iconv_t converter = iconv_open(std::string(codeset).c_str(), "UTF-8");
    for (int code = 0; code < 256; ++code) {
        std::string& bytes = bytes_[code];
        // For ISO-8859-2, é goes in as C3 A9 and comes back as E9, which is kept; with no
        // converter every code gets 0 and so ASCII.
        const unsigned char byte = converter == reinterpret_cast<iconv_t>(-1) ? 0 : singleByteOf(converter, bytes);
        if (code != 0 && byte != 0 && printableEverywhere(byte)) bytes.assign(1, static_cast<char>(byte));
        else bytes.assign(1, kamenickyAscii[static_cast<std::size_t>(code)]);
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
}

}  // namespace dialclock
