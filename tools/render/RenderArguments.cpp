/*
 * Turns the command line into a RenderRequest, or into the message for the first problem found.
 * Options are first collected as name and value pairs, then checked for presence, then parsed into
 * the request. Date and time text must match a fixed shape before any digits are converted.
 */
#include "tools/render/RenderArguments.h"

#include <chrono>
#include <map>

namespace dialclock {

namespace {

// True when `text` has the shape of `pattern`, where 'D' stands for a decimal digit.
bool matchesPattern(const std::string& text, const std::string& pattern)
{
    // Equal lengths keep pattern[i] in range below.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'D' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// Call only after matchesPattern has passed: std::stoi throws when it finds no digits.
int numberAt(const std::string& text, std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); }

// Fills the request before checking the calendar, so on false its date fields may already be
// changed. 2023-02-29 has the right shape but fails date.ok().
bool parseDate(const std::string& text, RenderRequest& request)
{
    if (!matchesPattern(text, "DDDD-DD-DD")) return false;
    request.year = numberAt(text, 0, 4);
    request.month = numberAt(text, 5, 2);
    request.day = numberAt(text, 8, 2);
    const std::chrono::year_month_day date{std::chrono::year{request.year}, std::chrono::month{unsigned(request.month)},
                                           std::chrono::day{unsigned(request.day)}};
    // std::chrono accepts year 0, so 0000 has to be refused separately.
    return request.year >= 1 && date.ok();
}

bool parseTime(const std::string& text, RenderRequest& request)
{
    if (!matchesPattern(text, "DD:DD:DD.DD")) return false;
    request.hour = numberAt(text, 0, 2);
    request.minute = numberAt(text, 3, 2);
    request.second = numberAt(text, 6, 2);
    request.hundredths = numberAt(text, 9, 2);
    // Hundredths need no check, as two digits cannot exceed 99.
    return request.hour < 24 && request.minute < 60 && request.second < 60;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    // The strict comparison refuses a bare ".png" with no name before it, and also keeps the
    // subtraction from wrapping.
    return text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

std::variant<RenderRequest, std::string> parseRenderArguments(const std::vector<std::string>& arguments)
{
    std::map<std::string, std::string> options;
    // Steps by pairs, and a value is taken as it stands even if it looks like an option: in
    // "--font --out x" the font is "--out" and x is then unknown.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        if (name != "--date" && name != "--time" && name != "--font" && name != "--out") return "unknown argument " + name;
        if (i + 1 >= arguments.size()) return name + " needs a value";
        // emplace leaves an existing entry alone and reports false, which is how a repeat is
        // noticed.
        if (!options.emplace(name, arguments[i + 1]).second) return name + " given twice";
    }
    RenderRequest request;
    if (!options.count("--date")) return "--date is missing";
    if (!options.count("--time")) return "--time is missing";
    if (!options.count("--out")) return "--out is missing";
    if (!parseDate(options["--date"], request)) return "--date must be a real date as YYYY-MM-DD, not " + options["--date"];
    if (!parseTime(options["--time"], request)) return "--time must be HH:MM:SS.hh, not " + options["--time"];
    request.outputPath = options["--out"];
    request.png = endsWith(request.outputPath, ".png");
    if (!request.png && !endsWith(request.outputPath, ".ppm")) return "--out must end in .png or .ppm";
    if (options.count("--font")) request.fontPath = options["--font"];
    return request;
}

}  // namespace dialclock
