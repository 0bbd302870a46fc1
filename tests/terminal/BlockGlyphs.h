#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dialclock::testing {

// A block symbol as the sub-pixels it lights: `across` x `down` of them, row by row from bit 0.
struct BlockGlyph {
    int across;
    int down;
    std::uint8_t lit;
    // Whether it lights the sub-pixel (x, y) of a cell split `across` x `down`, by its centre.
    bool lights(int x, int y, int cellAcross, int cellDown) const;
};

// The space, the half blocks, the left and right halves, the full block, the quadrants and the
// sextants; nothing for any other text.
std::optional<BlockGlyph> blockGlyph(std::string_view text);

// The colour each sub-pixel of a cell split `across` x `down` shows, row by row, for a block
// glyph on its colours; nothing for any other text. The opposite symbol on the colours swapped
// shows the same.
std::optional<std::vector<int>> blockSubPixels(std::string_view text, int foreground, int background, int across, int down);

}  // namespace dialclock::testing
