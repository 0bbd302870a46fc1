#include "platform/terminal/KittyWriter.h"

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/TextOverPicture.h"

namespace dialclock {

namespace {

// What one more kitty command costs, in pixels of the picture: its keys and its PNG's chunks come
// to about 165 bytes, as much as some 15,000 unchanged pixels compress to, and its encoding takes
// as long as about 850 pixels do. Half this would cover a quarter fewer pixels for a ninth more
// bytes; this covers a few per cent fewer than greedily merged bands did, for no more bytes.
constexpr int kittyCommandCost = 4096;
// The same over a reduced picture, in screen pixels: there fewer pixels stand for each one, and
// the pass is cheap, so bytes decide. Four times the cost sends 15-20 % fewer bytes at 80 x 24
// (kitty and Konsole); eight and sixteen times send no fewer.
constexpr int reducedCommandCost = 4 * kittyCommandCost;

}  // namespace

Rect KittyWriter::layOut(const TerminalSize& size, const PixelLayout& pixels)
{
    // kitty and Konsole enlarge an image placed over more cells than its pixels fill exactly, each
    // pixel a block of the same colour (measured on kitty 0.26.5 and Konsole 22.12): an enlarged
    // picture goes at one pixel a screen pixel, and costs what the picture does at 1 x.
    images_.enlargement = terminalEnlargement(pixels, size);
    images_.paintedCells = PictureWriter::layOut(size, pixels);
    return images_.paintedCells;
}

// A resize took the pixels away, to a picture of another protocol.
void KittyWriter::clearAway(std::string& out)
{
    if (images_.pictureId == 0) return;
    out += kittyDeleteAll;
    images_.forget();
}

// A kitty image sent in chunks waits for its last one.
std::string_view KittyWriter::cutOffEnding() const { return "\x1b_Gm=0,q=2;\x1b\\"; }

void KittyWriter::replacePicture(std::string& out, PictureFrame& frame)
{
    const PixelLayout& pixels = frame.pixels;
    const int previous = images_.pictureId;
    const int id = previous == 1 ? 2 : 1;
    images_.pictureId = id;
    appendCursorMove(out, pixels.column, pixels.row);
    const std::optional<TerminalEnlargement>& enlarged = images_.enlargement;
    const int columns = enlarged ? enlarged->columns : pixels.columns, rows = enlarged ? enlarged->rows : pixels.rows;
    frame.text.noteImaged({pixels.column, pixels.row, columns, rows});
    if (const ReducedPicture* reduced = frame.text.reduced())
        images_.encoder.transmitImage(out, reduced->image(), id, pictureDepth);
    else if (enlarged)
        images_.encoder.placeToFill(out, frame.screen, {0, 0, enlarged->width, enlarged->height}, columns, rows, id, pictureDepth);
    else
        images_.encoder.transmit(out, frame.screen, pixels.scale, id, pictureDepth);
    if (previous != 0) appendKittyDelete(out, previous);
    for (int patch = 0; patch < images_.patches; ++patch) appendKittyDelete(out, firstPatchId + patch);
    images_.patches = 0;
    images_.patchAreas.assign(static_cast<std::size_t>(pixels.columns) * pixels.rows, Rect{});
    // Room for the next time, when the deletes of a full set of patches come with the picture,
    // or the black screen before it (a space a cell, a cursor move a row), and for a picture a
    // little larger.
    const std::size_t blackScreen = static_cast<std::size_t>(images_.paintedCells.width + 16) * static_cast<std::size_t>(images_.paintedCells.height);
    const std::size_t room = out.size() + patchLimit * 32 + blackScreen;
    if (out.capacity() < room) out.reserve(room + room / 2);
    images_.outputRoom = room;
}

std::vector<Rect>& KittyWriter::changedAreas(PictureFrame& frame, const Damage& damage, int band)
{
    std::vector<Rect>& areas = areas_;
    cheapestDamageRectangles(damage, band, frame.text.reduced() ? reducedCommandCost : kittyCommandCost, areas);
    if (frame.text.reduced()) {
        // From here on the areas are the reduced picture's pixels that changed.
        std::size_t kept = 0;
        for (const Rect& area : areas)
            if (const Rect changed = frame.text.reduceAgain(frame.screen, frame.damage, area); !changed.empty()) areas[kept++] = changed;
        areas.resize(kept);
    }
    return areas;
}

}  // namespace dialclock
