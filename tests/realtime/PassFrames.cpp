/*
 * Checks decoded frames against a plan of instants. passInstants builds the plan from the start,
 * the jumps and the lateness; framesShowPasses turns each instant into local time and compares the
 * expected frame with the one drawn; framesShowPlan repeats that for each possible lateness. Local
 * times follow TZ, so it must be set before frames are compared.
 */
#include "PassFrames.h"

#include <cmath>

#include "KittyFrames.h"
#include "support/ExpectedFrame.h"
#include "support/FrameCompare.h"

namespace dialclock::testing {

namespace {

bool showsSecondHand(const Screen& picture)
{
    for (int y = 0; y < Screen::height; ++y)
        for (const ColourIndex pixel : picture.row(y))
            if (pixel == LightRed) return true;
    return false;
}

std::string named(const LocalTime& time)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", time.year, time.month, time.day, time.hour, time.minute,
                  time.second, static_cast<int>(time.nanosecond / 10'000'000));
    return text;
}

}  // namespace

// Rounding down keeps the fraction from going negative, even before the epoch: 10.51 gives second
// 10 and 510,000,000 ns, and -0.49 gives second -1 and again 510,000,000 ns.
LocalTime localTimeAt(double instant)
{
    const double whole = std::floor(instant);
    const time_t seconds = static_cast<time_t>(whole);
    std::tm local{};
    // localtime_r need not look at TZ again by itself, and the tests change it while they run.
    tzset();
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<std::int32_t>(std::lround((instant - whole) * 1e9))};
}

// timegm takes the fields as UTC, so the result does not depend on TZ as it would with mktime.
double utcInstant(int year, int month, int day, int hour, int minute, int second)
{
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return static_cast<double>(timegm(&utc));
}

int passFramesIn(const std::string& output)
{
    int passFrames = 0;
    forEachKittyFrame(output, [&](const Screen& picture, const std::string& problem) {
        // The first frame with a second hand ends start-up; from then on each frame without a
        // problem counts, whatever it shows.
        if (problem.empty() && (passFrames > 0 || showsSecondHand(picture))) ++passFrames;
    });
    return passFrames;
}

std::vector<double> passInstants(double start, int count, const std::vector<ClockJump>& jumps, int late)
{
    std::vector<double> passes;
    for (int pass = 0; pass < count; ++pass) {
        // With `late` 0 the passes fall at start + 0.01, + 0.51, + 1.51 and so on: the second
        // comes only half a second after the first.
        double instant = start + late + (pass == 0 ? 0.01 : pass - 0.49);
        for (const ClockJump& jump : jumps)
            if (jump.afterPass < pass) instant += jump.by;
        passes.push_back(instant);
    }
    return passes;
}

::testing::AssertionResult framesShowPlan(const std::string& output, double start, int count, const std::vector<ClockJump>& jumps,
                                          int latestLate, int& passFrames)
{
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (int late = 0; late <= latestLate; ++late) {
        // The plan holds one pass more than asked for, so that an extra pass, if drawn, is
        // compared as well.
        const ::testing::AssertionResult shown = framesShowPasses(output, passInstants(start, count + 1, jumps, late), passFrames);
        // Exactly `count` passes drawn is enough. A wrong picture is reported before a short
        // count, so the "passes drawn" message means that all the drawn ones matched; the text
        // must stay the same in framesShowPasses.
        const bool oneShort = passFrames == count && !shown && std::string(shown.message()).find("passes drawn") != std::string::npos;
        if (shown || oneShort) return ::testing::AssertionSuccess();
        // The failure reported is the one for a prompt start; those of later starts are dropped.
        if (late == 0) result = shown;
    }
    return result << (latestLate > 0 ? " (nor for a first pass up to " + std::to_string(latestLate) + " s late)" : std::string());
}

::testing::AssertionResult framesShowPasses(const std::string& output, const std::vector<double>& passes, int& passFrames)
{
    passFrames = 0;
    int frame = 0;
    std::string failure;
    forEachKittyFrame(output, [&](const Screen& picture, const std::string& problem) {
        ++frame;
        // After the first failure nothing more is compared or counted, so `passFrames` then stops
        // at the failing pass.
        if (!failure.empty()) return;
        if (!problem.empty()) {
            failure = "frame " + std::to_string(frame) + ": " + problem;
            return;
        }
        if (passFrames == 0 && !showsSecondHand(picture)) return;  // start-up
        const int pass = passFrames++;
        // Passes beyond the plan are still counted, but not compared.
        if (pass >= static_cast<int>(passes.size())) return;
        const LocalTime shown = localTimeAt(passes[static_cast<std::size_t>(pass)]);
        const ::testing::AssertionResult same = framesEqual(*expectedFrame(shown), picture, "pass-" + std::to_string(pass));
        if (!same) failure = "pass " + std::to_string(pass) + " (frame " + std::to_string(frame) + ") is not the frame of " + named(shown) + ": " + same.message();
    });
    if (!failure.empty()) return ::testing::AssertionFailure() << failure;
    if (passFrames < static_cast<int>(passes.size()))
        return ::testing::AssertionFailure() << passFrames << " passes drawn, " << passes.size() << " expected";
    return ::testing::AssertionSuccess();
}

}  // namespace dialclock::testing
