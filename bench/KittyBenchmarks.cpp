// What a kitty terminal costs the clock each second: one redraw pass and its changes encoded, as
// frame edits (kitty) or as patches (other terminals with its protocol), at zlib levels 1 to 9,
// with the pixels of the rectangles encoded and the bytes sent.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"

using namespace dialclock;

namespace {

// The area widened to whole cells of 8 x 16 pixels, as a patch is.
Rect wholeCells(const Rect& area)
{
    const int left = area.x / 8 * 8, top = area.y / 16 * 16;
    const int right = (area.x + area.width + 7) / 8 * 8, bottom = (area.y + area.height + 15) / 16 * 16;
    return {left, top, right - left, bottom - top};
}

template <bool patches, bool cheapest>
void kittyPass(benchmark::State& state)
{
    MemoryPlatform bench;
    startUp(bench.state);
    KittyEncoder encoder(static_cast<int>(state.range(0)));
    std::string out;
    encoder.transmit(out, *bench.screen, 1, 1, -1000);
    bench.screen->clearDamage();
    std::vector<Rect> areas;
    std::size_t bytes = 0, pixels = 0, commands = 0;
    for (auto _ : state) {
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        out.clear();
        const int band = static_cast<int>(state.range(1)), allowance = static_cast<int>(state.range(2));
        if (cheapest) cheapestDamageRectangles(bench.screen->damage(), band, allowance, areas);
        else damageRectangles(bench.screen->damage(), band, allowance, areas);
        for (const Rect& area : areas) {
            pixels += static_cast<std::size_t>(area.width) * area.height;
            if (patches) encoder.placeEnlarged(out, *bench.screen, wholeCells(area), 1, 3, -999);
            else encoder.edit(out, *bench.screen, area, 1, 1);
        }
        commands += areas.size();
        bytes += out.size();
        bench.screen->clearDamage();
    }
    state.counters["bytes/pass"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    state.counters["commands/pass"] = benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
    state.counters["pixels/pass"] = benchmark::Counter(static_cast<double>(pixels) / static_cast<double>(state.iterations()));
}

void kittyEditsPass(benchmark::State& state) { kittyPass<false, false>(state); }
void kittyPatchesPass(benchmark::State& state) { kittyPass<true, false>(state); }
void kittyEditsCheapestPass(benchmark::State& state) { kittyPass<false, true>(state); }
void kittyPatchesCheapestPass(benchmark::State& state) { kittyPass<true, true>(state); }
// Arguments: zlib's level, the band height in rows, the merge allowance in pixels.
BENCHMARK(kittyEditsPass)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 9}, {16}, {defaultMergeAllowance}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {1, 2, 4, 8, 16}, {0, 128, 512, defaultMergeAllowance}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesPass)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 9}, {16}, {defaultMergeAllowance}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {16}, {0, 128, 512, defaultMergeAllowance}})
    ->Unit(benchmark::kMicrosecond);

// The same with the cheapest grouping of bands; the third argument is a rectangle's cost in pixels.
BENCHMARK(kittyEditsCheapestPass)
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {2, 4, 8}, {2048, 2560, 3072, 3584, 4096}})
    ->ArgsProduct({{3, 4, 5}, {4}, {4096, 6144, 8192, 12288, 16384}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesCheapestPass)
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {16}, {2048, 3072, 4096, 6144}})
    ->ArgsProduct({{3}, {16}, {4096, 6144, 8192, 12288}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
