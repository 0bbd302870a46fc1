// The terminal input parser fed what a terminal may send, cut into reads at arbitrary places.
//
// The first byte picks the game. Even: the rest is raw bytes, fed once whole and once in pieces;
// both parsers must agree on every key and reply, and input without an Escape must come back as
// keys byte for byte. Odd: the rest is a script of well-formed replies with typed letters between
// them; no reply may yield a key and every letter must come back as one, in order. Every reply
// also goes through the capabilities and the picture layouts, as the display uses them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalInput.h"

using namespace dialclock;

namespace {

// Reads the script's bytes; past its end every read is 0.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view rest() const { return {reinterpret_cast<const char*>(data_ + at_), size_ - at_}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

[[noreturn]] void broken(const char* what)
{
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

struct Parsed {
    std::vector<std::string> keys;
    std::vector<TerminalReply> replies;
};

Parsed drain(TerminalInput& input)
{
    Parsed parsed;
    while (input.hasKey()) parsed.keys.push_back(input.takeKey());
    while (input.hasReply()) parsed.replies.push_back(input.takeReply());
    return parsed;
}

bool sameReplies(const std::vector<TerminalReply>& a, const std::vector<TerminalReply>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].numbers != b[i].numbers || a[i].text != b[i].text) return false;
    return true;
}

// Feeds `bytes` in pieces whose lengths the seed decides, taking what is ready after each.
Parsed feedInPieces(std::string_view bytes, std::uint32_t seed)
{
    TerminalInput input;
    Parsed all;
    while (!bytes.empty()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(bytes.size(), 1 + (seed >> 16) % 9);
        input.feed(bytes.substr(0, length));
        bytes.remove_prefix(length);
        Parsed now = drain(input);
        all.keys.insert(all.keys.end(), now.keys.begin(), now.keys.end());
        all.replies.insert(all.replies.end(), now.replies.begin(), now.replies.end());
    }
    input.flushIncomplete();
    Parsed last = drain(input);
    all.keys.insert(all.keys.end(), last.keys.begin(), last.keys.end());
    all.replies.insert(all.replies.end(), last.replies.begin(), last.replies.end());
    if (input.hasIncomplete()) broken("something is still incomplete after giving up");
    return all;
}

// What the display makes of the replies: nothing it computes may overflow or grow without bound.
void layOut(const std::vector<TerminalReply>& replies)
{
    TerminalCapabilities capabilities;
    for (const TerminalReply& reply : replies) capabilities.apply(reply);
    for (const TerminalSize& window : {TerminalSize{120, 45, 0, 0}, TerminalSize{65535, 65535, 0, 0}, TerminalSize{1, 1, 0, 0}}) {
        TerminalSize size = window;
        size.cellWidth = capabilities.cellWidth;
        size.cellHeight = capabilities.cellHeight;
        if (size.cellWidth <= 0 || size.cellHeight <= 0) {
            size.cellWidth = capabilities.textAreaWidth / size.columns;
            size.cellHeight = capabilities.textAreaHeight / size.rows;
        }
        int sixelScale = 0;
        if (capabilities.sixelMaxWidth > 0 && capabilities.sixelMaxHeight > 0)
            sixelScale = std::min(capabilities.sixelMaxWidth / 640, capabilities.sixelMaxHeight / 480);
        for (const int largest : {0, sixelScale}) {
            if (const auto layout = pixelLayout(size, largest)) {
                const std::int64_t width = std::int64_t{640} * layout->scale;
                if (layout->scale < 1 || width > 640 * 16 || layout->columns * std::int64_t{layout->cellWidth} < width)
                    broken("a picture layout out of bounds");
            }
        }
        const CellLayout cells = cellLayout(size);
        if (cells.width < 1 || cells.width > 640 || cells.height < 1 || cells.height > 480) broken("a cell layout out of bounds");
    }
}

void rawBytes(Script& script)
{
    const std::uint32_t seed = script.next() | script.next() << 8;
    const std::string_view bytes = script.rest();
    TerminalInput whole;
    whole.feed(bytes);
    whole.flushIncomplete();
    const Parsed once = drain(whole);
    const Parsed pieces = feedInPieces(bytes, seed);
    if (once.keys != pieces.keys) broken("the keys depend on how the bytes were cut");
    if (!sameReplies(once.replies, pieces.replies)) broken("the replies depend on how the bytes were cut");
    if (bytes.find('\x1b') == std::string_view::npos) {
        std::string typed;
        for (const std::string& key : once.keys) typed += key;
        if (typed != bytes) broken("typed bytes were lost or changed");
        if (!once.replies.empty()) broken("a reply without an Escape");
    }
    layOut(once.replies);
}

std::string numberText(Script& script)
{
    const std::uint8_t shape = script.next();
    if (shape % 8 == 0) return "";  // an empty parameter
    if (shape % 8 == 1) return std::string(1 + shape / 8 % 12, '9');  // larger than any int
    return std::to_string(script.next() | script.next() << 8);
}

std::string numbers(Script& script, int count)
{
    // Short enough that the whole sequence stays a control sequence, however long the numbers.
    std::string text;
    for (int i = 0; i < count && text.size() < 40; ++i) {
        if (i > 0) text += ';';
        text += numberText(script);
    }
    return text;
}

// Text of a string reply: any bytes but Escape, at most a few hundred.
std::string payload(Script& script)
{
    std::string text;
    for (int length = script.next() % 200; length > 0 && !script.done(); --length) {
        const char c = static_cast<char>(script.next());
        text += c == '\x1b' ? '?' : c;
    }
    return text;
}

struct ScriptedReply {
    TerminalReply::Kind kind;
    std::string text;  // what a string reply carries
};

std::string reply(Script& script, ScriptedReply& expected)
{
    using Kind = TerminalReply::Kind;
    expected.text.clear();
    switch (script.next() % 9) {
    case 0: expected.kind = Kind::primaryAttributes; return "\x1b[?" + numbers(script, 1 + script.next() % 10) + "c";
    case 1:
        expected.kind = Kind::kittyGraphics;
        expected.text = "Gi=31;" + payload(script);
        return "\x1b_" + expected.text + "\x1b\\";
    case 2: expected.kind = Kind::cellSize; return "\x1b[6;" + numbers(script, 2) + "t";
    case 3: expected.kind = Kind::textAreaSize; return "\x1b[4;" + numbers(script, 2) + "t";
    case 4: expected.kind = Kind::sixelGraphics; return "\x1b[?" + numbers(script, 4) + "S";
    case 5:
        expected.kind = Kind::terminalName;
        expected.text = ">|" + payload(script);
        return "\x1bP" + expected.text + "\x1b\\";
    case 6: expected.kind = Kind::modeReport; return "\x1b[?" + numbers(script, 2) + "$y";
    case 7: expected.kind = Kind::secondaryAttributes; return "\x1b[>" + numbers(script, 3) + "c";
    default: expected.kind = Kind::other; return "\x1b[?" + numbers(script, 2) + "u";
    }
}

void scriptedReplies(Script& script)
{
    const std::uint32_t seed = script.next() | script.next() << 8;
    std::string bytes;
    std::vector<ScriptedReply> expected;
    std::vector<std::string> letters;
    while (!script.done()) {
        const std::uint8_t what = script.next();
        if (what % 4 == 0) {
            const std::string letter(1, static_cast<char>('a' + what / 4 % 26));
            bytes += letter;
            letters.push_back(letter);
            continue;
        }
        ScriptedReply one{};
        bytes += reply(script, one);
        expected.push_back(one);
    }
    const Parsed parsed = feedInPieces(bytes, seed);
    if (parsed.keys != letters) broken("a reply counted as a key, or a typed letter went missing");
    if (parsed.replies.size() != expected.size()) broken("a reply went missing");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (parsed.replies[i].kind != expected[i].kind) broken("a reply taken for another");
        if (parsed.replies[i].text != expected[i].text) broken("a string reply's text changed");
    }
    layOut(parsed.replies);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    Script script(data, size);
    if (script.next() % 2 == 0) rawBytes(script);
    else scriptedReplies(script);
    return 0;
}
