/*
 * Replaces the program's allocation functions with ones that add to a counter while counting is
 * on. Memory comes from glibc's own __libc_ functions or, under a sanitizer, from the sanitizer's
 * malloc. The switch belongs to each thread but the total is shared, so a thread that never turns
 * counting on adds nothing.
 */
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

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

namespace dialclock::testing {

void countAllocations(bool on) { counting = on; }
long allocationsCounted() { return allocations; }
void resetAllocationCount() { allocations = 0; }

}  // namespace dialclock::testing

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
    // Under a sanitizer this is the only count. Elsewhere malloc adds a second one, which is taken
    // back below: 0, 1, 2, then 1.
    if (counting) ++allocations;
    // malloc(0) may return null, which would pass for a failure here, so one byte is asked for
    // instead.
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
