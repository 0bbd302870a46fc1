// What a kitty terminal costs the clock each second: one redraw pass and its changes encoded, as
// frame edits (kitty) or as patches (other terminals with its protocol), at zlib levels 1 to 9,
// with the pixels of the rectangles encoded and the bytes sent.
#include <string>

#include <benchmark/benchmark.h>

#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"

using namespace dialclock;

namespace {

template <bool patches>
void kittyPass(benchmark::State& state)
{
    MemoryPlatform bench;
    startUp(bench.state);
    KittyEncoder encoder(static_cast<int>(state.range(0)));
    std::string out;
    encoder.transmit(out, *bench.screen, 1, 1, -1000);
    bench.screen->clearDamage();
    std::size_t bytes = 0, pixels = 0;
    for (auto _ : state) {
        bench.clock.advance(std::chrono::seconds(1));
        drawRedrawPass(bench.state, readClock(bench.clock.peek()));
        out.clear();
        for (const Rect& area : damageRectangles(bench.screen->damage(), 16)) {
            pixels += static_cast<std::size_t>(area.width) * area.height;
            if (patches) encoder.placeEnlarged(out, *bench.screen, {area.x / 8 * 8, area.y / 16 * 16, area.width + 16, area.height + 32}, 1, 3, -999);
            else encoder.edit(out, *bench.screen, area, 1, 1);
        }
        bytes += out.size();
        bench.screen->clearDamage();
    }
    state.counters["bytes/pass"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    state.counters["pixels/pass"] = benchmark::Counter(static_cast<double>(pixels) / static_cast<double>(state.iterations()));
}

void kittyEditsPass(benchmark::State& state) { kittyPass<false>(state); }
void kittyPatchesPass(benchmark::State& state) { kittyPass<true>(state); }
BENCHMARK(kittyEditsPass)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(kittyPatchesPass)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);

}  // namespace
