/*
 * Builds the byte-to-character table by consuming the text one line at a time, and each line one
 * word at a time. Every helper works on views into the caller's text, so no line or word is
 * copied. trimmed and nextWord isolate a word, hexAfter accepts or refuses it, and
 * parseCodePageTable turns a refusal into an error naming the line. A set of bytes already seen
 * catches repeats during the pass and gaps after it.
 */
#include "tools/fontgen/CodePageTable.h"

#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/HexText.h"

#include <bitset>
#include <charconv>
#include <optional>
#include <string>

namespace dialclock::fontgen {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    // A non-blank character was found above, so the backward search succeeds too: for "  ab "
    // first is 2, last is 3 and the length is 2.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Cuts the first word off the front of `text`, so successive calls walk along the line. With no
// words left it returns an empty view, which hexAfter refuses because the prefix is absent.
std::string_view nextWord(std::string_view& text)
{
    text = trimmed(text);
    const auto end = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    return word;
}

// `word` as a hexadecimal number after `prefix`, when it is exactly that and at most `maximum`.
std::optional<unsigned long> hexAfter(std::string_view word, std::string_view prefix, unsigned long maximum)
{
    if (!word.starts_with(prefix) || word.size() == prefix.size()) return std::nullopt;
    unsigned long value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data() + prefix.size(), end, value, 16);
    // Stopping before the end means trailing characters, so "0x8Ag" is refused, as is a number too
    // large for unsigned long.
    if (error != std::errc{} || stop != end || value > maximum) return std::nullopt;
    return value;
}

}  // namespace

CodePageTable parseCodePageTable(std::string_view text)
{
    CodePageTable table{};
    // Kept apart from the table because a zero entry there may be a real mapping to U+0000.
    std::bitset<256> seen;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);
        ++lineNumber;
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;

        const auto where = "code-page line " + std::to_string(lineNumber);
        // For "0x8A U+00E8 NAME" this takes 0x8A and leaves the rest for the next call, so the
        // byte has to be read before the code point.
        const auto byte = hexAfter(nextWord(line), "0x", 0xFF);
        if (!byte) throw FontGenError(where + " does not start with a byte 0x00 to 0xFF");
        const auto codePoint = hexAfter(nextWord(line), "U+", 0x10FFFF);
        if (!codePoint) throw FontGenError(where + " has no code point U+0000 to U+10FFFF after its byte");
        if (seen[*byte]) throw FontGenError(where + " repeats byte " + byteText(static_cast<std::uint8_t>(*byte)));
        seen[*byte] = true;
        table[*byte] = static_cast<char32_t>(*codePoint);
    }
    for (int byte = 0; byte < 256; ++byte)
        if (!seen[static_cast<std::size_t>(byte)])
            throw FontGenError("the code-page table has no line for byte " + byteText(static_cast<std::uint8_t>(byte)));
    return table;
}

}  // namespace dialclock::fontgen
