#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Desktop.h"
#include "screen/Colour.h"

namespace dialclock {
class FontImage;
}

namespace dialclock::testing {

// The glyphs of the project's data/kamenic.fon, read once.
const FontImage& projectFont();

// Where the 640 × 480 picture stands on a screenshot, at any size: enlarged by a whole number,
// as it is, or made smaller.
struct ShownPicture {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The box round the picture's blue, when it has the picture's shape (4 : 3, within the rounding
// of a reduced size) and is mostly blue.
std::optional<ShownPicture> findShownPicture(const Screenshot& shot);

// The screen pixels [first, end) along one axis that shown pixel `index` of `shown` stands for,
// on an axis of `length` screen pixels: a block of one or more when the picture is smaller, a
// single pixel when it is as large or larger.
struct ScreenSpan {
    int first;
    int end;
};
ScreenSpan screenSpan(int index, int shown, int length);

// A caption's cells on the screen: `length` characters of 8 × 16 pixels from character column
// `column` at pixel row `pixelRow`, in `foreground` on blue.
struct CaptionCells {
    int pixelRow;
    int column;
    int length;
    ColourIndex foreground;
};

inline constexpr CaptionCells timeCaptionCells{160, 36, 8, Yellow};
inline constexpr CaptionCells dateCaptionCells{232, 50, 10, LightCyan};

// The characters a caption is made of.
inline constexpr std::string_view captionAlphabet = "0123456789:.";

// One character cell as read: the glyph that matches the shot best and the runner-up, each with
// the shown pixels it gets wrong out of those compared.
struct CharacterRead {
    // A clear read gets at most `mostMisses` shown pixels wrong and `minimumMargin` fewer than the
    // runner-up.
    static constexpr int mostMisses = 2;
    static constexpr int minimumMargin = 3;

    char best = '?';
    char second = '?';
    int bestMisses = 0;
    int secondMisses = 0;
    int compared = 0;
    int margin() const { return secondMisses - bestMisses; }
    // Nearly exact, and ahead of the runner-up by a margin.
    bool clear() const;
};

struct CaptionRead {
    std::string text;
    std::vector<CharacterRead> characters;
    int smallestMargin() const;
    // Every character clear.
    bool clear() const;
    std::string describe() const;
};

// Reads the caption in `cells` from the shot: each cell's glyph is matched against the candidates
// in `alphabet`, each reduced to the shown size by the block rule a reduced picture follows (in a
// block, the non-background colour that covers the fewest pixels shows; here, the foreground if
// any of the glyph's pixels falls in it). Only shown pixels whose whole block lies inside the cell
// are compared, since the neighbouring cells are not known.
CaptionRead readCaption(const Screenshot& shot, const ShownPicture& picture, const FontImage& font, const CaptionCells& cells,
                        std::string_view alphabet = captionAlphabet);

}  // namespace dialclock::testing
