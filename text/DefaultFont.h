#pragma once

#include <cstdint>
#include <span>

namespace dialclock {

// The program's own copy of the 4096 bytes of "kamenic.fon", compiled in. It supplies the glyph
// bytes that a short or empty font file lacks, so captions stay readable.
std::span<const std::uint8_t, 4096> defaultFontImage();

}  // namespace dialclock
