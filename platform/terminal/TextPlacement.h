#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/Colour.h"

namespace dialclock {

class TextLayer;

// Where the screen's 640 x 480 pixels stand on the terminal, in cells: its top-left cell and how
// many cells it spans across and down (not always whole ones).
struct ScreenArea {
    int column = 0;
    int row = 0;
    double columns = 80;
    double rows = 30;
};

// A character of the screen's text on a terminal cell.
struct PlacedCharacter {
    int column = 0;
    int row = 0;
    std::uint8_t code = 0;  // Kamenický
    ColourIndex foreground = 0;
    ColourIndex background = 0;
    friend bool operator==(const PlacedCharacter&, const PlacedCharacter&) = default;
};

// The screen's text as characters on a terminal of `columns` x `rows` cells. Each run of text (a
// band of neighbouring cells) keeps its length and is centred on the cell nearest its middle,
// moved in where it would stand past an edge and cut to the width; the run along the foot of the
// screen goes to the terminal's bottom row, centred or cut. Other runs stay clear of that row.
// They go into `placed`, which keeps its room, with the text record's cell that each character
// shows in `sources` (row * TextLayer::columns + column).
void placeText(const TextLayer& text, const ScreenArea& area, int columns, int rows, std::vector<PlacedCharacter>& placed,
               std::vector<std::uint16_t>& sources);

// The Unicode character that a Kamenický byte shows, in UTF-8, appended to `out`; a space for the
// blank byte 0.
void appendCharacterOf(std::string& out, std::uint8_t code);

}  // namespace dialclock
