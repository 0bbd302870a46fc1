/*
 * Takes over the font file's bytes and fetches from the compiled-in font those a short image
 * lacks.
 */
#include "text/FontImage.h"

#include <cassert>
#include <utility>

#include "text/DefaultFont.h"

namespace dialclock {

FontImage::FontImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes))
{
    assert(bytes_.size() <= fullSize);
}

std::uint8_t FontImage::defaultGlyphByte(std::size_t at) { return defaultFontImage()[at]; }

}  // namespace dialclock
