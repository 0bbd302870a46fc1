#pragma once

// Counts the allocations the calling thread makes while counting is on: operator new always, and
// malloc too where no sanitizer owns malloc. Link CountingAllocator.cpp into a test binary of its
// own: it replaces the allocator of the whole program.
namespace dialclock::testing {

void countAllocations(bool on);
long allocationsCounted();
void resetAllocationCount();

}  // namespace dialclock::testing
