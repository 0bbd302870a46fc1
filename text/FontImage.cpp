#include "text/FontImage.h"

#include <cassert>
#include <utility>

#include "text/DefaultFont.h"

namespace dialclock {

FontImage::FontImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes))
{
    assert(bytes_.size() <= fullSize);
}

std::uint8_t FontImage::glyphRow(std::uint8_t code, int row) const
{
    assert(row >= 0 && row < glyphHeight);
    const std::size_t at = std::size_t{code} * glyphHeight + static_cast<std::size_t>(row);
    return at < bytes_.size() ? bytes_[at] : defaultFontImage()[at];
}

}  // namespace dialclock
