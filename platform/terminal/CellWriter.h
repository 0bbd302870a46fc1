#pragma once

#include <optional>

#include "platform/terminal/CellRenderer.h"
#include "platform/terminal/PictureWriter.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"

namespace dialclock {

// The picture as block cells, for a terminal without pixels, or whose pixels are unknown.
class CellWriter final : public PictureWriter {
public:
    CellWriter(const TerminalEnvironment& environment, const TerminalCharacterSet& characterSet,
               const TerminalCapabilities& capabilities)
        : environment_(environment), characterSet_(characterSet), capabilities_(capabilities)
    {
    }

    // A terminal larger than the largest picture gives the cells only the part round it.
    Rect layOut(const TerminalSize& size, const PixelLayout& pixels) override;
    void wholePicture(std::string& out, PictureFrame& frame) override;
    void changedPicture(std::string& out, PictureFrame& frame) override;
    std::optional<CellSymbols> cellSymbols() const override;

private:
    // The finest symbols the terminal draws, where its character set has them at all.
    CellSymbols symbolsToDraw() const;

    const TerminalEnvironment& environment_;
    const TerminalCharacterSet& characterSet_;  // of the locale: the text's characters, and whether blocks can be written
    const TerminalCapabilities& capabilities_;
    std::optional<CellRenderer> cells_;
};

}  // namespace dialclock
