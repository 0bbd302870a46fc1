// An X server that accepts connections and never answers. Listens on 127.0.0.1 at the TCP port
// of the first free display from 100 to 199, prints that display's number and waits until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return 1;
    int number = 100;
    for (; number < 200; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    }
    if (number == 200 || listen(listener, 8) != 0) return 1;
    std::printf("%d\n", number);
    std::fflush(stdout);
    std::vector<int> held;  // kept open, never read from or written to
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0) held.push_back(connection);
    }
}
