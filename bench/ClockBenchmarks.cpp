// The drawing the clock does: start-up once, then one redraw pass a second.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "clock/ClockState.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "screen/Primitives.h"
#include "text/DrawText.h"

using namespace dialclock;

namespace {

using Bench = MemoryPlatform;

void startUpDrawing(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        startUp(bench.state);
        benchmark::DoNotOptimize(bench.screen->pixel(320, 50));
    }
}
BENCHMARK(startUpDrawing)->Unit(benchmark::kMicrosecond);

// One pass per simulated second, the hands moving as they do on a real day.
void redrawPass(benchmark::State& state)
{
    Bench bench;
    startUp(bench.state);
    for (auto _ : state) {
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        bench.screen->clearDamage();
    }
}
BENCHMARK(redrawPass)->Unit(benchmark::kMicrosecond);

// The same with the caches gone cold first, as after a second's sleep on a busy machine: 16 MB
// of other memory is walked between passes, outside the timing.
void redrawPassCold(benchmark::State& state)
{
    Bench bench;
    startUp(bench.state);
    std::vector<unsigned char> other(16u << 20, 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < other.size(); i += 64) ++other[i];
        benchmark::ClobberMemory();
        state.ResumeTiming();
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        bench.screen->clearDamage();
    }
}
BENCHMARK(redrawPassCold)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void drawText18Cells(benchmark::State& state)
{
    Bench bench;
    startUp(bench.state);
    for (auto _ : state) {
        drawText(*bench.screen, "12:34:56", bench.state.font, Yellow, Blue, 160, 36);
        drawText(*bench.screen, "09.01.2024", bench.state.font, LightCyan, Blue, 232, 50);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(drawText18Cells)->Unit(benchmark::kMicrosecond);

}  // namespace
