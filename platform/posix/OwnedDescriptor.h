/*
 * Holds at most one descriptor, with -1 for none, and lets ownership move but not be copied, so a
 * move leaves its source with nothing to close.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace dialclock {

// A file descriptor closed when its owner goes, whichever way it goes.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        // release() runs before reset() closes anything, so a self-move empties the object and
        // then takes its own descriptor back, still open.
        reset(other.release());
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { reset(); }

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Whoever calls this must close the descriptor it returns.
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor = -1)
    {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

}  // namespace dialclock
