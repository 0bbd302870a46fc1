/*
 * Rebuilds what a terminal shows from its captured output and checks it against clock frames drawn
 * for the present moment. The tail of the output is replayed into a TerminalPicture, which is then
 * compared with candidate frames until one matches.
 */
#include "ShownPicture.h"

#include <ctime>

#include "support/ExpectedFrame.h"

namespace dialclock::testing {

namespace {

constexpr char wholeRepaint[] = "\x1b[0;40m\x1b[2J";

LocalTime localTimeOf(std::time_t seconds, std::int32_t nanosecond)
{
    // The tm fields count years from 1900 and months from 0, so May 2019 arrives as 119 and 4.
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, nanosecond};
}

}  // namespace

TerminalPicture pictureSinceLastRepaint(const std::string& output, const TerminalSize& size)
{
    TerminalPicture picture(size.columns, size.rows, size.cellWidth, size.cellHeight);
    const std::size_t start = output.rfind(wholeRepaint);
    // The repaint sequence itself is replayed too; output without one is fed from its start.
    picture.feed(std::string_view(output).substr(start == std::string::npos ? 0 : start));
    return picture;
}

::testing::AssertionResult showsTimeOfNow(const TerminalPicture& picture, PictureMode mode, const TerminalSize& size)
{
    const std::time_t now = std::time(nullptr);
    ::testing::AssertionResult closest = ::testing::AssertionFailure();
    // The shown second is rounded, so it may be just ahead of the wall clock or a little behind it.
    for (std::time_t second = now + 1; second >= now - 3; --second) {
        // Two moments in each of five seconds give up to ten candidate frames.
        for (const std::int32_t nanosecond : {0, 600'000'000}) {
            const auto expected = expectedFrame(localTimeOf(second, nanosecond));
            ::testing::AssertionResult result = showsScreen(picture, *expected, mode, size);
            if (result) return result;
            // The 0.6 s frame is tried last and overwrites the first, so a failure reports the
            // mismatch against that one.
            if (second == now) closest = result;
        }
    }
    return closest << " (against the frames of the last few seconds)";
}

}  // namespace dialclock::testing
