#pragma once

#include "platform/FontFile.h"

namespace dialclock {

// Which refusal an errno from opening (or creating) the font file stands for.
FontFileRefusal refusalForOpenError(int error);

class PosixFontFile final : public FontFile {
public:
    std::variant<std::vector<std::uint8_t>, FontFileRefusal> read(std::string_view name, std::size_t maxBytes) override;
};

}  // namespace dialclock
