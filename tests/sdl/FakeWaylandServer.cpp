// A Wayland compositor's socket that never lets a client in. Listens on the Unix socket at PATH,
// prints "ready" once it does and serves until killed or for at most a minute, the way MODE says:
//   close    accepts each connection and closes it at once
//   garbage  reads the client's first requests, then answers them with random bytes
//   silent   accepts the connection and never answers (the default)
//
//   sdl_fake_wayland_server PATH [close|garbage|silent]
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr auto lifetime = std::chrono::seconds(60);
constexpr int maximumConnections = 16;

void answerWithGarbage(int connection, std::mt19937& random)
{
    std::uint8_t request[256];
    if (recv(connection, request, sizeof request, 0) <= 0) return;
    std::vector<std::uint8_t> noise(256);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    [[maybe_unused]] const ssize_t sent = send(connection, noise.data(), noise.size(), MSG_NOSIGNAL);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string path = argv[1];
    const std::string mode = argc > 2 ? argv[2] : "silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener < 0 || path.size() >= sizeof address.sun_path) return 1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    std::mt19937 random(2024);
    std::vector<int> kept;
    const auto end = std::chrono::steady_clock::now() + lifetime;
    while (std::chrono::steady_clock::now() < end && static_cast<int>(kept.size()) < maximumConnections) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 200) <= 0) continue;
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        if (mode == "close") {
            close(connection);
            continue;
        }
        if (mode == "garbage") answerWithGarbage(connection, random);
        // Kept open, unanswered, until the server ends.
        kept.push_back(connection);
    }
    for (const int connection : kept) close(connection);
    unlink(path.c_str());
}
