// What a kitty terminal costs the clock each second: one redraw pass and its changes encoded, as
// frame edits (kitty) or as patches (other terminals with its protocol), by the clock's own
// deflate (0) or zlib at levels 1 to 9, with the picture shown as it is or enlarged twice (a
// window of 1280 x 960 pixels or more), with the pixels of the rectangles encoded (screen pixels)
// and the bytes sent. The cold cases empty the caches before each pass, as the clock's second of
// sleep among other programs does; the redraw cases draw the pass and choose its rectangles but
// encode nothing, to show what the encoding adds.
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

// The area, in screen pixels, in the terminal's pixels of the picture enlarged `scale` times and
// widened to whole cells of 8 x 16 pixels, as a patch is.
Rect wholeCells(const Rect& area, int scale)
{
    const int left = area.x * scale / 8 * 8, top = area.y * scale / 16 * 16;
    const int right = ((area.x + area.width) * scale + 7) / 8 * 8, bottom = ((area.y + area.height) * scale + 15) / 16 * 16;
    return {left, top, right - left, bottom - top};
}

// Writes over more memory than the caches hold, as a second's sleep among other programs does.
void evictCaches()
{
    static std::vector<unsigned char> other(48u << 20);
    for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<unsigned char>(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
}

template <bool patches, bool cheapest, bool cold = false, bool encode = true>
void kittyPass(benchmark::State& state)
{
    MemoryPlatform bench;
    startUp(bench.state);
    KittyEncoder encoder(static_cast<int>(state.range(0)));
    const int scale = static_cast<int>(state.range(3));
    std::string out;
    encoder.transmit(out, *bench.screen, scale, 1, -1000);
    bench.screen->clearDamage();
    std::vector<Rect> areas;
    std::size_t bytes = 0, pixels = 0, commands = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        out.clear();
        const int band = static_cast<int>(state.range(1)), allowance = static_cast<int>(state.range(2));
        if (cheapest) cheapestDamageRectangles(bench.screen->damage(), band, allowance, areas);
        else damageRectangles(bench.screen->damage(), band, allowance, areas);
        if (!encode) areas.clear();
        for (const Rect& area : areas) {
            pixels += static_cast<std::size_t>(area.width) * area.height;
            if (patches) encoder.placeEnlarged(out, *bench.screen, wholeCells(area, scale), scale, 3, -999);
            else encoder.edit(out, *bench.screen, area, scale, 1);
        }
        commands += areas.size();
        bytes += out.size();
        bench.screen->clearDamage();
    }
    state.counters["bytes/pass"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    state.counters["commands/pass"] = benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
    state.counters["pixels/pass"] = benchmark::Counter(static_cast<double>(pixels) / static_cast<double>(state.iterations()));
}

// The whole picture as one image, as sent first and to replace other terminals' patches.
void kittyWholePicture(benchmark::State& state)
{
    MemoryPlatform bench;
    startUp(bench.state);
    drawRedrawPass(bench.state, readClock(bench.clock.peek()));
    KittyEncoder encoder(static_cast<int>(state.range(0)));
    std::string out;
    for (auto _ : state) {
        out.clear();
        encoder.transmit(out, *bench.screen, static_cast<int>(state.range(1)), 1, -1000);
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(out.size()));
}
BENCHMARK(kittyWholePicture)->ArgsProduct({{KittyEncoder::defaultLevel, 1, 2, 3, 4, 5, 6}, {1, 2}})->Unit(benchmark::kMicrosecond);

void kittyEditsPass(benchmark::State& state) { kittyPass<false, false>(state); }
void kittyPatchesPass(benchmark::State& state) { kittyPass<true, false>(state); }
void kittyEditsCheapestPass(benchmark::State& state) { kittyPass<false, true>(state); }
void kittyPatchesCheapestPass(benchmark::State& state) { kittyPass<true, true>(state); }
void kittyEditsColdPass(benchmark::State& state) { kittyPass<false, true, true>(state); }
void kittyPatchesColdPass(benchmark::State& state) { kittyPass<true, true, true>(state); }
// Arguments: the compressor (0 the clock's own, else zlib's level), the band height in rows, the
// merge allowance in pixels, the scale.
BENCHMARK(kittyEditsPass)
    ->ArgsProduct({{1, 3, 6, 9}, {16}, {defaultMergeAllowance}, {1, 2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {1, 4}, {0, 512, defaultMergeAllowance}, {2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {16}, {0, 512}, {2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesPass)
    ->ArgsProduct({{1, 3, 6, 9}, {16}, {defaultMergeAllowance}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The same with the cheapest grouping of bands, as the clock sends them; the third argument is a
// rectangle's cost in pixels. A patch's bands are cell rows: 16 screen rows as it is, 8 enlarged.
BENCHMARK(kittyEditsCheapestPass)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 9}, {4}, {4096}, {1, 2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {2, 8}, {2048, 4096, 8192}, {2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {4}, {2048, 8192}, {2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {2, 4, 8}, {512, 1024, 2048, 4096}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesCheapestPass)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 9}, {16}, {4096}, {1}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 9}, {8}, {4096}, {2}})
    ->ArgsProduct({{KittyEncoder::defaultLevel}, {8}, {2048, 8192}, {2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The clock's own settings at 1 x, with the caches emptied before each pass: edits as kitty's,
// patches as other terminals', and the pass with nothing encoded.
void redrawColdPass(benchmark::State& state) { kittyPass<false, true, true, false>(state); }
void redrawPass(benchmark::State& state) { kittyPass<false, true, false, false>(state); }
BENCHMARK(redrawColdPass)->Args({0, 4, 4096, 1})->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawPass)->Args({0, 4, 4096, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyEditsColdPass)->Args({KittyEncoder::defaultLevel, 4, 4096, 1})->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesColdPass)->Args({KittyEncoder::defaultLevel, 16, 4096, 1})->Iterations(300)->Unit(benchmark::kMicrosecond);
