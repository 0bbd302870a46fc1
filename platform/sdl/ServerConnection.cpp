/*
 * Opens non-blocking stream sockets and moves whole buffers over them. Both connect functions
 * build an address and pass it to connectWithin; sending and receiving try the call first and wait
 * in poll only when the socket would block. The deadline is a fixed point in time handed down to
 * each wait, so retries and partial transfers don't extend it. Failures come back as an invalid
 * descriptor or false.
 */
#include "platform/sdl/ServerConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace dialclock {

namespace {

int millisecondsUntil(Deadline deadline)
{
    // Rounded up: with 0.4 ms left, poll gets 1 instead of 0 and doesn't give up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, a mere check, because a negative timeout would make poll
    // wait without end.
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Waits for `events` on the descriptor; false on the deadline or an error.
bool waitFor(int descriptor, short events, Deadline deadline)
{
    for (;;) {
        pollfd waiting{descriptor, events, 0};
        const int ready = ::poll(&waiting, 1, millisecondsUntil(deadline));
        // Also true for an error or hang-up on the descriptor, which the caller's next socket call
        // then reports.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

OwnedDescriptor connectWithin(int family, int type, int protocol, const sockaddr* address, socklen_t length,
                              Deadline deadline)
{
    OwnedDescriptor socket(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (!socket.valid()) return {};
    if (::connect(socket.get(), address, length) == 0) return socket;
    if (errno != EINPROGRESS && errno != EAGAIN) return {};
    if (!waitFor(socket.get(), POLLOUT, deadline)) return {};
    int error = 0;
    socklen_t errorLength = sizeof error;
    // Becoming writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) return {};
    return socket;
}

}  // namespace

OwnedDescriptor connectUnixSocket(const std::string& path, bool abstract, Deadline deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name is counted to its last byte, without a terminating zero, which would become
    // part of the name. For a six-character path both forms add 7 to the offset: six and the
    // closing zero, or the leading zero and six.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connectWithin(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

OwnedDescriptor connectTcp(const std::string& host, int port, Deadline deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        OwnedDescriptor socket =
            connectWithin(each->ai_family, each->ai_socktype, each->ai_protocol, each->ai_addr, each->ai_addrlen, deadline);
        if (socket.valid()) return socket;
    }
    return {};
}

bool sendAll(int descriptor, std::span<const std::uint8_t> bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, a peer that has closed would end the program with SIGPIPE.
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(descriptor, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool receiveExactly(int descriptor, std::span<std::uint8_t> bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        const ssize_t received = ::recv(descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (received > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(received));
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(descriptor, POLLIN, deadline)) return false;
        } else {
            // Zero bytes received means the peer closed; the buffer may then be partly filled.
            return false;
        }
    }
    return true;
}

}  // namespace dialclock
