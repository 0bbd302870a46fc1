#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/IndexImage.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PictureWriter.h"

namespace dialclock {

class Damage;

// What a terminal with kitty graphics holds of the picture, whichever of the two kitty writers put
// it there: the display turns from one to the other between frames when the terminal's name
// comes after its other answers.
struct KittyImages {
    KittyEncoder encoder;
    int pictureId = 0;  // the image of the picture shown, 0 for none
    int patches = 0;    // images placed over it since it was sent
    std::vector<Rect> patchAreas;  // by cell of the picture: the cells the patches placed there cover
    IndexImage textBacking;  // the image under the characters beside the picture, empty for none
    int textBackingColumn = 0, textBackingRow = 0;
    std::size_t outputRoom = 0;  // for the largest frame made yet
    // Set where the terminal enlarges the picture itself, from its pixels at one a screen pixel.
    std::optional<TerminalEnlargement> enlargement;
    Rect paintedCells;  // the cells a whole picture writes black round it

    void forget()
    {
        pictureId = 0;
        patches = 0;
        textBacking = {};
    }
};

// What the two ways of writing kitty graphics share: the picture as one image under id 1 or 2,
// replaced whole under the other id, and the changed areas of a frame.
class KittyWriter : public PictureWriter {
public:
    explicit KittyWriter(KittyImages& images) : images_(images) {}

    Rect layOut(const TerminalSize& size, const PixelLayout& pixels) override;
    void clearAway(std::string& out) override;
    void forget() override { images_.forget(); }
    bool holdsFirstPicture() const override { return images_.pictureId == 0; }
    std::string_view cutOffEnding() const override;
    std::size_t outputRoom() const override { return images_.outputRoom; }

protected:
    // The kitty picture lies deep below the text, so an error report written later stays readable;
    // each patch lies one above the last. Both stay above the cells' background colours, which kitty
    // draws over images lower than INT32_MIN / 2.
    static constexpr int pictureDepth = -1'000'000;
    // Patches are images of their own, ids from here on; after this many the picture is sent anew,
    // so that the terminal never holds many.
    static constexpr int firstPatchId = 3;
    static constexpr int patchLimit = 120;

    // A new image under the other id, the old one and its patches deleted in the same write: no flicker.
    void replacePicture(std::string& out, PictureFrame& frame);
    // The rectangles that bring the picture up to date with `damage`, in bands of `band` screen
    // rows: in the picture's pixels (the reduced picture's, or the screen's before enlarging).
    std::vector<Rect>& changedAreas(PictureFrame& frame, const Damage& damage, int band);

    KittyImages& images_;

private:
    std::vector<Rect> areas_;  // what changed in this pass
};

}  // namespace dialclock
