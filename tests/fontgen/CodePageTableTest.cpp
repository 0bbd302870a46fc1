/*
 * Checks the parser that turns the text of a code-page table into one code point per byte value,
 * on the project's own table and on generated ones. The generated text is complete and valid;
 * tests edit it before parsing, so that a result or an error can be traced to the edit.
 */
#include "tools/fontgen/CodePageTable.h"
#include "tools/fontgen/FontGenError.h"
#include "tools/fontgen/FontGenFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace dialclock::fontgen {
namespace {

// A complete table mapping byte b to U+0100 + b, one line per byte.
std::string completeTable()
{
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%02X U+%04X NAME OF %d\n", byte, 0x100 + byte, byte);
        text += line;
    }
    return text;
}

// Changes the first occurrence. The text must contain from: otherwise find gives npos and
// std::string::replace throws std::out_of_range.
void replace(std::string& text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
}

TEST(CodePageTable, ReadsTheProjectsKamenickyTable)
{
    const CodePageTable table = parseCodePageTable(readTextFile(DIALCLOCK_SOURCE_DIR "/data/kamenicky.txt"));
    EXPECT_EQ(table[0x00], U'\0');
    EXPECT_EQ(table[0x30], U'0');
    EXPECT_EQ(table[0x80], U'\u010C');
    EXPECT_EQ(table[0xA0], U'\u00E1');
    EXPECT_EQ(table[0xFF], U'\u00A0');
}

TEST(CodePageTable, SkipsCommentsBlankLinesAndCarriageReturns)
{
    std::string text = "# a comment\n\n   \n" + completeTable();
    // One line with leading blanks, a tab, repeated spaces and a carriage return, followed by a
    // comment in the middle of the table.
    replace(text, "0x41 U+0141 NAME OF 65\n", "  0x41\tU+00C1   LATIN CAPITAL LETTER A WITH ACUTE\r\n# more\n");
    const CodePageTable table = parseCodePageTable(text);
    EXPECT_EQ(table[0x41], U'\u00C1');
    EXPECT_EQ(table[0xFF], U'\u01FF');
}

TEST(CodePageTable, RefusesIncompleteOrMalformedTables)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing byte", "0x7F U+017F NAME OF 127\n", "", "the code-page table has no line for byte 0x7F"},
        {"repeated byte", "0x10 U+0110", "0x0F U+0110", "code-page line 17 repeats byte 0x0F"},
        {"byte too large", "0x10 U+0110", "0x100 U+0110", "code-page line 17 does not start with a byte 0x00 to 0xFF"},
        {"byte not hexadecimal", "0x10 U+0110", "0xG0 U+0110", "code-page line 17 does not start with a byte"},
        {"decimal byte", "0x10 U+0110", "16 U+0110", "code-page line 17 does not start with a byte"},
        {"no code point", "0x10 U+0110 NAME OF 16", "0x10", "code-page line 17 has no code point"},
        {"code point too large", "0x10 U+0110", "0x10 U+110000", "code-page line 17 has no code point"},
        {"code point with junk", "0x10 U+0110", "0x10 U+0110x", "code-page line 17 has no code point"},
        {"code point without prefix", "0x10 U+0110", "0x10 0110", "code-page line 17 has no code point"},
    };
    for (const auto& c : cases) {
        std::string text = completeTable();
        replace(text, c.from, c.to);
        try {
            parseCodePageTable(text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FontGenError& error) {
            // Looks for the text anywhere in the message, so a case may give just a part of it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace dialclock::fontgen
