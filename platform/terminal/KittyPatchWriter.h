#pragma once

#include <vector>

#include "platform/terminal/KittyWriter.h"
#include "platform/terminal/TerminalCapabilities.h"

namespace dialclock {

// kitty graphics for the terminals that do not edit a shown image (Konsole among them):
// each changed rectangle of a frame is a small image of its own over the picture, at its cell
// and the pixel offset within it, until so many lie there that the picture is sent anew.
class KittyPatchWriter final : public KittyWriter {
public:
    KittyPatchWriter(KittyImages& images, const TerminalCapabilities& capabilities)
        : KittyWriter(images), capabilities_(capabilities)
    {
    }

    std::string cleanup() const override { return kittyDeleteAll; }
    void wholePicture(std::string& out, PictureFrame& frame) override { replacePicture(out, frame); }
    void changedPicture(std::string& out, PictureFrame& frame) override;

private:
    // `area` (the picture's pixels) as an image over the picture, widened to whole cells.
    void placePatch(std::string& out, PictureFrame& frame, const Rect& area);

    const TerminalCapabilities& capabilities_;  // the terminal's name may come after the first frame
};

}  // namespace dialclock
