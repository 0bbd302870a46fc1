#include "platform/sdl/WaylandProbe.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/ServerConnection.h"

namespace dialclock {

namespace {

// The objects of the exchange: the display always exists, the registry and the sync's callback
// are the client's first two new ids.
constexpr std::uint32_t displayObject = 1;
constexpr std::uint32_t registryObject = 2;
constexpr std::uint32_t callbackObject = 3;

enum DisplayRequest : std::uint16_t { syncRequest = 0, getRegistryRequest = 1 };
enum DisplayEvent : std::uint16_t { errorEvent = 0, deleteIdEvent = 1 };
enum RegistryEvent : std::uint16_t { globalEvent = 0, globalRemoveEvent = 1 };
constexpr std::uint16_t doneEvent = 0;

constexpr std::size_t headerBytes = 8;
// The Wayland client library refuses longer messages.
constexpr std::size_t largestMessage = 4096;

// Wayland's words are in the machine's own byte order.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof word);
    std::memcpy(out.data() + at, &word, sizeof word);
}

std::uint32_t wordAt(const std::uint8_t* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void putRequest(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::uint32_t newId)
{
    putWord(out, displayObject);
    putWord(out, (12u << 16) | opcode);
    putWord(out, newId);
}

// A global: its name, the interface as a string (length with the terminating zero, padded to whole
// words) and its version, filling the message exactly.
bool isWellFormedGlobal(const std::vector<std::uint8_t>& body)
{
    constexpr std::size_t stringAt = 8;
    if (body.size() < stringAt + 4) return false;
    const std::uint32_t length = wordAt(body.data() + 4);
    const std::size_t padded = (static_cast<std::size_t>(length) + 3) / 4 * 4;
    return length >= 1 && stringAt + padded + 4 == body.size() && body[stringAt + length - 1] == 0;
}

// What a window needs of the compositor: surfaces, and a seat for the key that ends the clock.
// SDL 2.26 crashes starting on a compositor that has no seat.
struct NeededGlobals {
    bool compositor = false;
    bool seat = false;

    void note(const std::vector<std::uint8_t>& global)
    {
        const char* interface = reinterpret_cast<const char*>(global.data() + 8);
        compositor = compositor || std::strcmp(interface, "wl_compositor") == 0;
        seat = seat || std::strcmp(interface, "wl_seat") == 0;
    }
};

enum class Step { more, done, wrong };

Step judge(std::uint32_t object, std::uint16_t opcode, const std::vector<std::uint8_t>& body, NeededGlobals& needed)
{
    switch (object) {
    case displayObject:
        // An error is the compositor refusing; a deleted id is only bookkeeping.
        return opcode == deleteIdEvent && body.size() == 4 ? Step::more : Step::wrong;
    case registryObject:
        if (opcode == globalEvent) {
            if (!isWellFormedGlobal(body)) return Step::wrong;
            needed.note(body);
            return Step::more;
        }
        return opcode == globalRemoveEvent && body.size() == 4 ? Step::more : Step::wrong;
    case callbackObject:
        if (opcode != doneEvent || body.size() != 4) return Step::wrong;
        return needed.compositor && needed.seat ? Step::done : Step::wrong;
    default: return Step::wrong;
    }
}

}  // namespace

std::optional<std::string> waylandSocketPath(const char* waylandDisplay, const char* runtimeDirectory)
{
    const std::string name = waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
    if (name.front() == '/') return name;
    if (runtimeDirectory == nullptr || *runtimeDirectory == '\0') return std::nullopt;
    return std::string(runtimeDirectory) + "/" + name;
}

bool waylandServerAnswersOn(int descriptor, std::chrono::milliseconds answerLimit)
{
    const Deadline deadline = std::chrono::steady_clock::now() + answerLimit;
    std::vector<std::uint8_t> requests;
    putRequest(requests, getRegistryRequest, registryObject);
    putRequest(requests, syncRequest, callbackObject);
    if (!sendAll(descriptor, requests, deadline)) return false;
    std::array<std::uint8_t, headerBytes> header{};
    std::vector<std::uint8_t> body;
    NeededGlobals needed;
    for (;;) {
        if (!receiveExactly(descriptor, header, deadline)) return false;
        const std::uint32_t object = wordAt(header.data());
        const std::uint32_t sizeAndOpcode = wordAt(header.data() + 4);
        const std::size_t size = sizeAndOpcode >> 16;
        if (size < headerBytes || size % 4 != 0 || size > largestMessage) return false;
        body.resize(size - headerBytes);
        if (!receiveExactly(descriptor, body, deadline)) return false;
        switch (judge(object, static_cast<std::uint16_t>(sizeAndOpcode & 0xFFFF), body, needed)) {
        case Step::more: break;
        case Step::done: return true;
        case Step::wrong: return false;
        }
    }
}

bool waylandServerAnswers(const std::string& socketPath, std::chrono::milliseconds answerLimit)
{
    const OwnedDescriptor socket =
        connectUnixSocket(socketPath, false, std::chrono::steady_clock::now() + answerLimit);
    return socket.valid() && waylandServerAnswersOn(socket.get(), answerLimit);
}

}  // namespace dialclock
