#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dialclock {

// The control sequences written in more than one place, by name.
inline constexpr char cancelSequence[] = "\x18";  // CAN: ends whatever sequence a cut-off write left open
inline constexpr char controlSequenceStart[] = "\x1b[";  // CSI, followed by parameters and a final byte
inline constexpr char stringTerminator[] = "\x1b\\";  // ST: ends a DCS (sixel) or APC (kitty) string
inline constexpr char synchronizedStart[] = "\x1b[?2026h";
inline constexpr char synchronizedEnd[] = "\x1b[?2026l";
inline constexpr char cursorHome[] = "\x1b[H";
inline constexpr char eraseScreen[] = "\x1b[2J";
inline constexpr char resetAttributes[] = "\x1b[0m";
inline constexpr char resetToBlackBackground[] = "\x1b[0;40m";
inline constexpr char alternateScreenOn[] = "\x1b[?1049h";
inline constexpr char alternateScreenOff[] = "\x1b[?1049l";
inline constexpr char hideCursor[] = "\x1b[?25l";
inline constexpr char showCursor[] = "\x1b[?25h";

// A change the clock makes to the terminal on entering it, and what undoes it.
struct EscapePair {
    std::string_view enter;
    std::string_view leave;
};

// The clock's screen, entered in this order and left in the reverse one. Leaving ends a frame's
// synchronized output, resets the colours and clears the screen in the terminal's own colours
// first, so that a terminal without an alternate screen (GNU screen with altscreen off) is left
// clean, the cursor at its top; entering needs none of that, as every picture paints itself.
inline constexpr EscapePair screenChanges[] = {
    {alternateScreenOn, alternateScreenOff}, {hideCursor, showCursor}, {"", cursorHome},
    {"", eraseScreen},                       {"", resetAttributes},    {"", synchronizedEnd},
};

// A sequence fixed at compile time, kept as characters with a closing NUL.
template <std::size_t Length>
struct EscapeText {
    char text[Length + 1] = {};
};

namespace escape_detail {

template <bool Leaving>
constexpr std::size_t joinedLength()
{
    std::size_t length = 0;
    for (const EscapePair& change : screenChanges) length += (Leaving ? change.leave : change.enter).size();
    return length;
}

// The enter halves in order, or the leave halves in reverse order.
template <bool Leaving>
constexpr EscapeText<joinedLength<Leaving>()> joined()
{
    EscapeText<joinedLength<Leaving>()> joined;
    std::size_t at = 0;
    const std::size_t count = std::size(screenChanges);
    for (std::size_t i = 0; i < count; ++i) {
        const EscapePair& change = screenChanges[Leaving ? count - 1 - i : i];
        for (const char c : Leaving ? change.leave : change.enter) joined.text[at++] = c;
    }
    return joined;
}

inline constexpr auto enterText = joined<false>();
inline constexpr auto leaveText = joined<true>();

}  // namespace escape_detail

// The sequence that enters the clock's screen, and the one that leaves it.
inline constexpr const auto& enterSequence = escape_detail::enterText.text;
inline constexpr const auto& leaveSequence = escape_detail::leaveText.text;

}  // namespace dialclock
