#pragma once

#include <utility>
#include <vector>

#include "platform/terminal/IndexImage.h"
#include "platform/terminal/PictureWriter.h"
#include "platform/terminal/TerminalCapabilities.h"

namespace dialclock {

// Sixel images: the whole picture, then the bands of cells that changed, each a patch of whole
// cells. Where the terminal keeps the pixels under a sixel image, a patch paints only the pixels
// that differ from the picture sent, whose copy it keeps.
class SixelWriter final : public PictureWriter {
public:
    explicit SixelWriter(const TerminalCapabilities& capabilities) : capabilities_(capabilities) {}

    Rect layOut(const TerminalSize& size, const PixelLayout& pixels) override;
    void wholePicture(std::string& out, PictureFrame& frame) override;
    void changedPicture(std::string& out, PictureFrame& frame) override;

private:
    // The cells' pixels as a sixel image, with the cursor moved to its place; `damagedOnly`: a
    // patch of what changed, whose unchanged pixels stay as the terminal shows them where it
    // keeps them.
    void appendPatch(std::string& out, const PictureFrame& frame, int firstColumn, int firstRow, int endColumn, int endRow,
                     bool damagedOnly = false);
    void copyReduced(const IndexImage& source, int left, int top);
    void copyEnlarged(const PictureFrame& frame, int left, int top);
    void leaveUnchangedPixels(const PictureFrame& frame, int left, int top);
    bool changedReducedPixels(const IndexImage& reduced, int left, int top);
    void noteDamageSent(const PictureFrame& frame);
    void rememberSentScreen(const PictureFrame& frame);

    const TerminalCapabilities& capabilities_;
    IndexImage image_;                // the patch being made; its buffer may run past its pixels
    std::vector<int> columns_;        // the screen column of each of its columns
    std::vector<ColourIndex> band_;   // six rows of a patch made a band at a time
    std::vector<std::pair<int, int>> painted_;  // the columns [first, end) each row of a patch paints
    std::vector<Rect> areas_;         // what changed in this pass
    std::vector<ColourIndex> sent_;   // the screen (or the reduced picture) as the images sent show it; empty when not kept
};

}  // namespace dialclock
