#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/ReducedPicture.h"
#include "platform/terminal/TerminalCharacterSet.h"
#include "platform/terminal/TextPlacement.h"
#include "screen/Rect.h"
#include "screen/TextLayer.h"

namespace dialclock {

class Damage;
class Screen;

// A pixel picture made smaller than the screen, and the screen's text written over it as
// characters: in each block of a reduced picture the glyph's pixels win over their background, so
// the glyphs thicken and '0' comes within a pixel of '8' (or is the same) even a little below
// full size. Under each character the picture shows the character's background.
class TextOverPicture {
public:
    explicit TextOverPicture(const TerminalCharacterSet& characterSet) : characterSet_(characterSet) {}

    // For a picture laid out anew at `pixels` on a terminal of `size`; reduced when the layout is.
    void layOut(const PixelLayout& pixels, const TerminalSize& size);
    // The reduced picture; null when the picture is not reduced.
    const ReducedPicture* reduced() const { return reduced_ ? &*reduced_ : nullptr; }

    // For a whole picture: the screen reduced anew, its text placed, the pixels under it blanked.
    void rebuild(const Screen& screen);
    // For a frame of changes: the text placed again where it changed (`changes`, since the frame
    // before), and the pixels under characters that moved blanked.
    void placeChanged(const Screen& screen, TextLayer::Changes changes);
    // Reduces again the pixels that `area` (screen pixels) can have changed, where `damage`
    // holds them, blanked where they lie under the text; returns them, in pixels of the reduced
    // picture.
    Rect reduceAgain(const Screen& screen, const Damage& damage, const Rect& area);

    const std::vector<PlacedCharacter>& characters() const { return characters_; }
    // Whether the characters' cells or backgrounds changed since the last frame.
    bool moved() const { return moved_; }

    // A frame starts: no images placed over cells yet.
    void startFrame() { imagedCells_.clear(); }
    // An image was placed over these terminal cells in this frame, which may have hidden characters.
    void noteImaged(const Rect& cells) { imagedCells_.push_back(cells); }
    // The characters over the picture: every one after a whole picture (`everything`), else
    // those that differ from the ones last written in their place and those on cells an image was
    // placed over in this frame. `backedByImages`: written on the terminal's default background.
    void appendCharacters(std::string& out, bool everything, CellColours colours, bool backedByImages);
    // The frame is written: what moved is now where it is shown.
    void settle() { moved_ = false; }

private:
    // Placed anew when `anew` (a whole picture, or the text's cover changed); else text that
    // stands where it stood keeps its places.
    void place(const Screen& screen, bool anew);
    // Over the reduced pixels `within`, the pixels under the texts in the texts' background.
    void blankUnder(const Screen& screen, const Rect& within);

    const TerminalCharacterSet& characterSet_;  // of the locale
    PixelLayout pixels_;
    TerminalSize size_;
    std::optional<ReducedPicture> reduced_;
    std::vector<PlacedCharacter> characters_;  // the text over a reduced picture, as characters
    std::vector<PlacedCharacter> charactersBefore_;  // those of the frame before, kept for their room
    std::vector<PlacedCharacter> charactersWritten_;  // as the terminal was last given them
    std::vector<std::uint16_t> characterSources_;
    std::vector<Rect> imagedCells_;  // the terminal cells images were placed over in this frame
    bool moved_ = false;
};

}  // namespace dialclock
