/*
 * Checks how TerminalInput splits a byte stream into keys and terminal replies. A table of byte
 * strings is fed both whole and one byte at a time, and both ways must give the same keys and
 * replies. The other tests cover input that stops in the middle of a sequence, single-byte
 * character sets, and sequences that do not end. keysOf and kindsOf empty the input's queues as
 * they read, so a second call on the same input starts from what is left.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalInput.h"

namespace dialclock {
namespace {

using Kind = TerminalReply::Kind;

// Keys and replies are separate lists, so a case fixes the order within each list but not how keys
// and replies are interleaved.
struct InputCase {
    const char* bytes;
    std::size_t length;
    std::vector<std::string> keys;
    std::vector<Kind> replies;
};

std::string bytesOf(const InputCase& c) { return std::string(c.bytes, c.length); }
// A key without a character is two bytes, NUL and then its code. The braces matter: with
// parentheses the NUL would be taken as a count of zero and the string would be empty.
std::string scan(char code) { return std::string{'\0', code}; }

// Fills both the bytes and length fields of an InputCase; the minus 1 drops the literal's closing
// NUL.
#define BYTES(text) text, sizeof(text) - 1

const std::vector<InputCase> inputCases = {
    {BYTES("q"), {"q"}, {}},
    {BYTES("\x03\x1a"), {"\x03", "\x1a"}, {}},  // Ctrl-C, Ctrl-Z
    {BYTES("\xc3\xa9z"), {"\xc3\xa9", "z"}, {}},
    {BYTES("\x1b[A\x1b[D\x1bOP\x1b[15~\x1b[24~\x1b[1;5C"), {scan(0x48), scan(0x4B), scan(0x3B), scan(0x3F), scan('\x86'), scan(0x4D)}, {}},
    {BYTES("\x1bx"), {"\x1bx"}, {}},  // Alt-x
    {BYTES("\x1b\x1b[B"), {"\x1b", scan(0x50)}, {}},
    {BYTES("\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?2026;2$y\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"), {},
     {Kind::kittyGraphics, Kind::cellSize, Kind::modeReport, Kind::terminalName, Kind::primaryAttributes}},
    {BYTES("a\x1b[?63;1;2;4c" "b\x1b[?2;0;1000;1000S"), {"a", "b"}, {Kind::primaryAttributes, Kind::sixelGraphics}},
    {BYTES("\x1b[4;480;640t\x1b[>1;2c"), {}, {Kind::textAreaSize, Kind::secondaryAttributes}},
    {BYTES("\xff\x80"), {"\xff", "\x80"}, {}},  // not UTF-8: each byte is a key, none lost
};

std::vector<Kind> kindsOf(TerminalInput& input)
{
    std::vector<Kind> kinds;
    while (input.hasReply()) kinds.push_back(input.takeReply().kind);
    return kinds;
}

std::vector<std::string> keysOf(TerminalInput& input)
{
    std::vector<std::string> keys;
    while (input.hasKey()) keys.push_back(input.takeKey());
    return keys;
}

TEST(TerminalInputTest, SplitsKeysFromRepliesWholeOrByteByByte)
{
    for (const InputCase& c : inputCases) {
        const std::string bytes = bytesOf(c);
        TerminalInput whole;
        whole.feed(bytes);
        EXPECT_EQ(keysOf(whole), c.keys) << ::testing::PrintToString(bytes);
        EXPECT_EQ(kindsOf(whole), c.replies) << ::testing::PrintToString(bytes);
        EXPECT_FALSE(whole.hasIncomplete());

        TerminalInput split;
        // The view points at the loop's own copy of the byte, which ends with the iteration, so
        // feed has to copy whatever it holds back.
        for (const char byte : bytes) split.feed(std::string_view(&byte, 1));
        EXPECT_EQ(keysOf(split), c.keys) << "byte by byte: " << ::testing::PrintToString(bytes);
        EXPECT_EQ(kindsOf(split), c.replies) << "byte by byte: " << ::testing::PrintToString(bytes);
    }
}

TEST(TerminalInputTest, AnEscapeLeftAloneBecomesAKeyOnlyWhenGivenUp)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"\x1b", {"\x1b"}},
        {"\x1b[", {"\x1b", "["}},
        {"\x1b[12", {"\x1b", "[", "1", "2"}},
        {"\x1bP", {"\x1bP"}},
        {"\xc3", {"\xc3"}},
    };
    for (const auto& [bytes, keys] : cases) {
        TerminalInput input;
        input.feed(bytes);
        // Until flushIncomplete is called the bytes are held back, since more input could still
        // complete a sequence.
        EXPECT_FALSE(input.hasKey()) << ::testing::PrintToString(bytes);
        EXPECT_TRUE(input.hasIncomplete());
        input.flushIncomplete();
        EXPECT_EQ(keysOf(input), keys) << ::testing::PrintToString(bytes);
        EXPECT_FALSE(input.hasIncomplete());
    }
}

// Outside UTF-8 every byte is a character: ISO 8859-2's c caron (0xE8) is a key at once, and an
// S caron (0xA9) typed after it is a key of its own, not taken with it.
TEST(TerminalInputTest, OutsideUtf8EachByteIsAKeyAtOnce)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"\xe8", {"\xe8"}},
        {"\xe8\xa9", {"\xe8", "\xa9"}},
        {"\x1b\xe8\xa9", {"\x1b\xe8", "\xa9"}},  // Alt with c caron
        {"\x1b[A\xc3\xa9", {scan(0x48), "\xc3", "\xa9"}},
    };
    for (const auto& [bytes, keys] : cases) {
        TerminalInput input;
        // Set before the first byte, because \xe8 would otherwise be held as the start of a UTF-8
        // character.
        input.readSingleByteCharacters();
        for (const char byte : bytes) input.feed(std::string_view(&byte, 1));
        EXPECT_FALSE(input.hasIncomplete()) << ::testing::PrintToString(bytes);
        EXPECT_EQ(keysOf(input), keys) << ::testing::PrintToString(bytes);
    }
}

TEST(TerminalInputTest, EndlessSequencesAreBounded)
{
    TerminalInput input;
    // No flush here: the Escape has to come out by itself once the digits exceed the limit.
    input.feed("\x1b[" + std::string(200, '1'));
    EXPECT_EQ(keysOf(input).front(), "\x1b") << "a control sequence too long to be one is typed text";
    TerminalInput strings;
    strings.feed("\x1b_G" + std::string(10000, 'A'));
    strings.feed("\x1b[?62;c");
    EXPECT_EQ(kindsOf(strings), std::vector<Kind>{Kind::primaryAttributes}) << "a reply after an endless string still counts";
}

}  // namespace
}  // namespace dialclock
