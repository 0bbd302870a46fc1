#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dialclock {

// Where an X display name ([protocol/][host]:number[.screen]) says the server listens.
struct XDisplayAddress {
    std::string protocol;  // "unix", "tcp", "inet", "inet6" or empty
    std::string host;      // empty for this machine's local socket
    int number = 0;
};

std::optional<XDisplayAddress> parseXDisplayName(std::string_view name);

// The credentials the connection set-up carries; empty where the server asks for none.
struct XAuthorization {
    std::string name;
    std::string data;
};

// Whether the X server on `descriptor` answers the connection set-up with a well-formed reply and,
// once it lets the client in, a round trip with the reply it owes. A server that refuses the
// client answers too: the X library then fails at once. Each answer must come in full within
// `answerLimit` of its request, so a silent server, one that trickles, or one that announces more
// than it sends is given up after that long, however far away a working one is.
bool xServerAnswersOn(int descriptor, const XAuthorization& authorization, std::chrono::milliseconds answerLimit);

// The same for the server the display name names, reached the way the X library reaches it, with
// the user's authorization for it.
bool xServerAnswers(std::string_view displayName, std::chrono::milliseconds answerLimit);

}  // namespace dialclock
