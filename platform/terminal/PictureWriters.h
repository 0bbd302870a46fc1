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

    // The writer of `mode` (not none) for this terminal as it is known now.
    PictureWriter& writerFor(PictureMode mode);
    // Lets the writers of every other mode take away what they left on the terminal.
    void clearAwayOtherThan(PictureMode mode, std::string& out);
    // Every writer forgets what it has sent.
    void forget();

private:
    struct ModeWriter {
        PictureMode mode;
        PictureWriter* writer;
    };
    std::array<ModeWriter, 4> all()
    {
        return {{{PictureMode::kitty, &kittyEdits_}, {PictureMode::kitty, &kittyPatches_}, {PictureMode::sixel, &sixel_},
                 {PictureMode::cells, &cells_}}};
    }

    const TerminalCapabilities& capabilities_;
    KittyImages kittyImages_;  // shared by the two kitty writers
    KittyEditWriter kittyEdits_;
    KittyPatchWriter kittyPatches_;
    SixelWriter sixel_;
    CellWriter cells_;
};

}  // namespace dialclock
