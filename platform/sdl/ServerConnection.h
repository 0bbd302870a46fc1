#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/posix/OwnedDescriptor.h"

namespace dialclock {

// A stream connection to a desktop server whose every step has a deadline, so that a server that
// accepts and then says nothing costs the program no more than that deadline. The descriptor is
// non-blocking and closed on exec.
using Deadline = std::chrono::steady_clock::time_point;

// A Unix socket at a path, or in the abstract namespace (Linux) when `abstract` is set.
OwnedDescriptor connectUnixSocket(const std::string& path, bool abstract, Deadline deadline);
// TCP to a host by name or number, each of its addresses in turn.
OwnedDescriptor connectTcp(const std::string& host, int port, Deadline deadline);

bool sendAll(int descriptor, std::span<const std::uint8_t> bytes, Deadline deadline);
// Fills `bytes` completely; false when the peer closes, fails or has not sent them all by the deadline.
bool receiveExactly(int descriptor, std::span<std::uint8_t> bytes, Deadline deadline);

}  // namespace dialclock
