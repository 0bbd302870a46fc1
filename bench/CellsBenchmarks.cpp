// What block cells cost the clock each second: the cells brought up to date after one redraw pass
// (the redraw pass itself left out), in terminals of 200 x 60, 400 x 120 and 80 x 24 cells of
// 8 x 16 pixels, in half blocks (0), quadrants (1) and sextants (2), with the bytes sent; and the
// whole picture, sent again once a minute.
#include <string>

#include <benchmark/benchmark.h>

#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/CellRenderer.h"

using namespace dialclock;

namespace {

void cellsPass(benchmark::State& state)
{
    const TerminalSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 8, 16};
    MemoryPlatform bench;
    startUp(bench.state);
    CellRenderer renderer(cellLayout(size, static_cast<CellSymbols>(state.range(2))), size.columns, size.rows, CellColours::ansi16, false);
    std::string out;
    renderer.render(*bench.screen, true, out);
    bench.screen->clearDamage();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        out.clear();
        state.ResumeTiming();
        renderer.render(*bench.screen, false, out);
        bytes += out.size();
        bench.screen->clearDamage();
    }
    state.counters["bytes/pass"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

BENCHMARK(cellsPass)
    ->ArgsProduct({{200}, {60}, {0, 1, 2}})
    ->ArgsProduct({{400}, {120}, {0, 1, 2}})
    ->ArgsProduct({{80}, {24}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The whole picture, sent again once a minute by a renderer that sent the first (here with no
// change since), and the first, which samples every cell (range 3 set).
void cellsWholePicture(benchmark::State& state)
{
    const TerminalSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 8, 16};
    MemoryPlatform bench;
    startUp(bench.state);
    const CellLayout layout = cellLayout(size, static_cast<CellSymbols>(state.range(2)));
    CellRenderer renderer(layout, size.columns, size.rows, CellColours::ansi16, false);
    std::string out;
    renderer.render(*bench.screen, true, out);
    bench.screen->clearDamage();
    const bool first = state.range(3) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        if (first) {
            state.PauseTiming();
            renderer = CellRenderer(layout, size.columns, size.rows, CellColours::ansi16, false);
            state.ResumeTiming();
        }
        renderer.render(*bench.screen, true, out);
        bytes += out.size();
    }
    state.counters["bytes/pass"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

BENCHMARK(cellsWholePicture)
    ->ArgsProduct({{200}, {60}, {0, 1, 2}, {0, 1}})
    ->ArgsProduct({{400}, {120}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
