#include "CaptionReader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "screen/Screen.h"
#include "text/FontImage.h"

namespace dialclock::testing {

namespace {

constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

// Blue as a terminal shows the palette's blue: exact from kitty, a step off from sixel's percents.
bool blue(const std::uint8_t* rgb)
{
    const Rgb want = palette[Blue];
    return std::abs(rgb[0] - want.red) <= 8 && std::abs(rgb[1] - want.green) <= 8 && std::abs(rgb[2] - want.blue) <= 8;
}

ColourIndex nearestPaletteColour(const std::uint8_t* rgb)
{
    ColourIndex nearest = 0;
    int smallest = 1 << 30;
    for (ColourIndex index = 0; index < palette.size(); ++index) {
        const Rgb colour = palette[index];
        const int dr = rgb[0] - colour.red, dg = rgb[1] - colour.green, db = rgb[2] - colour.blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < smallest) smallest = distance, nearest = index;
    }
    return nearest;
}

bool glyphPixel(const FontImage& font, char code, int x, int y)
{
    return (font.glyphRow(static_cast<std::uint8_t>(code), y) & (0x80 >> x)) != 0;
}

// The colour a shown pixel has when its block [x0, x1) × [y0, y1), in cell coordinates, holds
// part of glyph `code` drawn in `foreground` on blue. Blue is the picture's background, so the
// foreground shows as soon as one of its pixels lies in the block.
ColourIndex reducedGlyphColour(const FontImage& font, char code, ColourIndex foreground, const ScreenSpan& columns,
                               const ScreenSpan& rows)
{
    for (int y = rows.first; y < rows.end; ++y)
        for (int x = columns.first; x < columns.end; ++x)
            if (glyphPixel(font, code, x, y)) return foreground;
    return Blue;
}

// A shown pixel of the cell: where it is on the shot and which cell pixels it stands for.
struct ShownCellPixel {
    int shotX, shotY;
    ScreenSpan columns, rows;  // in cell coordinates
};

// The shown pixels along one axis whose whole span lies in [first, first + size), with their spans
// counted from `first`.
std::vector<std::pair<int, ScreenSpan>> shownInside(int shown, int length, int first, int size)
{
    std::vector<std::pair<int, ScreenSpan>> inside;
    for (int index = 0; index < shown; ++index) {
        const ScreenSpan span = screenSpan(index, shown, length);
        if (span.first >= first && span.end <= first + size) inside.push_back({index, {span.first - first, span.end - first}});
    }
    return inside;
}

std::vector<ShownCellPixel> shownPixelsInside(const ShownPicture& picture, int cellLeft, int cellTop)
{
    std::vector<ShownCellPixel> inside;
    for (const auto& [y, rows] : shownInside(picture.height, Screen::height, cellTop, cellHeight))
        for (const auto& [x, columns] : shownInside(picture.width, Screen::width, cellLeft, cellWidth))
            inside.push_back({picture.left + x, picture.top + y, columns, rows});
    return inside;
}

CharacterRead readCharacter(const Screenshot& shot, const std::vector<ShownCellPixel>& pixels, const FontImage& font,
                            ColourIndex foreground, std::string_view alphabet)
{
    CharacterRead read;
    read.compared = static_cast<int>(pixels.size());
    read.bestMisses = read.secondMisses = read.compared + 1;
    for (const char code : alphabet) {
        int misses = 0;
        for (const ShownCellPixel& pixel : pixels) {
            const ColourIndex seen = nearestPaletteColour(shot.at(pixel.shotX, pixel.shotY));
            misses += seen != reducedGlyphColour(font, code, foreground, pixel.columns, pixel.rows);
        }
        if (misses < read.bestMisses) {
            read.second = read.best, read.secondMisses = read.bestMisses;
            read.best = code, read.bestMisses = misses;
        } else if (misses < read.secondMisses) {
            read.second = code, read.secondMisses = misses;
        }
    }
    return read;
}

}  // namespace

const FontImage& projectFont()
{
    static const FontImage font = [] {
        std::ifstream in(DIALCLOCK_DATA_DIR "/kamenic.fon", std::ios::binary);
        return FontImage(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }();
    return font;
}

ScreenSpan screenSpan(int index, int shown, int length)
{
    const int first = index * length / shown;
    return {first, std::min(length, std::max(first + 1, (index + 1) * length / shown))};
}

std::optional<ShownPicture> findShownPicture(const Screenshot& shot)
{
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    long blues = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (blue(shot.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++blues;
            }
    if (right < 0) return std::nullopt;
    // The picture's top row is blue from edge to edge; a row of text below it may be blue wider
    // than the picture (a banner on a backing of its own).
    left = shot.width, right = -1;
    for (int x = 0; x < shot.width; ++x)
        if (blue(shot.at(x, top))) left = std::min(left, x), right = std::max(right, x);
    // A row of text below the picture on the terminal's own blue is not the picture: the
    // picture's rows are blue at one edge or the other, where the banner's glyphs leave one, and
    // they end where the picture's shape does.
    // A row that is blue beyond the picture's sides is such a row of text too.
    const auto blueBeyond = [&](int y) {
        return (left > 0 && blue(shot.at(left - 1, y))) || (right + 1 < shot.width && blue(shot.at(right + 1, y)));
    };
    const int tallest = (right - left + 1) * Screen::height / Screen::width + 1;
    int end = top;
    while (end <= bottom && end - top < tallest && (blue(shot.at(left, end)) || blue(shot.at(right, end))) &&
           !blueBeyond(end))
        ++end;
    const ShownPicture picture{left, top, right - left + 1, end - top};
    // A reduced size keeps the shape to within one pixel, rounded down on one side.
    const bool pictureShape = std::abs(picture.width * Screen::height - picture.height * Screen::width) < Screen::width;
    const bool mostlyBlue = 2 * blues > static_cast<long>(picture.width) * picture.height;
    if (!pictureShape || !mostlyBlue) return std::nullopt;
    return picture;
}

CaptionRead readCaption(const Screenshot& shot, const ShownPicture& picture, const FontImage& font, const CaptionCells& cells,
                        std::string_view alphabet)
{
    CaptionRead read;
    for (int k = 0; k < cells.length; ++k) {
        const auto pixels = shownPixelsInside(picture, (cells.column + k) * cellWidth, cells.pixelRow);
        read.characters.push_back(readCharacter(shot, pixels, font, cells.foreground, alphabet));
        read.text += read.characters.back().best;
    }
    return read;
}

int CaptionRead::smallestMargin() const
{
    int smallest = 1 << 30;
    for (const CharacterRead& character : characters) smallest = std::min(smallest, character.margin());
    return smallest;
}

bool CharacterRead::clear() const { return compared > 0 && bestMisses <= mostMisses && margin() >= minimumMargin; }

bool CaptionRead::clear() const
{
    return !characters.empty() &&
           std::all_of(characters.begin(), characters.end(), [](const CharacterRead& character) { return character.clear(); });
}

std::string CaptionRead::describe() const
{
    std::ostringstream text;
    text << '"' << this->text << "\", smallest margin " << smallestMargin() << ':';
    for (const CharacterRead& character : characters)
        text << ' ' << character.best << " (" << character.bestMisses << '/' << character.compared << " off; "
             << character.second << ' ' << character.secondMisses << ')';
    return text.str();
}

}  // namespace dialclock::testing
