#pragma once

#include "platform/terminal/KittyWriter.h"

namespace dialclock {

// kitty graphics for kitty itself, which edits the shown image in place: a frame of changes is
// edits of the one picture. While kitty (0.26) shows an image below the text, it draws every cell
// background of a colour of its own wrongly, on the image and beside it alike: blue (0, 0, 170)
// comes out as (0, 0, 57) on the picture and as (63, 0, 0) beside it. Cells of the default
// background show what lies under them. So there the characters keep the default background, and
// images give them their colour: the picture, blanked under them, and a backing image below it for
// those beside the picture.
class KittyEditWriter final : public KittyWriter {
public:
    using KittyWriter::KittyWriter;

    std::string cleanup() const override;
    void wholePicture(std::string& out, PictureFrame& frame) override;
    void changedPicture(std::string& out, PictureFrame& frame) override;
    bool backsText() const override { return true; }

private:
    // The colours under the characters that stand beside the picture (the banner's row), below it.
    static constexpr int textBackingId = firstPatchId + patchLimit;
    static constexpr int textBackingDepth = pictureDepth - 1;

    // The blanked cells reach beyond what changed on the screen: an image edited in place gets them too.
    void editCharacterCells(std::string& out, const PictureFrame& frame);
    // One image of the cells from the first to the last character that the picture does not
    // cover, each in its character's background, black between them; made again only when the
    // characters moved and sent again only when it changes, or `always`.
    void backText(std::string& out, PictureFrame& frame, bool always);

    IndexImage nextBacking_;  // the backing made for this frame, swapped with the one shown when it differs
};

}  // namespace dialclock
