// Long runs of the real program in a pseudo-terminal: ten minutes that draw every second once and
// in order, with a resident size that stops growing after the first minute; and twenty seconds
// under valgrind's memcheck with no invalid access and no leak.
#include <cmath>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ClockProgram.h"
#include "PassFrames.h"

namespace dialclock::testing {
namespace {

using namespace std::chrono_literals;

TEST(LongRunTest, TenMinutesDrawEverySecondOnceInOrderInBoundedMemory)
{
    if (ClockProgram::libfaketime().empty()) GTEST_SKIP() << "libfaketime (Debian's faketime) is not installed";
    setenv("TZ", "UTC", 1);
    // Across an hour, so the hour hand moves too.
    const double start = utcInstant(2024, 7, 31, 2, 55, 0);
    constexpr int seconds = 600;
    constexpr int count = seconds + 1;

    ClockProgram program({"UTC", start, {}, 1});
    ASSERT_TRUE(program.waitForPasses(1, 20s)) << "no first pass";
    const int latestLate = static_cast<int>(std::floor(program.runningFor() + 0.5));
    std::vector<std::pair<int, long>> resident;  // (second, kB)
    for (int second = 5; second < seconds; second += 5) {
        program.sleepUntil(second);
        resident.emplace_back(second, program.residentKilobytes());
    }
    ASSERT_TRUE(program.waitForPasses(count, 20s)) << "fewer than " << count << " passes";
    const int status = program.endWithKey(5s);
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    std::ostringstream samples;
    for (const auto& [second, kilobytes] : resident) samples << second << "s:" << kilobytes << "kB ";
    RecordProperty("resident", samples.str());
    const auto [least, most] = std::minmax_element(resident.begin(), resident.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::cout << "VmRSS over " << resident.size() << " samples: " << least->second << " to " << most->second << " kB\n";
    const auto afterAMinute = std::find_if(resident.begin(), resident.end(), [](const auto& sample) { return sample.first >= 60; });
    ASSERT_NE(afterAMinute, resident.end());
    // A few pages come and go as the allocator reuses its free blocks; a leak of a hundred bytes a
    // second would pass this bound within the run.
    constexpr long pageSlackKilobytes = 64;
    for (auto sample = afterAMinute; sample != resident.end(); ++sample) {
        ASSERT_GT(sample->second, 0) << "the program was gone at " << sample->first << " s";
        EXPECT_LE(sample->second, afterAMinute->second + pageSlackKilobytes) << "grew by " << sample->second - afterAMinute->second << " kB by " << sample->first << " s";
    }

    int passFrames = 0;
    EXPECT_TRUE(framesShowPlan(program.output(), start, count, {}, latestLate, passFrames)) << "passes drawn in " << seconds << " s";
}

TEST(LongRunTest, FifteenPassesUnderMemcheckHaveNoInvalidAccessAndNoLeak)
{
    const std::filesystem::path valgrind = DIALCLOCK_VALGRIND;
    if (valgrind.empty() || !std::filesystem::exists(valgrind)) GTEST_SKIP() << "valgrind is not installed";
#ifdef DIALCLOCK_SANITIZED
    GTEST_SKIP() << "memcheck cannot run a program built with AddressSanitizer";
#endif
    const std::filesystem::path log = std::filesystem::absolute("memcheck-" + std::to_string(getpid()) + ".log");
    constexpr int memcheckFailed = 99;
    ClockProgram program({"UTC", std::nullopt,
                          {valgrind.string(), "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite,indirect,possible",
                           "--errors-for-leak-kinds=definite,indirect,possible", "--error-exitcode=" + std::to_string(memcheckFailed),
                           "--log-file=" + log.string()}});
    // Fifteen passes, however long memcheck takes for them on a busy machine.
    constexpr int passes = 15;
    const bool ran = program.waitForPasses(passes, 120s);
    const int frames = program.frames();
    const int status = program.endWithKey(30s);

    std::ifstream file(log);
    const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(status, -1) << "the program did not end on a key";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    EXPECT_TRUE(ran) << "fewer than " << passes << " passes in two minutes";
    std::cout << "frames under memcheck: " << frames << '\n';
    if (!HasFailure()) std::filesystem::remove(log);
}

}  // namespace
}  // namespace dialclock::testing
