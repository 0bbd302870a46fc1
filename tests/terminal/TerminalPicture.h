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
// clock sends and nothing more; sixel images are decoded by libsixel, kitty's PNG images by
// decodePalettePng (palette PNGs only) and its RGB ones by zlib.
//
// kitty commands are held to the protocol and to what kitty 0.26.5 does: a chunk carries at most
// 4096 base64 bytes, a multiple of 4 but in the last; every chunk asks for no reply (q=2), or the
// reply would arrive as keys; a frame edit whose later chunks do not name a=f, r= and i= again is
// dropped, as kitty drops it. What is dropped is said in problems().
class TerminalPicture {
public:
    TerminalPicture(int columns, int rows, int cellWidth, int cellHeight);

    // kitty 0.26.5 edits shown images in place (a=f) and stacks any number of images; Konsole
    // 22.12 has no frame editing, and an image placed at a cell takes the place of the one placed
    // there before (measured: twenty 20 x 20 images at one cell, each a pixel further right,
    // left the last alone on the screen). It is taken here to drop too every older image whose
    // cells lie within the new one's: patches with offsets into their cells left pieces of older
    // ones on Konsole's screen after a minute, patches of whole cells did not.
    void playKonsole()
    {
        kittyFrameEditing_ = false;
        oneImageACell_ = true;
    }

    // xterm's sixteen colours are its own (blue 0, 0, 238, light cyan 0, 255, 255): of the
    // palette's, only black and white.
    void playXterm() { xtermColours_ = true; }

    // A terminal outside UTF-8, as xterm +u8 in the C locale: every byte from 0xA0 is a glyph of
    // its own (kept as that byte), and 0x80 to 0x9F are C1 controls, which it obeys: 0x88 sets a
    // tab stop, 0x9B opens a control sequence, 0x90, 0x9D, 0x9E and 0x9F a string up to 0x9C,
    // 0x84, 0x85 and 0x8D move the cursor. Each is counted in c1Controls().
    void playNotUtf8() { utf8_ = false; }

    void feed(std::string_view bytes);

    struct Cell {
        std::string glyph = " ";
        int foreground = -1;  // a palette index, -1 for the default, -2 for none of the palette
        int background = -1;
        int blocksWritten = 0;  // block symbols written here, whatever came after
    };
    struct KittyImage {
        int width = 0;
        int height = 0;
        int column = 0;  // the cell of its top left corner
        int row = 0;
        int offsetX = 0;  // pixels into that cell
        int offsetY = 0;
        int z = 0;
        int order = 0;  // of placement: the later of two at one depth lies above
        std::vector<std::uint8_t> rgb;
        // The pixels it covers: its own, or the cells it was placed over (c=, r=), which kitty
        // fills with each pixel enlarged, nearest neighbour.
        int shownWidth = 0;
        int shownHeight = 0;
    };

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& cell(int column, int row) const { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
    int sixelPixel(int x, int y) const { return canvas_[static_cast<std::size_t>(y) * canvasWidth_ + x]; }
    const std::map<int, KittyImage>& kittyImages() const { return images_; }
    // What the kitty images show at pixel (x, y) of the window, the top one winning; nullptr
    // where there is none.
    const std::uint8_t* kittyPixel(int x, int y) const;
    // The colour a cell's background shows, a palette index (-1: the terminal's default, -2: no
    // colour of the palette). A cell of the default background shows the kitty images under it,
    // where they cover it whole in one colour. While an image lies below the text, kitty 0.26.5
    // draws a cell background of a colour of its own wrongly, beside the images too (measured:
    // blue as (0, 0, 57) on an image, (63, 0, 0) beside it; Konsole draws it right).
    int shownBackground(int column, int row) const;
    int sixelImages() const { return sixelImages_; }
    // Pixels within the sixel images' heights that they left unset, keeping what was there.
    long sixelPixelsLeft() const { return sixelPixelsLeft_; }
    // Pixels the sixel images set, on the canvas.
    long sixelPixelsSet() const { return sixelPixelsSet_; }
    // C1 controls met outside UTF-8.
    int c1Controls() const { return c1Controls_; }
    // The columns with a tab stop: every eighth from column 8 until one is set or cleared.
    std::vector<int> tabStops() const;
    // Anything the decoder could not follow.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void controlSequence(std::string_view parameters, char final);
    void selectGraphicRendition(std::string_view parameters);
    int ansiColour(int number) const;
    void kittyCommand(std::string_view body);
    bool acceptsKittyChunk(const std::map<std::string, std::string>& keys, std::string_view payload, bool more, bool continuation);
    void finishKittyCommand();
    struct CellSpan {
        int left, top, right, bottom;  // cells, the right and bottom ones not included
    };
    CellSpan cellSpan(int column, int row, int offsetX, int offsetY, int width, int height) const;
    void sixel(std::string_view whole);
    void glyph(std::string_view text);
    // A C1 control at bytes[i]; the index after what it takes.
    std::size_t c1Control(std::string_view bytes, std::size_t i);

    int columns_, rows_, cellWidth_, cellHeight_, canvasWidth_;
    std::vector<Cell> cells_;
    std::vector<int> canvas_;
    std::map<int, KittyImage> images_;
    int column_ = 0, row_ = 0;
    int foreground_ = -1, background_ = -1;
    bool kittyFrameEditing_ = true;
    bool oneImageACell_ = false;
    bool xtermColours_ = false;
    bool utf8_ = true;
    int c1Controls_ = 0;
    std::vector<bool> tabStops_;  // by column
    std::map<std::string, std::string> kittyKeys_;  // of the command whose chunks are arriving
    std::string kittyPayload_;
    bool kittyDropped_ = false;  // the command arriving is dropped
    int kittyPlacements_ = 0;
    int sixelImages_ = 0;
    long sixelPixelsLeft_ = 0;
    long sixelPixelsSet_ = 0;
    std::vector<std::string> problems_;
};

// The palette index of an RGB colour, -1 when it is none of them.
int paletteIndexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace dialclock::testing
