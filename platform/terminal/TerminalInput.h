#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dialclock {

// A terminal's answer to one of our queries, never a keystroke.
struct TerminalReply {
    enum class Kind {
        primaryAttributes,  // CSI ? … c (DA1): the last reply of a batch
        secondaryAttributes,  // CSI > type ; version ; … c (DA2)
        kittyGraphics,      // APC G … ST
        cellSize,           // CSI 6 ; height ; width t
        textAreaSize,       // CSI 4 ; height ; width t
        sixelGraphics,      // CSI ? item ; status ; values S
        terminalName,       // DCS > | name ST
        modeReport,         // CSI ? mode ; value $ y
        other,              // a reply we did not ask for, ignored
    };
    Kind kind = Kind::other;
    std::vector<int> numbers;  // the numeric parameters, in order
    std::string text;          // the payload of a string reply
};

// Splits what the terminal sends into keystrokes and replies. Pure: it is fed bytes and never
// reads, writes or waits, so any byte sequence can be fed to it. A sequence cut off at the end of
// the bytes fed so far waits for more; flushIncomplete() gives up on it (a lone Escape key).
class TerminalInput {
public:
    void feed(std::string_view bytes);

    // Whatever is left incomplete is taken as typed: its bytes become keystrokes.
    void flushIncomplete();
    bool hasIncomplete() const { return !pending_.empty() || droppingString_; }

    bool hasKey() const { return !keys_.empty(); }
    // The oldest keystroke: its character (a UTF-8 sequence counts as one), or two characters,
    // a zero byte and a scan code, for a key that has none.
    std::string takeKey();

    bool hasReply() const { return !replies_.empty(); }
    TerminalReply takeReply();

    // Outside UTF-8 a terminal sends each character as one byte, whatever its value: no byte
    // waits for another to complete it.
    void readSingleByteCharacters() { utf8_ = false; }

    // Longest escape sequence that is still waited for; past it the bytes count as typed.
    static constexpr std::size_t longestControlSequence = 64;
    static constexpr std::size_t longestStringReply = 4096;

private:
    // Parses one item at the start of pending_; the number of bytes used, 0 when incomplete.
    std::size_t parseOne(std::string_view bytes, bool giveUp);
    std::size_t parseEscape(std::string_view bytes, bool giveUp);
    std::size_t parseControlSequence(std::string_view bytes, bool giveUp);
    std::size_t parseStringSequence(std::string_view bytes, bool giveUp);
    void parsePending(bool giveUp);
    // The rest of an over-long string sequence, up to its end: none of it was typed.
    std::size_t dropStringRest(std::string_view bytes, bool giveUp);

    std::size_t characterLength(unsigned char lead) const;

    std::string pending_;
    bool utf8_ = true;
    bool droppingString_ = false;
    std::deque<std::string> keys_;
    std::deque<TerminalReply> replies_;
};

}  // namespace dialclock
