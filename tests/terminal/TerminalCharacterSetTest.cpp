// The characters a terminal is written in, by its locale and its environment.
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "clock/StartUp.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"

namespace dialclock {
namespace {

// Converts one byte at a time, so what a character becomes does not depend on its neighbours. The
// byte 0x87 adds 0xE8 under ISO-8859-2 and a plain c under ASCII.
std::string written(const TerminalCharacterSet& characters, std::string_view kamenicky)
{
    std::string out;
    // Where char is signed, 0x87 is held as -121; the cast gives back 135, its place in the code
    // page.
    for (const char byte : kamenicky) characters.append(out, static_cast<std::uint8_t>(byte));
    return out;
}

// Every letter of the code page's upper half, with its byte in ISO 8859-2 and its ASCII stand-in,
// from the two standards' tables; the last three lie outside ISO 8859-2.
struct Letter {
    std::uint8_t kamenicky;
    const char* name;
    // Zero can stand for "none" because the real entries all lie at 0xA5 or above.
    std::uint8_t latin2;  // 0: none
    // Also what ISO 8859-2 must show where latin2 is 0. It is a single character, so sharp s
    // becomes B and not a pair of letters.
    char ascii;
};
// The order of the rows does not matter: each is looked up by its own byte.
constexpr Letter letters[] = {
    {0x80, "C caron", 0xC8, 'C'},  {0x81, "u diaeresis", 0xFC, 'u'}, {0x82, "e acute", 0xE9, 'e'},   {0x83, "d caron", 0xEF, 'd'},
    {0x84, "a diaeresis", 0xE4, 'a'}, {0x85, "D caron", 0xCF, 'D'}, {0x86, "T caron", 0xAB, 'T'},   {0x87, "c caron", 0xE8, 'c'},
    {0x88, "e caron", 0xEC, 'e'},  {0x89, "E caron", 0xCC, 'E'},   {0x8A, "L acute", 0xC5, 'L'},    {0x8B, "I acute", 0xCD, 'I'},
    {0x8C, "l caron", 0xB5, 'l'},  {0x8D, "l acute", 0xE5, 'l'},   {0x8E, "A diaeresis", 0xC4, 'A'}, {0x8F, "A acute", 0xC1, 'A'},
    {0x90, "E acute", 0xC9, 'E'},  {0x91, "z caron", 0xBE, 'z'},   {0x92, "Z caron", 0xAE, 'Z'},    {0x93, "o circumflex", 0xF4, 'o'},
    {0x94, "o diaeresis", 0xF6, 'o'}, {0x95, "O acute", 0xD3, 'O'}, {0x96, "u ring", 0xF9, 'u'},    {0x97, "U acute", 0xDA, 'U'},
    {0x98, "y acute", 0xFD, 'y'},  {0x99, "O diaeresis", 0xD6, 'O'}, {0x9A, "U diaeresis", 0xDC, 'U'}, {0x9B, "S caron", 0xA9, 'S'},
    {0x9C, "L caron", 0xA5, 'L'},  {0x9D, "Y acute", 0xDD, 'Y'},   {0x9E, "R caron", 0xD8, 'R'},    {0x9F, "t caron", 0xBB, 't'},
    {0xA0, "a acute", 0xE1, 'a'},  {0xA1, "i acute", 0xED, 'i'},   {0xA2, "o acute", 0xF3, 'o'},    {0xA3, "u acute", 0xFA, 'u'},
    {0xA4, "n caron", 0xF2, 'n'},  {0xA5, "N caron", 0xD2, 'N'},   {0xA6, "U ring", 0xD9, 'U'},     {0xA7, "O circumflex", 0xD4, 'O'},
    {0xA8, "s caron", 0xB9, 's'},  {0xA9, "r caron", 0xF8, 'r'},   {0xAA, "r acute", 0xE0, 'r'},    {0xAB, "R acute", 0xC0, 'R'},
    {0xAD, "section sign", 0xA7, 'S'}, {0xE1, "sharp s", 0xDF, 'B'}, {0xF8, "degree sign", 0xB0, 'o'},
    {0xAE, "left guillemet", 0, '<'}, {0xAF, "right guillemet", 0, '>'}, {0xE6, "micro sign", 0, 'u'},
};

TEST(TerminalCharacterSetTest, EveryLetterInIso8859_2AndInAscii)
{
    const TerminalCharacterSet latin2("ISO-8859-2");
    // The name the C library gives plain ASCII, as in the C locale.
    const TerminalCharacterSet ascii("ANSI_X3.4-1968");
    for (const Letter& letter : letters) {
        const std::string expected = letter.latin2 ? std::string(1, static_cast<char>(letter.latin2)) : std::string(1, letter.ascii);
        EXPECT_EQ(latin2.bytesOf(letter.kamenicky), expected) << letter.name;
        EXPECT_EQ(ascii.bytesOf(letter.kamenicky), std::string(1, letter.ascii)) << letter.name;
    }
}

TEST(TerminalCharacterSetTest, TheBannerAndTheCaptionsInEachSet)
{
    // The literal is split before "as" because a hex escape takes in every hex digit after it: the
    // a would be read as part of \xE8.
    const std::string latin2Banner = "Ru\xE8i\xE8kov\xE9 hodiny: m\xEDstn\xED \xE8" "as a dne\xB9n\xED datum. Stiskem libovoln\xE9 "
                                     "kl\xE1vesy skon\xE8\xEDte.";
    EXPECT_EQ(written(TerminalCharacterSet("ISO-8859-2"), bannerText), latin2Banner);
    EXPECT_EQ(written(TerminalCharacterSet("ANSI_X3.4-1968"), bannerText),
              "Rucickove hodiny: mistni cas a dnesni datum. Stiskem libovolne klavesy skoncite.");
    // A set made without a name is expected to write UTF-8, where each accented letter here takes
    // two bytes.
    EXPECT_EQ(written(TerminalCharacterSet(), bannerText),
              "Ručičkové hodiny: místní čas a dnešní datum. Stiskem libovolné klávesy skončíte.");
    // Digits, colons, dots and the space have the same bytes in all three sets, so the captions
    // must pass through unchanged.
    for (const char* codeset : {"UTF-8", "ISO-8859-2", "ANSI_X3.4-1968"})
        EXPECT_EQ(written(TerminalCharacterSet(codeset), "12:34:56 09.01.2024"), "12:34:56 09.01.2024") << codeset;
}

// Whatever the set, a character is one byte that every terminal of it prints: never 0x80 to 0x9F
// (where windows-1250 has its caron letters and KOI8-R its boxes), never more than one byte (as
// EUC-JP and GB18030 would write some), plain ASCII for a set the converter does not know.
TEST(TerminalCharacterSetTest, OutsideUtf8EveryCharacterIsOnePrintableByte)
{
    for (const char* codeset : {"ISO-8859-2", "ISO-8859-1", "CP1250", "KOI8-R", "ANSI_X3.4-1968", "EUC-JP", "GB18030", "no-such-set"}) {
        const TerminalCharacterSet characters(codeset);
        EXPECT_FALSE(characters.isUtf8()) << codeset;
        // This holds for KOI8-R too: its own block characters lie between 0x80 and 0x9F, the range
        // kept out below.
        EXPECT_FALSE(characters.hasBlockSymbols()) << codeset;
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
        // loop. Control codes below 0x20 are covered too, and must come out printable.
        for (int code = 0; code < 256; ++code) {
            const std::string& bytes = characters.bytesOf(static_cast<std::uint8_t>(code));
            // Asserted, not just expected, because the checks below judge the first byte alone.
            ASSERT_EQ(bytes.size(), 1u) << codeset << ", byte " << code;
            // Unsigned, so that 0xE9 compares as 233 and not as a negative number.
            const auto byte = static_cast<unsigned char>(bytes[0]);
            // 0x7F is left out as the delete control. The braces print the byte as a number
            // instead of a raw character.
            EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0) << codeset << ", byte " << code << " gives " << int{byte};
        }
    }
    EXPECT_EQ(TerminalCharacterSet("CP1250").bytesOf(0x9B), "S") << "windows-1250 has S caron at 0x8A";
    EXPECT_EQ(TerminalCharacterSet("ISO-8859-1").bytesOf(0x82), "\xE9") << "ISO 8859-1 has e acute";
    EXPECT_EQ(TerminalCharacterSet("ISO-8859-1").bytesOf(0x87), "c") << "ISO 8859-1 has no c caron";
    EXPECT_EQ(TerminalCharacterSet("no-such-set").bytesOf(0x82), "e");
}

TEST(TerminalCharacterSetTest, UnicodeUnderEverySpellingOfItsName)
{
    for (const char* codeset : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(TerminalCharacterSet(codeset).isUtf8()) << codeset;
    // The whole name has to match: "utf-8x" begins with a good spelling and is still refused.
    for (const char* codeset : {"", "UTF-16", "utf-8x", "ISO-8859-2"}) EXPECT_FALSE(namesUtf8(codeset)) << codeset;
}

// The environment's locale, as the program reads it: its character set even where this system
// lacks the locale, and the process's own locale left as it was.
TEST(TerminalCharacterSetTest, TheLocaleOfTheEnvironmentNamesTheSet)
{
    // The value is copied because later setenv and unsetenv calls may invalidate getenv's pointer.
    // An empty optional means unset, which differs from set but empty.
    const auto kept = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> all = kept("LC_ALL"), ctype = kept("LC_CTYPE"), lang = kept("LANG");
    // Copied, since a later setlocale call may overwrite the string it returned.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // A null pointer means the variable is unset. The rows check that LC_ALL wins over LC_CTYPE
    // and that over LANG, that the set is the part between the dot and any @, and that a name
    // without one gives ASCII.
    const struct {
        const char* all;
        const char* ctype;
        const char* lang;
        const char* codeset;
    } cases[] = {
        {"C", nullptr, "C.UTF-8", "ANSI_X3.4-1968"},
        {nullptr, nullptr, "C.UTF-8", "UTF-8"},
        {nullptr, "C.UTF-8", "C", "UTF-8"},
        {"xx_NOWHERE.UTF-8", nullptr, nullptr, "UTF-8"},
        {"xx_NOWHERE.ISO-8859-2@euro", nullptr, nullptr, "ISO-8859-2"},
        {"xx_NOWHERE", nullptr, nullptr, "ANSI_X3.4-1968"},
        {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
    };
    const auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    // Each row sets or clears all three variables, so nothing carries over from the row before.
    for (const auto& c : cases) {
        set("LC_ALL", c.all);
        set("LC_CTYPE", c.ctype);
        set("LANG", c.lang);
        // Expected, not asserted: a failing row must not return before the environment is put back
        // below.
        EXPECT_EQ(TerminalEnvironment::fromProcess().codeset, c.codeset)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
        // Called with a null pointer, setlocale only reports the current locale and changes
        // nothing.
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    }
    set("LC_ALL", all ? all->c_str() : nullptr);
    set("LC_CTYPE", ctype ? ctype->c_str() : nullptr);
    set("LANG", lang ? lang->c_str() : nullptr);
}

}  // namespace
}  // namespace dialclock
