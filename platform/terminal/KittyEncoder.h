#pragma once

#include <string>

#include "platform/terminal/SixelEncoder.h"
#include "screen/Damage.h"

namespace dialclock {

class Screen;

// kitty's graphics protocol: RGB pixels, zlib-compressed, base64 in chunks. Every command asks
// for no reply (q=2) and leaves the cursor where it is (C=1).

// The whole screen enlarged `scale` times as image `imageId`, shown at the cursor. z=-1 keeps
// text written later (an error report) readable over it.
std::string kittyTransmit(const Screen& screen, int scale, int imageId);

// Replaces the pixels of `area` (screen pixels) in the shown image `imageId`.
std::string kittyEdit(const Screen& screen, const Rect& area, int scale, int imageId);

// The same for a picture of its own size (a reduced screen), its pixels as they are.
std::string kittyTransmitImage(const IndexImage& image, int imageId);
std::string kittyEditImage(const IndexImage& image, const Rect& area, int imageId);

std::string kittyDelete(int imageId);

}  // namespace dialclock
