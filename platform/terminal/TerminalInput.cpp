/*
 * Turns a stream of terminal bytes into two queues, keystrokes and replies. Fed bytes collect in
 * pending_, and parsePending() cuts one item at a time off its front: each parser gets the unread
 * rest, queues what it recognises and returns how many bytes it used, or 0 to wait for more. A
 * waiting item is parsed again from its first byte on the next feed, so the parsers carry nothing
 * over except droppingString_, which marks an over-long string still being discarded. With giveUp
 * set nothing waits any longer, and pending_ ends up empty.
 */
#include "platform/terminal/TerminalInput.h"

#include <optional>

namespace dialclock {

namespace {

constexpr char escape = '\x1b';

// The scan codes of the keys that have no character, as a PC keyboard reports them.
enum ScanCode : unsigned char {
    // Counted up from f1, so the order matters: f10 is 0x3B + 9 = 0x44.
    f1 = 0x3B, f2, f3, f4, f5, f6, f7, f8, f9, f10,
    home = 0x47, up = 0x48, pageUp = 0x49, left = 0x4B, right = 0x4D, end = 0x4F, down = 0x50,
    pageDown = 0x51, insert = 0x52, del = 0x53, f11 = 0x85, f12 = 0x86, shiftTab = 0x0F,
    unknownKey = 0xFF,
};

// The length tells such a key from a typed zero byte, which is a string of one character; up
// becomes 00 48.
std::string keyWithoutCharacter(unsigned char scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// An omitted number counts as 0, so that later ones keep their position: "6;20;10" gives 6, 20, 10
// and ";5" gives 0, 5. Empty parameters give an empty list, which callers check before front().
std::vector<int> numbersOf(std::string_view parameters)
{
    std::vector<int> numbers;
    int value = 0;
    bool inNumber = false;
    for (const char c : parameters) {
        if (c >= '0' && c <= '9') {
            // Further digits are dropped once nine significant ones are in, so the value stays at
            // or below 999,999,999 and cannot overflow a 32-bit int.
            if (value < 100'000'000) value = value * 10 + (c - '0');
            inNumber = true;
        } else if (c == ';' || c == ':') {
            numbers.push_back(inNumber ? value : 0);
            value = 0;
            inNumber = false;
        }
    }
    // The last number has no separator behind it; "5;" still yields a trailing 0.
    if (inNumber || !parameters.empty()) numbers.push_back(inNumber ? value : 0);
    return numbers;
}

unsigned char tildeKey(int number)
{
    switch (number) {
    case 1: case 7: return home;
    case 2: return insert;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return pageUp;
    case 6: return pageDown;
    case 11: return f1;
    case 12: return f2;
    case 13: return f3;
    case 14: return f4;
    case 15: return f5;
    case 17: return f6;
    case 18: return f7;
    case 19: return f8;
    case 20: return f9;
    case 21: return f10;
    case 23: return f11;
    case 24: return f12;
    default: return unknownKey;
    }
}

// Serves both forms of these keys, ESC [ A and ESC O A.
unsigned char letterKey(char final)
{
    switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    case 'Z': return shiftTab;
    default: return unknownKey;
    }
}

// Length of the UTF-8 sequence that `lead` starts; 1 for a byte that starts none.
std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A complete control sequence as reply, or nothing when it is a key.
std::optional<TerminalReply> replyOf(std::string_view parameters, std::string_view intermediates, char final)
{
    // A first byte from '<' to '?' is a marker and not a digit, so it is cut off before the
    // numbers are read.
    const bool isPrivate = !parameters.empty() && parameters.front() >= '<' && parameters.front() <= '?';
    const std::vector<int> numbers = numbersOf(isPrivate ? parameters.substr(1) : parameters);
    TerminalReply reply;
    reply.numbers = numbers;
    if (final == 'c' && isPrivate && parameters.front() == '?') {
        reply.kind = TerminalReply::Kind::primaryAttributes;
    } else if (final == 'c' && isPrivate && parameters.front() == '>') {
        reply.kind = TerminalReply::Kind::secondaryAttributes;
    } else if (final == 't' && !isPrivate) {
        // The first number selects the kind and stays in reply.numbers, so height and width follow
        // at indexes 1 and 2.
        const int what = numbers.empty() ? 0 : numbers.front();
        reply.kind = what == 6 ? TerminalReply::Kind::cellSize
                   : what == 4 ? TerminalReply::Kind::textAreaSize
                               : TerminalReply::Kind::other;
    } else if (final == 'S' && isPrivate && parameters.front() == '?') {
        reply.kind = TerminalReply::Kind::sixelGraphics;
    } else if (final == 'y' && intermediates == "$") {
        reply.kind = TerminalReply::Kind::modeReport;
    } else if (isPrivate || !intermediates.empty()) {
        reply.kind = TerminalReply::Kind::other;
    } else {
        // A plain final such as 'S' without '?' ends here and is looked up as a key, f4 in this
        // case.
        return std::nullopt;
    }
    return reply;
}

}  // namespace

void TerminalInput::feed(std::string_view bytes)
{
    pending_.append(bytes);
    parsePending(false);
}

void TerminalInput::flushIncomplete() { parsePending(true); }

// Call only while hasKey() is true: front() on an empty deque is undefined. takeReply() needs
// hasReply() in the same way.
std::string TerminalInput::takeKey()
{
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

TerminalReply TerminalInput::takeReply()
{
    TerminalReply reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

void TerminalInput::parsePending(bool giveUp)
{
    std::size_t start = 0;
    while (start < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(start);
        if (droppingString_) {
            start += dropStringRest(rest, giveUp);
            if (droppingString_) break;  // the rest has not arrived yet
            continue;
        }
        const std::size_t used = parseOne(rest, giveUp);
        if (used == 0) break;
        start += used;
    }
    // Erased once, after the loop, because the views handed to the parsers point into pending_.
    pending_.erase(0, start);
    // A string still being dropped when input is given up ends here; otherwise hasIncomplete()
    // would stay true and later keys would be swallowed.
    if (giveUp) droppingString_ = false;
}

std::size_t TerminalInput::dropStringRest(std::string_view bytes, bool giveUp)
{
    const std::size_t found = bytes.find(escape);
    if (found == std::string_view::npos) return bytes.size();
    // The Escape may be the first half of the terminator, so it stays in pending_ until the next
    // byte decides.
    if (found + 1 == bytes.size()) {
        droppingString_ = !giveUp;  // given up, the lone Escape is read as a key
        return found;
    }
    droppingString_ = false;
    // The string terminator ends it; any other Escape starts a sequence of its own.
    return bytes[found + 1] == '\\' ? found + 2 : found;
}

std::size_t TerminalInput::characterLength(unsigned char lead) const { return utf8_ ? utf8Length(lead) : 1; }

std::size_t TerminalInput::parseOne(std::string_view bytes, bool giveUp)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead == escape) return parseEscape(bytes, giveUp);
    const std::size_t length = characterLength(lead);
    if (length == 1) {
        keys_.emplace_back(1, bytes.front());
        return 1;
    }
    std::size_t valid = 1;
    while (valid < length && valid < bytes.size() && isContinuation(static_cast<unsigned char>(bytes[valid]))) ++valid;
    // E2 82 waits for its third byte, while E2 82 41 is already broken: E2 is queued alone, then
    // 82 and 41 are read afresh.
    if (valid < length && valid == bytes.size() && !giveUp) return 0;
    // A broken sequence yields its bytes one by one, so nothing typed is lost.
    const std::size_t taken = valid == length ? length : 1;
    keys_.emplace_back(bytes.substr(0, taken));
    return taken;
}

std::size_t TerminalInput::parseEscape(std::string_view bytes, bool giveUp)
{
    if (bytes.size() < 2) {
        if (!giveUp) return 0;
        keys_.emplace_back(1, escape);
        return 1;
    }
    switch (bytes[1]) {
    case '[': return parseControlSequence(bytes, giveUp);
    case '_':
    case 'P': return parseStringSequence(bytes, giveUp);
    case 'O':
        if (bytes.size() < 3) {
            // Given up, ESC O is Alt with O and falls through to the code below the switch.
            if (!giveUp) return 0;
            break;
        }
        if (const unsigned char key = letterKey(bytes[2]); key != unknownKey) {
            keys_.push_back(keyWithoutCharacter(key));
            return 3;
        }
        break;
    case escape:
        // Escape typed twice: the first is a key of its own.
        keys_.emplace_back(1, escape);
        return 1;
    default: break;
    }
    // Alt with a key: the Escape and the key's character together, once all of it is here.
    const std::size_t length = characterLength(static_cast<unsigned char>(bytes[1]));
    // Counts the bytes of the character after the Escape: ESC C3 A9 has length 2, so one key of
    // three bytes is queued.
    std::size_t valid = 1;
    while (valid < length && 1 + valid < bytes.size() && isContinuation(static_cast<unsigned char>(bytes[1 + valid]))) ++valid;
    if (valid < length && 1 + valid == bytes.size() && !giveUp) return 0;
    const std::size_t taken = valid == length ? length : 1;
    keys_.emplace_back(bytes.substr(0, 1 + taken));
    return 1 + taken;
}

// Scans for the final byte, 0x40 to 0x7E, then splits what lies before it. ESC [ 1 ; 5 A stops at
// i = 5 with parameters "1;5", queues up and uses 6 bytes; the modifier 5 is not passed on.
std::size_t TerminalInput::parseControlSequence(std::string_view bytes, bool giveUp)
{
    std::size_t i = 2;
    while (i < bytes.size() && i < longestControlSequence) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x40 && byte <= 0x7E) break;
        // Setting i to the limit ends the loop and shares the exit of an over-long sequence below.
        if (byte < 0x20 || byte > 0x3F) i = longestControlSequence;  // not a control sequence
        else ++i;
    }
    if (i >= longestControlSequence || (i == bytes.size() && giveUp)) {
        // Not a sequence after all: the Escape is a key and the rest is read again.
        keys_.emplace_back(1, escape);
        return 1;
    }
    if (i == bytes.size()) return 0;

    const std::string_view body = bytes.substr(2, i - 2);
    std::size_t split = 0;
    while (split < body.size() && body[split] >= 0x30) ++split;
    const std::string_view parameters = body.substr(0, split);
    const std::string_view intermediates = body.substr(split);
    const char final = bytes[i];
    if (auto reply = replyOf(parameters, intermediates, final)) {
        replies_.push_back(std::move(*reply));
    } else if (final == '~') {
        const std::vector<int> numbers = numbersOf(parameters);
        // An unlisted number still queues a key, with scan code FF, so the sequence is consumed
        // whole and its digits are not read as typing.
        keys_.push_back(keyWithoutCharacter(tildeKey(numbers.empty() ? 0 : numbers.front())));
    } else {
        keys_.push_back(keyWithoutCharacter(letterKey(final)));
    }
    return i + 1;
}

std::size_t TerminalInput::parseStringSequence(std::string_view bytes, bool giveUp)
{
    // Stops one byte short of the end, since the terminator takes two bytes.
    std::size_t end = 2;
    while (end + 1 < bytes.size() && end < longestStringReply && !(bytes[end] == escape && bytes[end + 1] == '\\')) ++end;
    const bool terminated = end + 1 < bytes.size() && bytes[end] == escape && bytes[end + 1] == '\\';
    if (!terminated) {
        if (end >= longestStringReply) {
            // An endless string: dropped up to its end, never typed.
            droppingString_ = true;
            // The byte at `end` is left for dropStringRest(), as it could be the Escape of the
            // terminator.
            return end;
        }
        if (!giveUp) return 0;
        // Cut off: taken as Alt with a key (ESC P, ESC _) and the rest read again.
        keys_.emplace_back(bytes.substr(0, 2));
        return 2;
    }
    TerminalReply reply;
    const std::string_view payload = bytes.substr(2, end - 2);
    // Copied, because the payload view points into pending_, which is erased after parsing. A
    // payload matching neither prefix keeps the kind `other`.
    reply.text = std::string(payload);
    if (bytes[1] == '_' && payload.starts_with('G')) reply.kind = TerminalReply::Kind::kittyGraphics;
    else if (bytes[1] == 'P' && payload.starts_with(">|")) reply.kind = TerminalReply::Kind::terminalName;
    replies_.push_back(std::move(reply));
    return end + 2;
}

}  // namespace dialclock
