#include "BlockGlyphs.h"

#include <array>
#include <utility>

namespace dialclock::testing {

namespace {

// The sub-pixels lit, by the numbers in each character's Unicode name ("BLOCK SEXTANT-1" to
// "BLOCK SEXTANT-23456"): the cells are numbered 1 2 / 3 4 / 5 6. Taken from Python's
// unicodedata names, not from the renderer.
constexpr std::array<std::pair<const char*, const char*>, 60> sextants = {{
    {"\U0001FB00", "1"},
    {"\U0001FB01", "2"},
    {"\U0001FB02", "12"},
    {"\U0001FB03", "3"},
    {"\U0001FB04", "13"},
    {"\U0001FB05", "23"},
    {"\U0001FB06", "123"},
    {"\U0001FB07", "4"},
    {"\U0001FB08", "14"},
    {"\U0001FB09", "24"},
    {"\U0001FB0A", "124"},
    {"\U0001FB0B", "34"},
    {"\U0001FB0C", "134"},
    {"\U0001FB0D", "234"},
    {"\U0001FB0E", "1234"},
    {"\U0001FB0F", "5"},
    {"\U0001FB10", "15"},
    {"\U0001FB11", "25"},
    {"\U0001FB12", "125"},
    {"\U0001FB13", "35"},
    {"\U0001FB14", "235"},
    {"\U0001FB15", "1235"},
    {"\U0001FB16", "45"},
    {"\U0001FB17", "145"},
    {"\U0001FB18", "245"},
    {"\U0001FB19", "1245"},
    {"\U0001FB1A", "345"},
    {"\U0001FB1B", "1345"},
    {"\U0001FB1C", "2345"},
    {"\U0001FB1D", "12345"},
    {"\U0001FB1E", "6"},
    {"\U0001FB1F", "16"},
    {"\U0001FB20", "26"},
    {"\U0001FB21", "126"},
    {"\U0001FB22", "36"},
    {"\U0001FB23", "136"},
    {"\U0001FB24", "236"},
    {"\U0001FB25", "1236"},
    {"\U0001FB26", "46"},
    {"\U0001FB27", "146"},
    {"\U0001FB28", "1246"},
    {"\U0001FB29", "346"},
    {"\U0001FB2A", "1346"},
    {"\U0001FB2B", "2346"},
    {"\U0001FB2C", "12346"},
    {"\U0001FB2D", "56"},
    {"\U0001FB2E", "156"},
    {"\U0001FB2F", "256"},
    {"\U0001FB30", "1256"},
    {"\U0001FB31", "356"},
    {"\U0001FB32", "1356"},
    {"\U0001FB33", "2356"},
    {"\U0001FB34", "12356"},
    {"\U0001FB35", "456"},
    {"\U0001FB36", "1456"},
    {"\U0001FB37", "2456"},
    {"\U0001FB38", "12456"},
    {"\U0001FB39", "3456"},
    {"\U0001FB3A", "13456"},
    {"\U0001FB3B", "23456"},
}};

// "QUADRANT UPPER LEFT AND LOWER RIGHT" and the like, as 1 2 / 3 4.
constexpr std::array<std::pair<const char*, const char*>, 10> quadrants = {{
    {"\u2596", "3"},  // quadrant lower left
    {"\u2597", "4"},  // quadrant lower right
    {"\u2598", "1"},  // quadrant upper left
    {"\u2599", "134"},  // quadrant upper left and lower left and lower right
    {"\u259A", "14"},  // quadrant upper left and lower right
    {"\u259B", "123"},  // quadrant upper left and upper right and lower left
    {"\u259C", "124"},  // quadrant upper left and upper right and lower right
    {"\u259D", "2"},  // quadrant upper right
    {"\u259E", "23"},  // quadrant upper right and lower left
    {"\u259F", "234"},  // quadrant upper right and lower left and lower right
}};

std::uint8_t litOf(const char* digits)
{
    std::uint8_t lit = 0;
    for (const char* digit = digits; *digit; ++digit) lit = static_cast<std::uint8_t>(lit | 1u << (*digit - '1'));
    return lit;
}

}  // namespace

bool BlockGlyph::lights(int x, int y, int cellAcross, int cellDown) const
{
    // The centre of the sub-pixel, in units of 1 / (2 * cellAcross) of the cell.
    const int ownX = (2 * x + 1) * across / (2 * cellAcross);
    const int ownY = (2 * y + 1) * down / (2 * cellDown);
    return (lit >> (ownY * across + ownX)) & 1;
}

std::optional<BlockGlyph> blockGlyph(std::string_view text)
{
    if (text == " ") return BlockGlyph{1, 1, 0};
    if (text == "\u2588") return BlockGlyph{1, 1, 1};
    if (text == "\u2580") return BlockGlyph{1, 2, 0b01};
    if (text == "\u2584") return BlockGlyph{1, 2, 0b10};
    if (text == "\u258C") return BlockGlyph{2, 1, 0b01};
    if (text == "\u2590") return BlockGlyph{2, 1, 0b10};
    for (const auto& [glyph, digits] : quadrants)
        if (text == glyph) return BlockGlyph{2, 2, litOf(digits)};
    for (const auto& [glyph, digits] : sextants)
        if (text == glyph) return BlockGlyph{2, 3, litOf(digits)};
    return std::nullopt;
}

std::optional<std::vector<int>> blockSubPixels(std::string_view text, int foreground, int background, int across, int down)
{
    const std::optional<BlockGlyph> glyph = blockGlyph(text);
    if (!glyph) return std::nullopt;
    std::vector<int> colours;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x) colours.push_back(glyph->lights(x, y, across, down) ? foreground : background);
    return colours;
}

}  // namespace dialclock::testing
