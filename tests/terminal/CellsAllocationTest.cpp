// Counts every allocation the test's own thread makes while the terminal display draws half-block
// cells: operator new always, and malloc too where no sanitizer owns malloc. The played
// terminal's thread is not counted.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "clock/ClockReading.h"
#include "clock/RunClock.h"
#include "clock/StartUp.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/terminal/CellRenderer.h"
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

// The whole once-a-second path of a terminal without pixels, from the redraw pass to the write,
// the idle wait and the key poll: after the first picture and a minute, in which the captions
// and the date take every length they have, nothing is allocated. The minute hand moves within
// the counted minute.
TEST(CellsAllocationTest, TheDisplaysPassAllocatesNothingAfterTheFirstMinute)
{
    using testing::TerminalKind;
    using testing::TerminalPlayer;
    TerminalPlayer player(TerminalKind::plain, {200, 60, 8, 16});
    TerminalDisplay display(player.slave(), TerminalEnvironment{"xterm-256color", "", false}, {});
    MemoryPlatform fake;
    Platform platform{display, display, fake.clock, fake.console, fake.fontFile};
    Clock state{platform, *fake.screen, {}, makeDialGeometry(), {}};
    startUp(state);
    ASSERT_EQ(display.mode(), TerminalDisplay::Mode::cells);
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
    EXPECT_EQ(allocations, 0) << "allocations in a minute of passes";
    display.restoreStartMode();

    // The counter itself works: a fresh renderer allocates what it remembers of the cells.
    allocations = 0;
    counting = true;
    { CellRenderer fresh({0, 0, 80, 60}, 80, 31, CellColours::ansi16, false); }
    counting = false;
    EXPECT_GT(allocations, 0);
}

}  // namespace
}  // namespace dialclock
