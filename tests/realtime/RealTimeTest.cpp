// The real program on a played kitty terminal with its wall clock faked by libfaketime: midnight,
// a clock set back and forward while it runs, and the daylight-saving changes. Every frame is
// decoded and compared, RGB exact, with the frame its moment must show.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ClockProgram.h"
#include "PassFrames.h"
#include "clock/Captions.h"
#include "clock/ClockReading.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

struct RealTimeCase {
    const char* name;
    const char* timeZone;
    double start;  // the faked instant the program starts at
    std::vector<ClockJump> jumps;
    std::vector<std::string> shown;  // time and date caption of each pass, in order, for a prompt start
};

void PrintTo(const RealTimeCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> captionsAt(const std::vector<double>& passes)
{
    std::vector<std::string> captions;
    for (const double pass : passes) {
        const LocalTime time = localTimeAt(pass);
        captions.push_back(readTimeText(time) + " " + formatDateCaption(time));
    }
    return captions;
}

// What the program sent, beside the test binary, for a look at a failure.
void keepOutput(const std::string& output, const std::string& name)
{
    std::ofstream(name, std::ios::binary) << output;
    ADD_FAILURE() << "what the program sent is in " << std::filesystem::absolute(name);
}

class RealTimeTest : public ::testing::TestWithParam<RealTimeCase> {
protected:
    void SetUp() override
    {
        if (ClockProgram::libfaketime().empty()) GTEST_SKIP() << "libfaketime (Debian's faketime) is not installed";
        setenv("TZ", GetParam().timeZone, 1);
    }
};

// Every step waits for what the program shows, not for a time: the clock is set right after the
// pass before the jump was shown, and the key comes once the last pass was shown. The one thing left
// to time is the start: the later the first pass comes, the more whole seconds it may be late.
TEST_P(RealTimeTest, EveryPassShowsItsMoment)
{
    const RealTimeCase& c = GetParam();
    const int count = static_cast<int>(c.shown.size());
    ASSERT_EQ(captionsAt(passInstants(c.start, count, c.jumps)), c.shown) << "the case's own plan";

    ClockProgram program({c.timeZone, c.start, {}, 1});
    ASSERT_TRUE(program.waitForPasses(1, 20s)) << "no first pass";
    const int latestLate = static_cast<int>(std::floor(program.runningFor() + 0.5));
    for (const ClockJump& jump : c.jumps) {
        ASSERT_TRUE(program.waitForPasses(jump.afterPass + 1, 20s)) << "no pass " << jump.afterPass;
        program.setClockBy(jump.by);
    }
    ASSERT_TRUE(program.waitForPasses(count, 20s)) << "fewer than " << count << " passes";
    const int status = program.endWithKey(5s);
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    int passFrames = 0;
    const std::string output = program.output();
    const ::testing::AssertionResult shown = framesShowPlan(output, c.start, count, c.jumps, latestLate, passFrames);
    EXPECT_TRUE(shown) << "first pass within " << latestLate << " s of the start";
    if (!shown) keepOutput(output, std::string("real-time-") + c.name + ".out");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, RealTimeTest,
    ::testing::Values(
        RealTimeCase{"midnight", "UTC", utcInstant(2024, 12, 31, 23, 59, 58), {},
                     {"23:59:58 31.12.2024", "23:59:59 31.12.2024", "24:00:00 31.12.2024", "00:00:01 01.01.2025"}},
        RealTimeCase{"setBackAnHourThenForwardADay", "UTC", utcInstant(2024, 5, 14, 10, 20, 30), {{3, -3600}, {6, 86400}},
                     {"10:20:30 14.05.2024", "10:20:31 14.05.2024", "10:20:32 14.05.2024", "10:20:33 14.05.2024",
                      "09:20:34 14.05.2024", "09:20:35 14.05.2024", "09:20:36 14.05.2024", "09:20:37 15.05.2024",
                      "09:20:38 15.05.2024"}},
        RealTimeCase{"setForwardAcrossMidnight", "UTC", utcInstant(2024, 2, 28, 23, 40, 10), {{2, 20 * 60}},
                     {"23:40:10 28.02.2024", "23:40:11 28.02.2024", "23:40:12 28.02.2024", "00:00:13 29.02.2024",
                      "00:00:14 29.02.2024"}},
        // Central European Time to summer time: 02:00 CET is 03:00 CEST. The last half second
        // before rounds up to 02:00:00, as at midnight.
        RealTimeCase{"springForward", "Europe/Prague", utcInstant(2024, 3, 31, 0, 59, 58), {},
                     {"01:59:58 31.03.2024", "01:59:59 31.03.2024", "02:00:00 31.03.2024", "03:00:01 31.03.2024",
                      "03:00:02 31.03.2024"}},
        // Summer time back to CET: 03:00 CEST is 02:00 CET, an hour that comes twice; the start is
        // its first, summer-time 02:59:58.
        RealTimeCase{"fallBack", "Europe/Prague", utcInstant(2024, 10, 27, 0, 59, 58), {},
                     {"02:59:58 27.10.2024", "02:59:59 27.10.2024", "03:00:00 27.10.2024", "02:00:01 27.10.2024",
                      "02:00:02 27.10.2024"}}),
    [](const auto& info) { return std::string(info.param.name); });

// libfaketime runs the clock ten times as fast and shortens the program's timers to match, so the
// short wait for a resized window to settle dwindles to nothing: the updates must still go on.
TEST(RealTimeTest, UpdatesGoOnAfterAResizeUnderAFasterClock)
{
    if (ClockProgram::libfaketime().empty()) GTEST_SKIP() << "libfaketime (Debian's faketime) is not installed";
    ClockProgram::Options options;
    options.fakedStart = utcInstant(2024, 1, 9, 12, 34, 50);
    options.fakedSpeed = 10;
    ClockProgram program(options);
    ASSERT_TRUE(program.waitForPasses(2, std::chrono::seconds(30))) << "no updates at all";
    program.resize(100, 40);
    const int before = program.frames();
    // Twenty faked seconds take two real ones: ten times that is room enough on a busy machine.
    EXPECT_TRUE(program.waitForFrames(before + 20, std::chrono::seconds(20))) << program.frames() - before << " frames after the resize";
    EXPECT_NE(program.endWithKey(std::chrono::seconds(10)), -1);
}

TEST(RealTimeTest, AtMidnightTheHourHandGoesFrom630ToMinus90)
{
    setenv("TZ", "UTC", 1);
    const double midnight = utcInstant(2025, 1, 1, 0, 0, 0);
    EXPECT_EQ(readClock(localTimeAt(midnight - 0.49)).hourAngle, 630.0f);
    EXPECT_EQ(readClock(localTimeAt(midnight + 0.51)).hourAngle, -90.0f);
}

}  // namespace
}  // namespace dialclock::testing
