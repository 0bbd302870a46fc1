#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/PictureWriter.h"

namespace dialclock {

class Damage;

// What the two ways of writing kitty graphics share: the picture as one image under id 1 or 2,
// replaced whole under the other id, and the changed areas of a frame.
class KittyWriter : public PictureWriter {
public:
    Rect layOut(const TerminalSize& size, const PixelLayout& pixels) override;
    void clearAway(std::string& out) override;
    void forget() override { imageId_ = 0; }
    bool holdsFirstPicture() const override { return imageId_ == 0; }
    std::string_view cutOffEnding() const override;
    std::size_t outputRoom() const override { return outputRoom_; }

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
    // Deletes the images placed over the picture since it was sent; there are none here.
    virtual void dropPatches(std::string&, const PictureFrame&) {}
    // The rectangles that bring the picture up to date with `damage`, in bands of `band` screen
    // rows: in the picture's pixels (the reduced picture's, or the screen's before enlarging).
    std::vector<Rect>& changedAreas(PictureFrame& frame, const Damage& damage, int band);

    KittyEncoder kitty_;
    int imageId_ = 0;  // the image shown, 0 for none
    // Set where the terminal enlarges the picture itself, from its pixels at one a screen pixel.
    std::optional<TerminalEnlargement> enlargement_;

private:
    Rect paintedCells_;  // the cells a whole picture writes black round it
    std::vector<Rect> areas_;  // what changed in this pass
    std::size_t outputRoom_ = 0;
};

}  // namespace dialclock
