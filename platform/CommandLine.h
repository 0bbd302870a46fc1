#pragma once

#include <optional>
#include <span>
#include <string>

namespace dialclock {

// What the program's arguments ask for instead of the clock: a text for standard output or
// standard error, and the exit status that follows it.
struct CommandLineAnswer {
    int exitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

inline constexpr int wrongArgumentStatus = 2;

// Nothing when there are no arguments and the clock should run; otherwise the answer to
// --help, to --version, or to anything else (a wrong argument). Touches nothing.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments);

// Writes the answer and gives the exit status; a help or version text that cannot be written
// is reported on standard error and ends with status 1.
int printAnswer(const CommandLineAnswer& answer);

}  // namespace dialclock
