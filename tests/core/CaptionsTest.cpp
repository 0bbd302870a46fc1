/*
 * Checks the time and date texts made from a LocalTime, and the wait until the time text next
 * changes, without a screen or a running clock. The tests that walk a table compare each row's
 * result with one worked out beforehand. The time text changes on the half second, so the wait
 * must end there, while the date takes no part in the rounding.
 */
#include <vector>

#include <gtest/gtest.h>

#include "clock/Captions.h"
#include "clock/RunClock.h"

namespace dialclock {
namespace {

LocalTime at(int year, int month, int day, int hour, int minute, int second, int hundredths)
{
    // A hundredth is 10,000,000 nanoseconds, so 50 gives exactly 500,000,000, the first instant
    // that rounds up.
    return {year, month, day, hour, minute, second, hundredths * 10'000'000};
}

TEST(Captions, TimeRoundsToTheNearestSecondWithoutWrappingTheHour)
{
    const std::vector<std::pair<LocalTime, std::string>> cases = {
        {at(2024, 1, 9, 9, 5, 3, 0), "09:05:03"},     {at(2024, 1, 9, 9, 5, 3, 49), "09:05:03"},
        {at(2024, 1, 9, 9, 5, 3, 50), "09:05:04"},    {at(2024, 1, 9, 9, 5, 59, 50), "09:06:00"},
        {at(2024, 1, 9, 9, 59, 59, 70), "10:00:00"},  {at(2024, 1, 9, 23, 59, 59, 50), "24:00:00"},
        {at(2024, 1, 9, 0, 0, 0, 49), "00:00:00"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(readTimeText(time), text) << text;
}

TEST(Captions, DateIsReorderedFromTheCalendarText)
{
    const LocalTime time = at(2024, 1, 9, 23, 59, 59, 99);
    EXPECT_EQ(readDateText(time), "01-09-2024");
    EXPECT_EQ(formatDateCaption(time), "09.01.2024") << "the date of the day that is ending";
    EXPECT_EQ(formatDateCaption(at(1999, 12, 31, 0, 0, 0, 0)), "31.12.1999");
    EXPECT_EQ(formatDateCaption(at(10000, 1, 1, 0, 0, 0, 0)), "01.01.10000") << "every digit of the year";
}

TEST(Captions, DateCaptionIsCutToItsRoomAndCoversWhatALongerOneLeft)
{
    struct Case {
        std::string caption;
        std::size_t room, cellsBefore;
        std::string fitted;
    };
    // With 11 cells drawn before, a caption of 10 characters gets one blank to cover the last old
    // cell; one of 15 is cut to the room of 13.
    const std::vector<Case> cases = {
        {"09.01.2024", 13, 10, "09.01.2024"},       {"01.01.10000", 13, 10, "01.01.10000"},
        {"31.12.9999", 13, 11, "31.12.9999 "},      {"02.01.123456789", 13, 10, "02.01.1234567"},
        {"31.12.9999", 13, 13, "31.12.9999   "},
    };
    for (const auto& [caption, room, cellsBefore, fitted] : cases) {
        // The call replaces this count with the width it produced, blanks included, so each row
        // works on a copy.
        std::size_t cells = cellsBefore;
        EXPECT_EQ(fitDateCaption(caption, room, cells), fitted) << caption;
        EXPECT_EQ(cells, fitted.size()) << caption;
    }
}

// As printf's "%02d" and "%04d" would write them, worked out by hand: padded to the width, wider
// where the number is, a minus sign in front.
TEST(Captions, FieldsOutsideTheirWidthAreWrittenAsPrintfWould)
{
    // The first row rounds up to hour 100, of which the text keeps the last two digits, while a
    // minute of 100 keeps all three.
    const std::vector<std::pair<LocalTime, std::string>> times = {
        {at(2024, 1, 9, 99, 59, 59, 50), "00:00:00"}, {at(2024, 1, 9, -5, 7, 8, 0), "-5:07:08"},
        {at(2024, 1, 9, 7, 100, 8, 0), "07:100:08"},
    };
    for (const auto& [time, text] : times) EXPECT_EQ(readTimeText(time), text) << text;
    const std::vector<std::pair<LocalTime, std::string>> dates = {
        {at(12345, 1, 9, 0, 0, 0, 0), "01-09-12345"}, {at(7, 1, 9, 0, 0, 0, 0), "01-09-0007"},
        {at(-42, -3, 9, 0, 0, 0, 0), "-3-09--042"},
    };
    for (const auto& [time, text] : dates) EXPECT_EQ(readDateText(time), text) << text;
}

TEST(Captions, WaitEndsAtTheNextHalfSecond)
{
    using std::chrono::milliseconds;
    // At 999,000,000 the wait is 1 ms to the full second plus 500 ms to the next change, hence
    // 501.
    const std::vector<std::pair<int, std::chrono::nanoseconds>> cases = {
        {0, milliseconds(500)}, {499'999'999, std::chrono::nanoseconds(1)}, {500'000'000, milliseconds(1000)}, {999'000'000, milliseconds(501)}};
    for (const auto& [nanosecond, wait] : cases) {
        LocalTime time;
        time.nanosecond = nanosecond;
        EXPECT_EQ(timeUntilRoundedSecondChanges(time), wait) << nanosecond;
    }
}

}  // namespace
}  // namespace dialclock
