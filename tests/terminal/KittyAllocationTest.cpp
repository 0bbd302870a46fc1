// Counts every allocation the test's own thread makes while the kitty encoder and the terminal
// display work: operator new always, and malloc too (zlib's own state) where no sanitizer owns
// malloc. The played terminal's thread is not counted.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/TerminalDisplay.h"
#include "TerminalPlayer.h"

#if defined(__SANITIZE_ADDRESS__)
#define DIALCLOCK_SANITIZED_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define DIALCLOCK_SANITIZED_MALLOC 1
#endif
#endif

namespace {

thread_local bool counting = false;
long allocations = 0;

}  // namespace

#ifndef DIALCLOCK_SANITIZED_MALLOC
namespace {

void* counted(void* pointer)
{
    if (counting) ++allocations;
    return pointer;
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* pointer, std::size_t size) { return counted(__libc_realloc(pointer, size)); }
void free(void* pointer) { __libc_free(pointer); }
}
#endif

void* operator new(std::size_t size)
{
    if (counting) ++allocations;
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
#ifndef DIALCLOCK_SANITIZED_MALLOC
        if (counting) --allocations;  // counted once, by malloc
#endif
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }

namespace dialclock {
namespace {

using namespace std::chrono_literals;

// The clock's own passes, a minute to warm up and then three more, each second's changes sent
// as frame edits and as patches the way a terminal display sends them. After the whole picture
// and the first minute, the encoder reuses what it has: no allocation at all.
TEST(KittyAllocationTest, NothingIsAllocatedOnceThePicturesHaveBeenSentForAMinute)
{
    MemoryPlatform fake;
    startUp(fake.state);
    fake.state.hands.previousSecond = -1;
    KittyEncoder encoder;
    std::string out;
    std::vector<Rect> areas;
    const auto pass = [&] {
        drawRedrawPass(fake.state, readClock(fake.clock.now()));
        cheapestDamageRectangles(fake.screen->damage(), 4, 4096, areas);
        out.clear();
        counting = true;
        for (const Rect& area : areas) {
            encoder.edit(out, *fake.screen, area, 1, 1);
            encoder.placeEnlarged(out, *fake.screen, {area.x / 8 * 8, area.y / 16 * 16, area.width + 16, area.height + 32}, 1, 3, -999);
        }
        counting = false;
        fake.screen->clearDamage();
        fake.clock.advance(1s);
    };
    counting = true;
    encoder.transmit(out, *fake.screen, 1, 1, -1000);
    counting = false;
    for (int second = 0; second < 60; ++second) pass();
    allocations = 0;
    for (int second = 0; second < 180; ++second) pass();
    EXPECT_EQ(allocations, 0) << "allocations in three minutes of passes";

    // The counter itself works: a fresh encoder allocates its zlib state and buffers.
    allocations = 0;
    counting = true;
    {
        KittyEncoder fresh;
        out.clear();
        fresh.edit(out, *fake.screen, {0, 0, 64, 64}, 1, 1);
    }
    counting = false;
    EXPECT_GT(allocations, 0);
}

// The whole once-a-second path of a kitty terminal and of one without frame editing, from the
// redraw pass to the write, the idle wait and the key poll; the patches' picture is sent anew
// within the counted minute.
TEST(KittyAllocationTest, TheDisplaysPassAllocatesNothingAfterTheFirstMinute)
{
    using testing::TerminalKind;
    using testing::TerminalPlayer;
    for (const TerminalKind kind : {TerminalKind::kitty, TerminalKind::konsole}) {
        TerminalPlayer player(kind);
        TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, {});
        MemoryPlatform fake;
        Platform platform{display, display, fake.clock, fake.console, fake.fontFile};
        Clock state{platform, *fake.screen, {}, makeDialGeometry(), {}};
        startUp(state);
        ASSERT_EQ(display.mode(), TerminalDisplay::Mode::kitty);
        state.hands.previousSecond = -1;
        const auto second = [&] {
            counting = true;
            drawRedrawPass(state, readClock(fake.clock.now()));
            presentScreen(state);
            for (int turn = 0; turn < 2; ++turn) display.idle(std::chrono::milliseconds(5));
            EXPECT_EQ(display.pollKey(), "");
            counting = false;
            player.waitQuiet(std::chrono::milliseconds(10));
            fake.clock.advance(1s);
        };
        for (int warmUp = 0; warmUp < 60; ++warmUp) second();
        allocations = 0;
        for (int counted = 0; counted < 60; ++counted) second();
        EXPECT_EQ(allocations, 0) << "allocations in a minute of passes, Konsole " << (kind == TerminalKind::konsole);
        display.restoreStartMode();
    }
}

}  // namespace
}  // namespace dialclock
