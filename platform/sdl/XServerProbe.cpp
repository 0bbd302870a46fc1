/*
 * Finds out whether an X server really answers by speaking the first steps of the X protocol by
 * hand over a socket. The display name is taken apart, a socket connected, the credential looked
 * up for the peer at its other end, and then the set-up exchange judged, followed by one round
 * trip if the server lets the client in. Each step needs the one before it, and the set-up reply
 * must be read to its last byte because the next reply follows on the same stream. Connecting,
 * set-up and round trip each get a fresh limit, so a whole call may take several times
 * `answerLimit`. Nothing is kept between calls.
 */
#include "platform/sdl/XServerProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef DIALCLOCK_HAVE_XAU
#include <X11/X.h>
#include <X11/Xauth.h>
#endif

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl/ServerConnection.h"

namespace dialclock {

namespace {

// Display n listens on this port plus n: display 1 on 6001.
constexpr int firstTcpPort = 6000;
constexpr std::uint16_t protocolVersion = 11;
constexpr std::uint8_t getInputFocusOpcode = 43;
enum SetUpStatus : std::uint8_t { setUpFailed = 0, setUpSuccess = 1, setUpAuthenticate = 2 };
// Status, length of the reason, major and minor version (two bytes each), then the length of the
// additional data in 4-byte units.
constexpr std::size_t setUpHeaderBytes = 8;
// In a successful set-up's additional data: the fixed part, and where the vendor's length and the
// numbers of screens and pixmap formats sit in it.
constexpr std::size_t setUpFixedBytes = 32;
constexpr std::size_t vendorLengthAt = 16;
constexpr std::size_t screenCountAt = 20;
constexpr std::size_t formatCountAt = 21;
constexpr std::size_t formatBytes = 8;
constexpr std::size_t replyBytes = 32;

// Rounds up to the protocol's 4-byte units: 18 gives 21 / 4 * 4 = 20, while 16 and 0 stay as they
// are.
std::size_t padded(std::size_t length) { return (length + 3) / 4 * 4; }

// The probe asks for little-endian answers, so every number in them is little-endian.
void putShort(std::vector<std::uint8_t>& out, std::size_t value)
{
    // Only the low 16 bits are written, so a length must be below 65536.
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::uint16_t shortAt(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::uint32_t wordAt(const std::uint8_t* bytes)
{
    // Widened to unsigned before the shift: a high half of 0x8000 or more would not fit a signed
    // int.
    return static_cast<std::uint32_t>(shortAt(bytes)) | static_cast<std::uint32_t>(shortAt(bytes + 2)) << 16;
}

void putPadded(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    // Adds the padding alone: two zeros after 18 bytes. The length fields sent earlier count the
    // text without it.
    out.resize(out.size() + padded(text.size()) - text.size(), 0);
}

std::vector<std::uint8_t> setUpRequest(const XAuthorization& authorization)
{
    // 'l' asks for the least significant byte first, which the reading helpers rely on. With an
    // 18-byte name and 16 bytes of data the request is 12 + 20 + 16 = 48 bytes; without
    // credentials it is the 12 alone.
    std::vector<std::uint8_t> request{'l', 0};
    putShort(request, protocolVersion);
    putShort(request, 0);
    putShort(request, authorization.name.size());
    putShort(request, authorization.data.size());
    putShort(request, 0);
    putPadded(request, authorization.name);
    putPadded(request, authorization.data);
    return request;
}

bool isWellFormedSuccess(const std::vector<std::uint8_t>& data)
{
    // Must come first, as the counts below are read from the fixed part.
    if (data.size() < setUpFixedBytes) return false;
    const std::size_t vendor = shortAt(data.data() + vendorLengthAt);
    const std::size_t formats = data[formatCountAt];
    // The vendor's text and the formats must fit in what was announced: 20 bytes of vendor and 7
    // formats need 32 + 20 + 56 = 108. The screens' own data is not measured, only that there is
    // one.
    return data[screenCountAt] >= 1 && setUpFixedBytes + padded(vendor) + formats * formatBytes <= data.size();
}

// A refusal is still an answer; `wrong` also stands for a timeout or a reply cut short.
enum class SetUp { refused, accepted, wrong };

SetUp readSetUpReply(int descriptor, Deadline deadline)
{
    std::array<std::uint8_t, setUpHeaderBytes> header{};
    if (!receiveExactly(descriptor, header, deadline)) return SetUp::wrong;
    const std::uint8_t status = header[0];
    if (status > setUpAuthenticate) return SetUp::wrong;
    // An authenticate reply carries no version in these bytes, so it is exempt.
    if (status != setUpAuthenticate && shortAt(header.data() + 2) != protocolVersion) return SetUp::wrong;
    // The 16-bit length bounds the allocation at 65535 * 4 = 262140 bytes, whatever the server
    // announces.
    std::vector<std::uint8_t> data(std::size_t{shortAt(header.data() + 6)} * 4);
    if (!receiveExactly(descriptor, data, deadline)) return SetUp::wrong;
    switch (status) {
    case setUpSuccess: return isWellFormedSuccess(data) ? SetUp::accepted : SetUp::wrong;
    // The second byte is the length of the reason, which must lie within the data received.
    case setUpFailed: return header[1] <= data.size() ? SetUp::refused : SetUp::wrong;
    default: return SetUp::refused;
    }
}

// GetInputFocus, the cheapest request with a reply: the first request, so its sequence number is 1.
bool roundTrip(int descriptor, std::chrono::milliseconds answerLimit)
{
    const Deadline deadline = std::chrono::steady_clock::now() + answerLimit;
    // The third and fourth bytes give the request's length, one 4-byte unit.
    const std::array<std::uint8_t, 4> request{getInputFocusOpcode, 0, 1, 0};
    std::array<std::uint8_t, replyBytes> reply{};
    if (!sendAll(descriptor, request, deadline) || !receiveExactly(descriptor, reply, deadline)) return false;
    // A first byte of 1 marks a reply, where 0 would be an error. This reply has nothing beyond
    // its 32 bytes, so its extra length must be 0.
    return reply[0] == 1 && shortAt(reply.data() + 2) == 1 && wordAt(reply.data() + 4) == 0;
}

// A local display (":0", "unix:0") is the server's socket in the abstract namespace, else its file;
// a plain ":0" falls back to TCP on this machine, as the X library does.
OwnedDescriptor connectToServer(const XDisplayAddress& address, Deadline deadline)
{
    const bool unixSocket =
        address.protocol == "unix" || (address.protocol.empty() && (address.host.empty() || address.host == "unix"));
    if (unixSocket) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(address.number);
        if (OwnedDescriptor socket = connectUnixSocket(path, true, deadline); socket.valid()) return socket;
        if (OwnedDescriptor socket = connectUnixSocket(path, false, deadline); socket.valid()) return socket;
        // An explicit "unix" asks for the local socket only, so TCP is not tried.
        if (!address.protocol.empty() || !address.host.empty()) return {};
    }
    return connectTcp(address.host.empty() ? "localhost" : address.host, firstTcpPort + address.number, deadline);
}

#ifdef DIALCLOCK_HAVE_XAU
// The address the authority file files the server's entry under, as the X library works it out:
// this machine's name for a local socket or a loopback address, else the peer's address.
std::pair<unsigned short, std::string> authorityAddress(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // Zero-filled and offered one byte short, so the name stays terminated even if it is cut.
    std::array<char, 256> hostName{};
    ::gethostname(hostName.data(), hostName.size() - 1);
    const std::pair<unsigned short, std::string> local{FamilyLocal, hostName.data()};
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return local;
    if (peer.ss_family == AF_INET) {
        const auto& inet = reinterpret_cast<const sockaddr_in&>(peer);
        // The whole 127.x.x.x range is loopback, not just 127.0.0.1.
        if ((ntohl(inet.sin_addr.s_addr) >> 24) == 127) return local;
        return {FamilyInternet, std::string(reinterpret_cast<const char*>(&inet.sin_addr), 4)};
    }
    if (peer.ss_family == AF_INET6) {
        const auto& inet6 = reinterpret_cast<const sockaddr_in6&>(peer);
        if (IN6_IS_ADDR_LOOPBACK(&inet6.sin6_addr)) return local;
        const auto* bytes = reinterpret_cast<const char*>(&inet6.sin6_addr);
        // An IPv4 peer seen through an IPv6 socket has its address in the last four bytes, and is
        // looked up as IPv4.
        if (IN6_IS_ADDR_V4MAPPED(&inet6.sin6_addr)) {
            if (static_cast<unsigned char>(bytes[12]) == 127) return local;
            return {FamilyInternet, std::string(bytes + 12, 4)};
        }
        return {FamilyInternet6, std::string(bytes, 16)};
    }
    return local;
}

XAuthorization authorizationFor(int descriptor, int number)
{
    const auto [family, address] = authorityAddress(descriptor);
    const std::string display = std::to_string(number);
    char cookie[] = "MIT-MAGIC-COOKIE-1";
    char* types[] = {cookie};
    const int typeLengths[] = {static_cast<int>(sizeof cookie - 1)};
    const std::unique_ptr<Xauth, decltype(&XauDisposeAuth)> entry(
        XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                             static_cast<unsigned short>(display.size()), display.data(), 1, types, typeLengths),
        XauDisposeAuth);
    // No entry is not a failure: the set-up goes out without credentials, and even a refusal
    // proves that the server answers.
    if (!entry) return {};
    // Lengths are passed because the data is binary and may contain zero bytes.
    return {std::string(entry->name, entry->name_length), std::string(entry->data, entry->data_length)};
}
#else
XAuthorization authorizationFor(int, int) { return {}; }
#endif

bool parseNumber(std::string_view digits, int& number)
{
    if (digits.empty()) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text must be digits: "12a" stops early and fails, though `number` then already
    // holds 12. The sign is tested because from_chars accepts a minus.
    return error == std::errc{} && end == digits.data() + digits.size() && number >= 0 && number < 60000;
}

}  // namespace

std::optional<XDisplayAddress> parseXDisplayName(std::string_view name)
{
    XDisplayAddress address;
    // The last colon, since an IPv6 host has its own: "[::1]:0" splits into "[::1]" and "0".
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos || name.empty() || name.front() == '/') return std::nullopt;
    std::string_view host = name.substr(0, colon);
    std::string_view display = name.substr(colon + 1);
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) {
        address.protocol = std::string(host.substr(0, slash));
        host.remove_prefix(slash + 1);
    }
    // A DECnet name ("host::0") is not served over the sockets the X library opens here.
    if (!host.empty() && host.back() == ':' && !(host.front() == '[')) return std::nullopt;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    address.host = std::string(host);
    // The screen is checked but not kept: ":0.1" gives display 0, while ":0." is rejected.
    if (const std::size_t dot = display.find('.'); dot != std::string_view::npos) {
        int screen = 0;
        if (!parseNumber(display.substr(dot + 1), screen)) return std::nullopt;
        display = display.substr(0, dot);
    }
    if (!parseNumber(display, address.number)) return std::nullopt;
    return address;
}

bool xServerAnswersOn(int descriptor, const XAuthorization& authorization, std::chrono::milliseconds answerLimit)
{
    const Deadline deadline = std::chrono::steady_clock::now() + answerLimit;
    if (!sendAll(descriptor, setUpRequest(authorization), deadline)) return false;
    switch (readSetUpReply(descriptor, deadline)) {
    case SetUp::refused: return true;
    case SetUp::accepted: return roundTrip(descriptor, answerLimit);
    case SetUp::wrong: return false;
    }
    return false;
}

bool xServerAnswers(std::string_view displayName, std::chrono::milliseconds answerLimit)
{
    const std::optional<XDisplayAddress> address = parseXDisplayName(displayName);
    if (!address) return false;
    // One deadline covers every connection attempt, local and TCP together.
    const OwnedDescriptor socket = connectToServer(*address, std::chrono::steady_clock::now() + answerLimit);
    if (!socket.valid()) return false;
    return xServerAnswersOn(socket.get(), authorizationFor(socket.get(), address->number), answerLimit);
}

}  // namespace dialclock
