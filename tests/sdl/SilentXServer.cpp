// An X server that never lets a client in. Listens on 127.0.0.1 at the TCP port of the first free
// display from 100 to 199, prints that display's number and serves until killed, the way its
// argument says:
//   silent   accepts the connection, reads what it is sent and never answers (the default)
//   garbage  answers the set-up as a real server would, then every request with random bytes
//   huge     announces a set-up reply of 256 KiB and never sends it
//   trickle  sends one byte every 200 ms, for ever
// Prints "closed" each time a client closes its connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackXDisplay.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A minimal, well-formed little-endian set-up reply: one 1024 x 768 screen of depth 24 with one
// TrueColor visual, as in the X protocol's connection set-up.
Bytes setUpReply()
{
    Bytes body;
    const std::string vendor = "fake";
    for (const std::uint32_t value : {1u, 0x200000u, 0x1fffffu, 0u}) put(body, value, 4);
    put(body, static_cast<std::uint32_t>(vendor.size()), 2);
    put(body, 65535, 2);                                         // maximum request length
    for (const std::uint32_t value : {1u, 1u, 0u, 0u, 32u, 32u, 8u, 255u}) put(body, value, 1);
    put(body, 0, 4);
    body.insert(body.end(), vendor.begin(), vendor.end());      // 4 bytes, no padding needed
    for (const std::uint32_t value : {24u, 32u, 32u}) put(body, value, 1);  // the one pixmap format
    put(body, 0, 5);
    for (const std::uint32_t value : {0x100u, 0x20u, 0xffffffu, 0u, 0u}) put(body, value, 4);  // the screen
    for (const std::uint32_t value : {1024u, 768u, 270u, 203u, 1u, 1u}) put(body, value, 2);
    put(body, 0x21, 4);                                          // root visual
    for (const std::uint32_t value : {0u, 0u, 24u, 1u}) put(body, value, 1);
    put(body, 24, 1), put(body, 0, 1), put(body, 1, 2), put(body, 0, 4);  // the depth, one visual
    put(body, 0x21, 4), put(body, 4, 1), put(body, 8, 1), put(body, 256, 2);
    for (const std::uint32_t mask : {0xff0000u, 0xff00u, 0xffu, 0u}) put(body, mask, 4);
    Bytes reply;
    put(reply, 1, 1), put(reply, 0, 1), put(reply, 11, 2), put(reply, 0, 2);
    put(reply, static_cast<std::uint32_t>(body.size() / 4), 2);
    reply.insert(reply.end(), body.begin(), body.end());
    return reply;
}

void sendAll(int connection, const Bytes& bytes) { [[maybe_unused]] const ssize_t sent = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

bool clientClosed(int connection)
{
    std::uint8_t buffer[4096];
    return recv(connection, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
}

void reportClosed()
{
    const char line[] = "closed\n";
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
}

void readUntilClosed(int connection)
{
    std::uint8_t buffer[4096];
    while (recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    reportClosed();
}

void serve(int connection, std::string mode)
{
    std::uint8_t buffer[4096];
    if (mode == "silent") return readUntilClosed(connection);
    if (recv(connection, buffer, sizeof buffer, 0) <= 0) return reportClosed();
    if (mode == "huge") {
        sendAll(connection, {1, 0, 11, 0, 0, 0, 0xff, 0xff});
    } else if (mode == "trickle") {
        while (!clientClosed(connection)) {
            sendAll(connection, {1});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } else if (mode == "garbage") {
        sendAll(connection, setUpReply());
        std::mt19937 random(12345);
        while (recv(connection, buffer, sizeof buffer, 0) > 0) {
            Bytes noise(32);
            for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
            sendAll(connection, noise);
        }
        return reportClosed();
    }
    readUntilClosed(connection);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "silent";
    const int listener = dialclock::testing::listenAsLoopbackXDisplay();
    if (listener < 0) return 1;
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        // Kept open until the server is killed.
        if (connection >= 0) std::thread(serve, connection, mode).detach();
    }
}
