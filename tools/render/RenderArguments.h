#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dialclock {

// What dialclock-render was asked to draw.
struct RenderRequest {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    std::optional<std::string> fontPath;
    std::string outputPath;
    bool png = false;
};

// The request, or a message saying what is wrong with the arguments.
std::variant<RenderRequest, std::string> parseRenderArguments(const std::vector<std::string>& arguments);

inline constexpr char renderUsage[] =
    "usage: dialclock-render --date YYYY-MM-DD --time HH:MM:SS.hh [--font FILE] --out FILE.png|FILE.ppm\n";

}  // namespace dialclock
