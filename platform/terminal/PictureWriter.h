#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/CellSymbols.h"
#include "platform/terminal/PictureLayout.h"
#include "screen/Rect.h"
#include "screen/TextLayer.h"

namespace dialclock {

class Damage;
class Screen;
class TextOverPicture;

// What a frame is made from: the screen, what of it may differ from what the terminal shows,
// where its picture stands, and the reduced picture and the characters over it.
struct PictureFrame {
    const Screen& screen;
    // The screen's damage and its text's changes, with those of the frames that waited for the
    // terminal: what the screen itself says changed covers only the last pass.
    const Damage& damage;
    TextLayer::Changes textChanges;
    const PixelLayout& pixels;
    const TerminalSize& size;
    TextOverPicture& text;
};

// Writes the screen's picture to the terminal in one protocol, and remembers what it has sent
// there, so that a frame of changes sends only what differs.
class PictureWriter {
public:
    virtual ~PictureWriter() = default;

    // For a picture laid out anew at `pixels` on a terminal of `size`: the cells a whole picture
    // paints black round it.
    virtual Rect layOut(const TerminalSize& size, const PixelLayout& pixels)
    {
        return pictureSurroundings(size, pixels.columns, pixels.rows + 1);
    }
    // What a fatal end writes before the leave sequence to take the pictures away; empty when
    // nothing stays that the leave sequence does not take.
    virtual std::string cleanup() const { return {}; }

    // The whole picture, over cells the display has cleared.
    virtual void wholePicture(std::string& out, PictureFrame& frame) = 0;
    // What changed on the screen since the last frame.
    virtual void changedPicture(std::string& out, PictureFrame& frame) = 0;

    // Takes away what it left on the terminal, once another writer's whole picture replaces its own.
    virtual void clearAway(std::string&) {}
    // Forgets what it has sent, when the terminal is left.
    virtual void forget() {}
    // While true, the first picture waits for the next present or the program's first wait or
    // read: it is the bare fill, drawn before the font is read, which the dial follows at once.
    virtual bool holdsFirstPicture() const { return false; }
    // Whether images under the characters over the picture give them their background colour,
    // so that they are written in the terminal's default one.
    virtual bool backsText() const { return false; }
    // What ends a frame cut off in the middle, after CAN.
    virtual std::string_view cutOffEnding() const { return {}; }
    // The room the output wants for the largest frame this writer has made.
    virtual std::size_t outputRoom() const { return 0; }
    // The block symbols of the picture, when it is cells.
    virtual std::optional<CellSymbols> cellSymbols() const { return std::nullopt; }
};

}  // namespace dialclock
