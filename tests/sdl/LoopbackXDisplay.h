#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>

namespace dialclock::testing {

// Listens on the loopback port of the first free X display from :100 to :199, and prints its
// number on a line of its own for the test that started this server. The listening socket, or
// -1 when none could be had.
inline int listenAsLoopbackXDisplay()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return -1;
    int number = 100;
    for (; number < 200; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    }
    if (number == 200 || listen(listener, 8) != 0) return -1;
    std::printf("%d\n", number);
    std::fflush(stdout);
    return listener;
}

}  // namespace dialclock::testing
