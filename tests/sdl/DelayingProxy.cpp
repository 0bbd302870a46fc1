// An X server far away: passes each connection on to a real server's Unix socket, every piece
// either side sends held back by a fixed delay, as on a slow link. Listens on 127.0.0.1 at the
// TCP port of the first free display from 100 to 199, prints that display's number, and serves
// at most 16 connections for at most two minutes.
//
//   sdl_delaying_proxy SERVER_SOCKET ONE_WAY_MILLISECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackXDisplay.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto lifetime = std::chrono::minutes(2);
constexpr int maximumConnections = 16;

struct Piece {
    SteadyClock::time_point due;
    std::vector<std::uint8_t> bytes;
};

bool sendAll(int to, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = send(to, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads from one side and writes to the other once each piece's delay is over; at the end of the
// reading side, what is still held is sent at its time and the writing side is shut.
void relay(int from, int to, std::chrono::milliseconds delay)
{
    std::deque<Piece> held;
    bool open = true;
    while (open || !held.empty()) {
        int wait = -1;
        if (!held.empty())
            wait = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(held.front().due - SteadyClock::now()).count()));
        if (!open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else {
            pollfd reading{from, POLLIN, 0};
            if (poll(&reading, 1, wait) > 0) {
                std::vector<std::uint8_t> bytes(65536);
                const ssize_t received = recv(from, bytes.data(), bytes.size(), 0);
                if (received <= 0) {
                    open = false;
                } else {
                    bytes.resize(static_cast<std::size_t>(received));
                    held.push_back({SteadyClock::now() + delay, std::move(bytes)});
                }
            }
        }
        while (!held.empty() && held.front().due <= SteadyClock::now()) {
            if (!sendAll(to, held.front().bytes)) return;
            held.pop_front();
        }
    }
    shutdown(to, SHUT_WR);
}

int connectToServer(const std::string& path)
{
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (server < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(server);
        return -1;
    }
    return server;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sdl_delaying_proxy SERVER_SOCKET ONE_WAY_MILLISECONDS\n");
        return 2;
    }
    const std::string serverPath = argv[1];
    const std::chrono::milliseconds delay(std::stoi(argv[2]));
    const int listener = dialclock::testing::listenAsLoopbackXDisplay();
    if (listener < 0) return 1;

    const auto end = SteadyClock::now() + lifetime;
    for (int served = 0; served < maximumConnections && SteadyClock::now() < end;) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 200) <= 0) continue;
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        ++served;
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int server = connectToServer(serverPath);
        if (server < 0) {
            close(client);
            continue;
        }
        std::thread(relay, client, server, delay).detach();
        std::thread(relay, server, client, delay).detach();
    }
    // The connections still open end with the process.
    std::this_thread::sleep_until(end);
}
