/*
 * Decides from the arguments whether the clock runs at all, and turns every other case into a
 * finished text with its exit status. answerCommandLine only builds strings; printAnswer does the
 * writing later. A caller therefore tests the optional first and starts the clock only when it is
 * empty.
 */
#include "platform/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace dialclock {

namespace {

constexpr char usage[] =
    "Usage: dialclock [--help | --version]\n"
    "\n"
    "A full-screen analogue clock: a dial, three hands, and the time and date as\n"
    "digits, redrawn once a second. Any key ends it.\n"
    "\n"
    "It opens a full-screen window on the desktop that WAYLAND_DISPLAY or DISPLAY\n"
    "names; without a desktop it shows the clock in the terminal it runs in (kitty\n"
    "graphics, sixel or half-block characters).\n"
    "\n"
    "The font is read from kamenic.fon in the current directory. When that file is\n"
    "missing, an empty one is created and the built-in copy of the font is used.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a key, 1 after an error report, 2 after a wrong argument.\n"
    "\n"
    "The manual page: man dialclock\n";

constexpr char usageHint[] = "Try 'dialclock --help' for more information.\n";

// An argument is echoed on one line and cannot drive the terminal: control bytes are shown as
// escapes.
std::string quoted(std::string_view argument)
{
    std::string text = "'";
    for (const char c : argument) {
        // As a signed char, a byte from 0x80 up would be negative and fall below 0x20, so UTF-8
        // letters would be escaped too.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            text += c;
            continue;
        }
        // Room for four characters and the terminating null: a newline becomes \x0a.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        text += escape;
    }
    return text + "'";
}

CommandLineAnswer wrongArgument(const std::string& complaint)
{
    return {wrongArgumentStatus, "", "dialclock: " + complaint + "\n" + usageHint};
}

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments)
{
    if (arguments.empty()) return std::nullopt;
    const std::string_view first = arguments[0];
    // The first argument is judged before the count, so "--foo --help" complains about --foo,
    // while "--help x" complains about x.
    if (first != "--help" && first != "--version") return wrongArgument("unknown argument " + quoted(first));
    if (arguments.size() > 1)
        return wrongArgument(quoted(first) + " takes nothing after it, got " + quoted(arguments[1]));
    if (first == "--help") return CommandLineAnswer{0, usage, ""};
    return CommandLineAnswer{0, "dialclock " DIALCLOCK_VERSION "\n", ""};
}

int printAnswer(const CommandLineAnswer& answer)
{
    std::fputs(answer.standardError.c_str(), stderr);
    std::fputs(answer.standardOutput.c_str(), stdout);
    // Standard output may be buffered, so a full disk can show up only at the flush; ferror also
    // catches a failure during fputs.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return answer.exitStatus;
    std::fprintf(stderr, "dialclock: cannot write to standard output: %s\n", std::strerror(errno));
    // A failed write turns status 0 into 1 but leaves a wrong argument's 2 as it is.
    return answer.exitStatus == 0 ? 1 : answer.exitStatus;
}

}  // namespace dialclock
