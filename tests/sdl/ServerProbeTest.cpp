// The desktop servers' probes against scripted servers on a socket pair: the answers are built
// by hand from the X11 protocol's connection set-up and GetInputFocus reply, and from the Wayland
// wire format (header: object id, then size << 16 | opcode; strings with their length and zero,
// padded to whole words).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/OwnedDescriptor.h"
#include "platform/sdl/WaylandProbe.h"
#include "platform/sdl/XServerProbe.h"

using namespace dialclock;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Short enough for a silent server to cost the suite little; a server answering at once is done
// in microseconds.
constexpr auto limit = 300ms;

// The left side is taken by value, so a chain of + keeps extending a copy and leaves the named
// scripts unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A server on one end of a socket pair: it sends its script, either at once or in pieces with
// pauses between, and keeps its end open (silent afterwards) until the test is done with it.
class ScriptedServer {
public:
    ScriptedServer()
    {
        // Failure has to be thrown here, because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw std::runtime_error("socketpair");
        client_.reset(ends[0]);
        server_.reset(ends[1]);
    }
    ~ScriptedServer()
    {
        // The flag comes before the join, so a long script stops after about one more piece
        // instead of running to its end. Without the join, destroying a running std::thread would
        // end the whole process.
        stopping_ = true;
        if (writer_.joinable()) writer_.join();
    }

    // The descriptor is only lent; this object goes on owning it.
    int client() const { return client_.get(); }
    // The bytes wait in the socket's buffer until the client reads, which is why a script can be
    // sent before the probe starts on the same thread. A script too big for the buffer would block
    // here for good, as nobody is reading yet.
    void sendNow(const Bytes& bytes) const { ASSERT_EQ(write(server_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void sendInPieces(Bytes bytes, std::size_t piece, std::chrono::milliseconds pause)
    {
        // The thread owns its copy of the script. Call this at most once for each server, since
        // assigning to a thread that is still joinable ends the process, and with a piece above 0,
        // or the loop never advances. The pause comes before the first piece too.
        writer_ = std::thread([this, bytes = std::move(bytes), piece, pause] {
            for (std::size_t at = 0; at < bytes.size() && !stopping_; at += piece) {
                std::this_thread::sleep_for(pause);
                const std::size_t size = std::min(piece, bytes.size() - at);
                // If the client's end is gone, MSG_NOSIGNAL turns the signal into an error and the
                // thread simply stops.
                if (send(server_.get(), bytes.data() + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return;
            }
        });
    }
    // The client can still read what was queued before, and then meets the end of the stream. No
    // writer thread may be running, as it uses the same descriptor.
    void close() { server_.reset(); }
    // What the client sent, as far as it has arrived.
    Bytes received() const
    {
        // MSG_DONTWAIT makes this return empty rather than hang when nothing was sent. Call it
        // after the probe has returned, when its requests are already queued; one call takes at
        // most 4096 bytes.
        Bytes bytes(4096);
        const ssize_t got = recv(server_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

private:
    OwnedDescriptor client_;
    OwnedDescriptor server_;
    // Set by the test's thread and read by the writer's, hence atomic.
    std::atomic<bool> stopping_ = false;
    std::thread writer_;
};

// ---- X11, little-endian as the probe asks for it.

void putLittle(Bytes& out, std::uint32_t value, int size)
{
    // The lowest byte goes first: 11 in two bytes is 0b 00. Bytes above size are dropped, and size
    // may be at most 4, the width of value.
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The data after a successful set-up's 8-byte header: the 32-byte fixed part, the vendor string
// padded, the pixmap formats of 8 bytes each and one screen's bytes.
Bytes successData(std::uint16_t vendorLength = 4, std::uint8_t screens = 1, std::uint8_t formats = 1)
{
    // vendorLength and screens change only the numbers announced, not the bytes that follow, which
    // lets a test make them disagree; formats changes both. With the defaults the data has 32 + 4
    // + 8 + 40 = 84 bytes.
    Bytes data;
    for (const std::uint32_t word : {11'000'000u, 0x200000u, 0x1fffffu, 256u}) putLittle(data, word, 4);
    putLittle(data, vendorLength, 2);
    putLittle(data, 65535, 2);
    for (const std::uint32_t byte : {std::uint32_t{screens}, std::uint32_t{formats}, 0u, 0u, 32u, 32u, 8u, 255u})
        putLittle(data, byte, 1);
    putLittle(data, 0, 4);
    data.resize(data.size() + 4, 'x');             // the vendor, "xxxx"
    // In wire order this is 18 20 20 00: depth 24, 32 bits a pixel, rows padded to 32 bits.
    for (int i = 0; i < formats; ++i) putLittle(data, 0x00202018, 4), putLittle(data, 0, 4);
    data.resize(data.size() + 40, 0);              // a screen, whose contents the probe leaves alone
    return data;
}

Bytes setUpReply(std::uint8_t status, std::uint16_t major, const Bytes& data, std::uint8_t reasonLength = 0)
{
    // The header gives the length of the data in 4-byte words, so data must be a multiple of 4
    // long: 84 bytes are announced as 21. Braces make these two bytes the contents, whereas
    // Bytes(8, 1) elsewhere means eight ones.
    Bytes reply{status, reasonLength};
    putLittle(reply, major, 2);
    putLittle(reply, 0, 2);
    putLittle(reply, static_cast<std::uint32_t>(data.size() / 4), 2);
    return reply + data;
}

Bytes success() { return setUpReply(1, 11, successData()); }

// count must not exceed the size of bytes.
Bytes first(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)); }

Bytes focusReply(std::uint16_t sequence = 1, std::uint32_t length = 0, std::uint8_t type = 1)
{
    // A reply is 32 bytes, and length counts further words after them. The sequence is 1 because
    // GetInputFocus is the first request after the set-up; type 0 would make it an error.
    Bytes reply{type, 1};
    putLittle(reply, sequence, 2);
    putLittle(reply, length, 4);
    putLittle(reply, 0x200005, 4);  // the focus window
    reply.resize(32, 0);
    return reply;
}

struct XCase {
    const char* name;
    Bytes answer;
    bool answers;
};

TEST(XServerProbe, JudgesTheSetUpAndTheRoundTrip)
{
    // The reason is 10 bytes long and padded to 12, so that the data comes to whole words.
    const Bytes refusal = setUpReply(0, 11, Bytes(12, 'r'), 10);
    // A refusal or a call for more authentication counts as an answer, because it shows a server
    // at work. Once let in, only a fitting reply to the round trip will do. In the cut-off case
    // the header announces 84 bytes and 52 arrive.
    const std::vector<XCase> cases = {
        {"let in, round trip answered", success() + focusReply(), true},
        {"refused with a reason", refusal, true},
        {"asked to authenticate further", setUpReply(2, 0, Bytes(8, 'a')), true},
        {"round trip unanswered", success(), false},
        {"round trip answered with another sequence number", success() + focusReply(2), false},
        {"round trip answered with a reply that claims more", success() + focusReply(1, 5), false},
        {"round trip answered with an error", success() + focusReply(1, 0, 0), false},
        {"no such status", setUpReply(3, 11, successData()) + focusReply(), false},
        {"another protocol version", setUpReply(1, 257, successData()) + focusReply(), false},
        {"announces more than it sends", first(success(), 60), false},
        {"a vendor longer than the data", setUpReply(1, 11, successData(200)) + focusReply(), false},
        {"no screen", setUpReply(1, 11, successData(4, 0)) + focusReply(), false},
        {"a reason longer than the data", setUpReply(0, 11, Bytes(4, 'r'), 9), false},
        {"only a header's worth of ones", Bytes(8, 1), false},
        {"nothing", {}, false},
    };
    for (const XCase& each : cases) {
        // A fresh pair for each case keeps leftover bytes out of the next one. The server's end
        // stays open, so a script that stops short looks like silence and not like a closed
        // connection.
        ScriptedServer server;
        server.sendNow(each.answer);
        EXPECT_EQ(xServerAnswersOn(server.client(), {}, limit), each.answers) << each.name;
    }
}

TEST(XServerProbe, GivesUpOnAServerThatClosesOrTricklesButWaitsForASlowOne)
{
    {
        ScriptedServer server;
        server.close();
        EXPECT_FALSE(xServerAnswersOn(server.client(), {}, limit)) << "closed";
    }
    {
        ScriptedServer server;
        // The limit has to cover the whole exchange. A probe that started its clock afresh with
        // each read would get a byte every 20 ms, never run out of time and accept this server in
        // the end.
        server.sendInPieces(success() + focusReply(), 1, 20ms);  // some 4 s in all
        EXPECT_FALSE(xServerAnswersOn(server.client(), {}, limit)) << "trickling";
    }
    {
        ScriptedServer server;
        // The 124 bytes come in four pieces, and the third holds the last 12 bytes of the set-up
        // and the first 28 of the reply, so the probe cannot count on reads ending where messages
        // do.
        server.sendInPieces(success() + focusReply(), 40, 20ms);  // under 0.2 s in all
        EXPECT_TRUE(xServerAnswersOn(server.client(), {}, 3s)) << "slow";
    }
}

TEST(XServerProbe, SendsTheSetUpWithItsCredentialsAndThenGetInputFocus)
{
    ScriptedServer server;
    server.sendNow(success() + focusReply());
    const std::string cookie(16, '\x5a');
    ASSERT_TRUE(xServerAnswersOn(server.client(), {"MIT-MAGIC-COOKIE-1", cookie}, limit));
    // Byte order 'l', protocol 11.0, then the lengths of the name, 18, and of the data, 16. The
    // name is padded with two zeros to 20 bytes, while the data already fills whole words. The
    // last four bytes are request 43, GetInputFocus, one word long.
    Bytes expected{'l', 0, 11, 0, 0, 0, 18, 0, 16, 0, 0, 0};
    for (const char c : std::string("MIT-MAGIC-COOKIE-1")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0), expected.push_back(0);
    expected.insert(expected.end(), 16, 0x5a);
    expected.insert(expected.end(), {43, 0, 1, 0});
    EXPECT_EQ(server.received(), expected);
}

TEST(XDisplayName, IsReadAsTheXLibraryReadsIt)
{
    struct Case {
        const char* name;
        std::optional<XDisplayAddress> address;
    };
    // A screen number after the dot is checked and then dropped, so ":1.0" is display 1. Brackets
    // around a host are taken off, and what stands before a slash is the protocol: "unix:2" names
    // a host, "unix/:5" a protocol with no host.
    const std::vector<Case> cases = {
        {":0", XDisplayAddress{"", "", 0}},
        {":1.0", XDisplayAddress{"", "", 1}},
        {"unix:2", XDisplayAddress{"", "unix", 2}},
        {"localhost:10.0", XDisplayAddress{"", "localhost", 10}},
        {"127.0.0.1:100", XDisplayAddress{"", "127.0.0.1", 100}},
        {"[::1]:3", XDisplayAddress{"", "::1", 3}},
        {"tcp/example.org:4", XDisplayAddress{"tcp", "example.org", 4}},
        {"unix/:5", XDisplayAddress{"unix", "", 5}},
        {"", std::nullopt},
        {"localhost", std::nullopt},
        {":", std::nullopt},
        {":x", std::nullopt},
        {":0.", std::nullopt},
        {":0.x", std::nullopt},
        {":-1", std::nullopt},
        {"host::0", std::nullopt},
        {"/tmp/launch-abc/org.xquartz:0", std::nullopt},
    };
    for (const Case& each : cases) {
        const std::optional<XDisplayAddress> address = parseXDisplayName(each.name);
        // This has to be an ASSERT: the lines below read both addresses, which is valid only when
        // both are there.
        ASSERT_EQ(address.has_value(), each.address.has_value()) << each.name;
        if (!address) continue;
        EXPECT_EQ(address->protocol, each.address->protocol) << each.name;
        EXPECT_EQ(address->host, each.address->host) << each.name;
        EXPECT_EQ(address->number, each.address->number) << each.name;
    }
}

// ---- Wayland, in the machine's own byte order.

void putWord(Bytes& out, std::uint32_t word)
{
    // Wayland words travel in the machine's own byte order, so the word is copied as it lies in
    // memory, unlike in putLittle.
    const std::size_t at = out.size();
    out.resize(at + sizeof word);
    std::memcpy(out.data() + at, &word, sizeof word);
}

Bytes message(std::uint32_t object, std::uint16_t opcode, const Bytes& body, std::optional<std::uint32_t> size = {})
{
    Bytes out;
    putWord(out, object);
    // The size counts the 8-byte header, so a body of one word gives 12 << 16 | opcode. A size
    // passed in replaces only the number and leaves the body alone, which makes a header that
    // lies.
    putWord(out, (size.value_or(static_cast<std::uint32_t>(8 + body.size())) << 16) | opcode);
    return out + body;
}

Bytes word(std::uint32_t value)
{
    Bytes out;
    putWord(out, value);
    return out;
}

// wl_registry.global: name, interface, version. The interface's length counts its zero byte.
Bytes global(std::uint32_t name, const std::string& interface, std::optional<std::uint32_t> length = {})
{
    // For "wl_shm" the announced length is 7; name, length, text and zero make 15 bytes, padded to
    // 16, and the version follows. As the first two words are whole, rounding up the body pads the
    // string correctly. A length passed in changes the number and not the text.
    Bytes body = word(name) + word(length.value_or(static_cast<std::uint32_t>(interface.size() + 1)));
    body.insert(body.end(), interface.begin(), interface.end());
    body.push_back(0);
    body.resize((body.size() + 3) / 4 * 4, 0);
    return message(2, 0, body + word(4));
}

// Object 3 is the callback that the probe's sync request creates; the 77 is an arbitrary serial.
Bytes done() { return message(3, 0, word(77)); }

TEST(WaylandProbe, JudgesEveryMessageOfTheAnswer)
{
    const Bytes globals = global(1, "wl_compositor") + global(2, "wl_shm") + global(3, "xdg_wm_base") + global(4, "wl_seat");
    struct Case {
        const char* name;
        Bytes answer;
        bool answers;
    };
    // Both wl_compositor and wl_seat must have been announced by the time the callback is done.
    // Objects 1, 2 and 3 are the display, the registry and the callback, so an event from object 4
    // is refused. In the interface without its zero, the length of 3 ends at the 'c', before the
    // zero byte.
    const std::vector<Case> cases = {
        {"globals, then the sync done", globals + done(), true},
        {"a global removed, an id deleted", globals + message(2, 1, word(2)) + done() + message(1, 1, word(3)), true},
        {"no globals at all", done(), false},
        {"no seat", global(1, "wl_compositor") + global(2, "wl_shm") + done(), false},
        {"no compositor", global(1, "wl_seat") + done(), false},
        {"the seat's name only in part", global(1, "wl_compositor") + global(2, "wl_sea") + done(), false},
        {"never done", globals, false},
        {"an error on the display", globals + message(1, 0, word(1) + word(0) + word(1) + word(0)), false},
        {"an object it never made", message(4, 0, word(0)) + done(), false},
        {"an event the callback does not have", globals + message(3, 1, word(0)), false},
        {"done with no serial", message(3, 0, {}), false},
        {"a size under the header's", message(3, 0, word(0), 4) + done(), false},
        {"a size not of whole words", message(3, 0, word(0), 13) + done(), false},
        {"a size over the largest message", message(2, 0, Bytes(4096, 0)) + done(), false},
        {"an interface longer than its message", global(1, "wl_shm", 40) + done(), false},
        {"an interface without its zero", global(1, "abc", 3) + done(), false},
        {"nothing", {}, false},
    };
    for (const Case& each : cases) {
        ScriptedServer server;
        server.sendNow(each.answer);
        EXPECT_EQ(waylandServerAnswersOn(server.client(), limit), each.answers) << each.name;
    }
}

TEST(WaylandProbe, GivesUpOnACompositorThatClosesOrNeverFinishes)
{
    {
        ScriptedServer server;
        server.sendNow(global(1, "wl_compositor"));
        // The global already sent can still be read, so the probe fails on the end of the stream
        // and not for want of data.
        server.close();
        EXPECT_FALSE(waylandServerAnswersOn(server.client(), limit)) << "closed before done";
    }
    {
        Bytes endless;
        // Each global takes 32 bytes, so the script has 6400 bytes in 160 pieces, about 1.6 s.
        // Every message is valid and none is the callback's, which leaves the time limit as the
        // only reason to stop.
        for (std::uint32_t name = 1; name <= 200; ++name) endless = endless + global(name, "wl_output");
        ScriptedServer server;
        server.sendInPieces(endless, 40, 10ms);
        EXPECT_FALSE(waylandServerAnswersOn(server.client(), limit)) << "globals for longer than the limit";
    }
    {
        ScriptedServer server;
        // Pieces of 3 bytes cut through words and headers alike. The 76 bytes need 26 pieces and
        // about 260 ms, too near the usual limit, hence the 3 s.
        server.sendInPieces(global(1, "wl_compositor") + global(2, "wl_seat") + done(), 3, 10ms);
        EXPECT_TRUE(waylandServerAnswersOn(server.client(), 3s)) << "slow, in pieces";
    }
}

TEST(WaylandProbe, AsksForTheRegistryAndASync)
{
    ScriptedServer server;
    // The seat comes before the compositor here, and nothing else is announced: neither the order
    // nor other globals matter.
    server.sendNow(global(1, "wl_seat") + global(2, "wl_compositor") + done());
    ASSERT_TRUE(waylandServerAnswersOn(server.client(), limit));
    // The registry is asked for as object 2 and the sync as object 3, the numbers the scripts
    // above rely on. In this order the globals reach the client before the callback's event.
    EXPECT_EQ(server.received(), message(1, 1, word(2)) + message(1, 0, word(3)));
}

TEST(WaylandSocketPath, FollowsTheClientLibrary)
{
    // A missing name and an empty one both mean wayland-0. An absolute path needs no directory,
    // but any other name without one, missing or empty, gives no path at all.
    EXPECT_EQ(waylandSocketPath(nullptr, "/run/user/1000"), "/run/user/1000/wayland-0");
    EXPECT_EQ(waylandSocketPath("", "/run/user/1000"), "/run/user/1000/wayland-0");
    EXPECT_EQ(waylandSocketPath("wayland-1", "/run/user/1000"), "/run/user/1000/wayland-1");
    EXPECT_EQ(waylandSocketPath("/tmp/compositor", nullptr), "/tmp/compositor");
    EXPECT_EQ(waylandSocketPath("wayland-1", nullptr), std::nullopt);
    EXPECT_EQ(waylandSocketPath("wayland-1", ""), std::nullopt);
}

}  // namespace
