// The cost of one reading of the system clock, which looks at the zone file each time so that a
// new time zone is followed from the next pass; beside it, the same reading without that look.
#include <benchmark/benchmark.h>

#include <time.h>

#include "platform/posix/PosixTimeSource.h"

namespace {

void readingFollowingTheZone(benchmark::State& state)
{
    dialclock::PosixTimeSource clock;
    for (auto _ : state) benchmark::DoNotOptimize(clock.now());
}
BENCHMARK(readingFollowingTheZone)->Unit(benchmark::kNanosecond);

void readingAlone(benchmark::State& state)
{
    tzset();
    for (auto _ : state) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        benchmark::DoNotOptimize(localtime_r(&now.tv_sec, &local));
    }
}
BENCHMARK(readingAlone)->Unit(benchmark::kNanosecond);

}  // namespace
