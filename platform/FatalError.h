#pragma once

#include <cstdint>
#include <string>

namespace dialclock {

// Where in the program a fatal error arose, shown in the report as four hexadecimal digits, a
// colon and four more.
struct CodeAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(CodeAddress, CodeAddress) = default;
};

// Where the program's fatal errors arise.
inline constexpr CodeAddress graphicsModeAddress{0x1000, 0x0019};  // entering the 640 x 480 mode
inline constexpr CodeAddress fontFileAddress{0x1000, 0x00A7};      // opening the font file

// An error the program cannot get past. It travels to the program's entry, which reports it.
struct FatalError {
    std::string message;
    CodeAddress address;
};

}  // namespace dialclock
