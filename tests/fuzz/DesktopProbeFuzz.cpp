// The desktop servers' probes fed any answer. The first byte picks the server (even: X, odd:
// Wayland); the rest is what it sends before it shuts its sending side, so the probe never waits. Neither
// probe may read past what it was sent or loop; the sanitizers and libFuzzer's own limits judge.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/posix/OwnedDescriptor.h"
#include "platform/sdl/WaylandProbe.h"
#include "platform/sdl/XServerProbe.h"

using namespace dialclock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A socket pair's buffer holds some 200 KB; an answer beyond it would block the writer.
    if (size == 0 || size > 65536) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    const OwnedDescriptor client(ends[0]);
    // Left open for reading, so that the probe's requests are taken in.
    const OwnedDescriptor server(ends[1]);
    if (write(server.get(), data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
    shutdown(server.get(), SHUT_WR);
    constexpr auto limit = std::chrono::seconds(1);
    if (data[0] % 2 == 0)
        static_cast<void>(xServerAnswersOn(client.get(), {"MIT-MAGIC-COOKIE-1", std::string(16, 'c')}, limit));
    else
        static_cast<void>(waylandServerAnswersOn(client.get(), limit));
    return 0;
}
