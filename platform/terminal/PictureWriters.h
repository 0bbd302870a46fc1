#pragma once

#include <array>
#include <string>

#include "platform/terminal/CellWriter.h"
#include "platform/terminal/KittyEditWriter.h"
#include "platform/terminal/KittyPatchWriter.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/SixelWriter.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"

namespace dialclock {

// How the picture is written to the terminal.
enum class PictureMode { none, kitty, sixel, cells };

// The picture's mode and place on a terminal of `size`: the best the terminal has that fits.
struct PictureChoice {
    PictureMode mode = PictureMode::cells;
    PixelLayout pixels;  // none for cells
};
PictureChoice choosePicture(const TerminalSize& size, const TerminalCapabilities& capabilities);

// One writer for each way of writing the picture, each remembering what it has sent, and the
// table that chooses among them.
class PictureWriters {
public:
    PictureWriters(const TerminalEnvironment& environment, const TerminalCharacterSet& characterSet,
                   const TerminalCapabilities& capabilities);

    // The writer of `mode` (not none) for this terminal.
    PictureWriter& writerFor(PictureMode mode);
    // Lets every writer but `current` take away what it left on the terminal.
    void clearAwayAllBut(const PictureWriter& current, std::string& out);
    // Every writer forgets what it has sent.
    void forget();

private:
    std::array<PictureWriter*, 4> all() { return {&kittyEdits_, &kittyPatches_, &sixel_, &cells_}; }

    const TerminalCapabilities& capabilities_;
    KittyEditWriter kittyEdits_;
    KittyPatchWriter kittyPatches_;
    SixelWriter sixel_;
    CellWriter cells_;
};

}  // namespace dialclock
