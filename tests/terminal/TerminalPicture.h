#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "screen/Colour.h"

namespace dialclock::testing {

// What a terminal would show after the bytes it was sent: a grid of cells with their glyphs and
// colours, a canvas of sixel pixels (colour indices), and kitty images. Understands what the
// clock sends and nothing more; sixel images are decoded by libsixel.
class TerminalPicture {
public:
    TerminalPicture(int columns, int rows, int cellWidth, int cellHeight);

    void feed(std::string_view bytes);

    struct Cell {
        std::string glyph = " ";
        int foreground = -1;  // a palette index, -1 for the default
        int background = -1;
        int blocksWritten = 0;  // half or full blocks written here, whatever came after
    };
    struct KittyImage {
        int width = 0;
        int height = 0;
        int column = 0;
        int row = 0;
        std::vector<std::uint8_t> rgb;
    };

    const Cell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
    int sixelPixel(int x, int y) const { return canvas_[static_cast<std::size_t>(y) * canvasWidth_ + x]; }
    const std::map<int, KittyImage>& kittyImages() const { return images_; }
    int sixelImages() const { return sixelImages_; }
    // Anything the decoder could not follow.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void controlSequence(std::string_view parameters, char final);
    void selectGraphicRendition(std::string_view parameters);
    void kittyCommand(std::string_view body);
    void finishKittyCommand();
    void sixel(std::string_view whole);
    void glyph(std::string_view text);

    int columns_, rows_, cellWidth_, cellHeight_, canvasWidth_;
    std::vector<Cell> cells_;
    std::vector<int> canvas_;
    std::map<int, KittyImage> images_;
    int column_ = 0, row_ = 0;
    int foreground_ = -1, background_ = -1;
    std::map<std::string, std::string> kittyKeys_;
    std::string kittyPayload_;
    int sixelImages_ = 0;
    std::vector<std::string> problems_;
};

// The palette index of an RGB colour, -1 when it is none of them.
int paletteIndexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace dialclock::testing
