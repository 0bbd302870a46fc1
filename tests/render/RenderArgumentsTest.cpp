/*
 * Tests parseRenderArguments on argument lists, without starting a program. The parser returns a
 * variant: a RenderRequest when the list is accepted, or else a message as a string. One test
 * checks the fields of a full request, the other the exact message for each faulty list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/render/RenderArguments.h"

namespace dialclock {
namespace {

TEST(RenderArguments, AcceptsAFullRequest)
{
    const auto parsed = parseRenderArguments({"--date", "2024-01-09", "--time", "12:34:56.70", "--font", "f.fon", "--out", "x.png"});
    // The message operand is evaluated only when the assertion fails, which is when the variant
    // should hold the string; std::get would throw on a request.
    ASSERT_TRUE(std::holds_alternative<RenderRequest>(parsed)) << std::get<std::string>(parsed);
    const RenderRequest& request = std::get<RenderRequest>(parsed);
    EXPECT_EQ(std::tuple(request.year, request.month, request.day), std::tuple(2024, 1, 9));
    EXPECT_EQ(std::tuple(request.hour, request.minute, request.second, request.hundredths), std::tuple(12, 34, 56, 70));
    EXPECT_EQ(request.fontPath, "f.fon");
    EXPECT_TRUE(request.png);
}

TEST(RenderArguments, RejectsBadArgumentsWithAMessage)
{
    // Valid pieces, from which each case below is built with one of them left out, replaced or
    // repeated.
    const std::vector<std::string> date = {"--date", "2024-01-09"};
    const std::vector<std::string> time = {"--time", "12:34:56.70"};
    const std::vector<std::string> out = {"--out", "x.ppm"};
    // The first list is taken by value, so appending to it leaves the shared pieces unchanged for
    // the next case.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b, const std::vector<std::string>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // The messages are compared whole, so they also fix which fault is named first. The empty list
    // lacks all three options but must report the date, and a repeated --date must be reported
    // although --time is missing too.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "--date is missing"},
        {with(date, time, {}), "--out is missing"},
        {with(date, out, {}), "--time is missing"},
        {with(date, time, {"--out", "x.jpg"}), "--out must end in .png or .ppm"},
        {with({"--date", "2024-02-30"}, time, out), "--date must be a real date as YYYY-MM-DD, not 2024-02-30"},
        {with({"--date", "2024-1-9"}, time, out), "--date must be a real date as YYYY-MM-DD, not 2024-1-9"},
        {with(date, {"--time", "24:00:00.00"}, out), "--time must be HH:MM:SS.hh, not 24:00:00.00"},
        {with(date, {"--time", "12:34:56"}, out), "--time must be HH:MM:SS.hh, not 12:34:56"},
        {with(date, {"--time", "12:34:-6.70"}, out), "--time must be HH:MM:SS.hh, not 12:34:-6.70"},
        {with(date, time, {"--out"}), "--out needs a value"},
        {with(date, time, {"--size", "2"}), "unknown argument --size"},
        {with(date, date, out), "--date given twice"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto parsed = parseRenderArguments(arguments);
        // Stops the test if a faulty list was accepted, before std::get asks for a string that is
        // not there; the expected message tells which case it was.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << message;
        EXPECT_EQ(std::get<std::string>(parsed), message);
    }
}

}  // namespace
}  // namespace dialclock
