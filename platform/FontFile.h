#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace dialclock {

// Why the font file could not be opened.
enum class FontFileRefusal {
    permissionDenied,  // another program holds the file
    accessError,       // refused for any other reason, or a missing file could not be created
    pathNotFound,      // the directory it is looked up in does not exist
};

class FontFile {
public:
    virtual ~FontFile() = default;

    // Opens `name` in the current directory for reading raw bytes, creating it empty when it does
    // not exist, reads up to `maxBytes` from its start and closes it.
    virtual std::variant<std::vector<std::uint8_t>, FontFileRefusal> read(std::string_view name,
                                                                           std::size_t maxBytes) = 0;
};

}  // namespace dialclock
