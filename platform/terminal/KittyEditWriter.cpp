/*
 * Turns a frame into kitty commands that edit one shown picture, with a second image behind the
 * characters beside it. A whole frame replaces the picture and sends the backing again; a later
 * frame edits the changed areas, then the character cells if the characters moved, and last renews
 * the backing if it differs. The backing on show and its cell position are kept in images_, which
 * is what the next frame is compared with.
 */
#include "platform/terminal/KittyEditWriter.h"

#include <algorithm>
#include <utility>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/TextOverPicture.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// Bands of an edit, in screen rows: the cost of choosing among them grows with their number.
constexpr int editBand = 4;

}  // namespace

std::string KittyEditWriter::cleanup() const { return kittyDelete(1) + kittyDelete(2) + kittyDelete(textBackingId); }

void KittyEditWriter::wholePicture(std::string& out, PictureFrame& frame)
{
    replacePicture(out, frame);
    backText(out, frame, true);
}

void KittyEditWriter::changedPicture(std::string& out, PictureFrame& frame)
{
    const Damage& damage = frame.damage;
    const ReducedPicture* reduced = frame.text.reduced();
    if (!damage.empty()) {
        for (const Rect& area : changedAreas(frame, damage, editBand)) {
            // The reduced image is in its own pixels already, so its areas go out unscaled. Edits
            // from the screen multiply position and size: at scale 2, an area at x 10 lands at x
            // 20.
            if (reduced) images_.encoder.editImage(out, reduced->image(), area, images_.pictureId);
            else images_.encoder.edit(out, frame.screen, area, images_.enlargement ? 1 : frame.pixels.scale, images_.pictureId);
        }
    }
    if (frame.text.moved() && reduced) editCharacterCells(out, frame);
    if (reduced && frame.textChanges.text) backText(out, frame, false);
}

void KittyEditWriter::editCharacterCells(std::string& out, const PictureFrame& frame)
{
    const PixelLayout& pixels = frame.pixels;
    const IndexImage& image = frame.text.reduced()->image();
    const std::vector<PlacedCharacter>& characters = frame.text.characters();
    // Each pass takes one run of characters in neighbouring columns of a row, so a word costs one
    // edit and not one per letter. A gap, a new row or a column out of order starts another run.
    for (std::size_t first = 0; first < characters.size();) {
        std::size_t end = first + 1;
        while (end < characters.size() && characters[end].row == characters[first].row &&
               characters[end].column == characters[end - 1].column + 1)
            ++end;
        // Cells become image pixels, clipped to the image. With the picture at column 4 and cells
        // 8 wide, characters in columns 10 to 12 give left 48 and right 72. A run wholly beside
        // the picture ends up with no width or height and is skipped.
        const int left = std::max(0, (characters[first].column - pixels.column) * pixels.cellWidth);
        const int top = std::max(0, (characters[first].row - pixels.row) * pixels.cellHeight);
        const int right = std::min(image.width, (characters[end - 1].column + 1 - pixels.column) * pixels.cellWidth);
        const int bottom = std::min(image.height, (characters[first].row + 1 - pixels.row) * pixels.cellHeight);
        if (right > left && bottom > top) images_.encoder.editImage(out, image, {left, top, right - left, bottom - top}, images_.pictureId);
        first = end;
    }
}

void KittyEditWriter::backText(std::string& out, PictureFrame& frame, bool always)
{
    // The backing holds the backgrounds of the characters' cells: unless they moved, it stands.
    if (!always && !frame.text.moved()) return;
    const PixelLayout& pixels = frame.pixels;
    const int cellWidth = pixels.cellWidth, cellHeight = pixels.cellHeight;
    const auto onPicture = [&](const PlacedCharacter& character) {
        const int left = (character.column - pixels.column) * cellWidth, top = (character.row - pixels.row) * cellHeight;
        // A cell that the picture covers only in part counts as beside it, and so gets a backing.
        return left >= 0 && top >= 0 && left + cellWidth <= pixels.width() && top + cellHeight <= pixels.height();
    };
    const std::vector<PlacedCharacter>& characters = frame.text.characters();
    // The bounds start inside out, so when no character stands beside the picture the end stays at
    // or before the start and the backing stays empty.
    int firstColumn = frame.size.columns, firstRow = frame.size.rows, endColumn = 0, endRow = 0;
    for (const PlacedCharacter& character : characters) {
        if (onPicture(character)) continue;
        firstColumn = std::min(firstColumn, character.column);
        firstRow = std::min(firstRow, character.row);
        endColumn = std::max(endColumn, character.column + 1);
        endRow = std::max(endRow, character.row + 1);
    }
    IndexImage& backing = nextBacking_;
    backing.width = backing.height = 0;
    backing.pixels.clear();
    if (endColumn > firstColumn && endRow > firstRow) {
        backing.width = (endColumn - firstColumn) * cellWidth;
        backing.height = (endRow - firstRow) * cellHeight;
        backing.pixels.assign(static_cast<std::size_t>(backing.width) * backing.height, Black);
        for (const PlacedCharacter& character : characters) {
            if (onPicture(character)) continue;
            const int left = (character.column - firstColumn) * cellWidth, top = (character.row - firstRow) * cellHeight;
            for (int y = top; y < top + cellHeight; ++y)
                std::fill_n(backing.pixels.begin() + static_cast<std::ptrdiff_t>(y) * backing.width + left, cellWidth,
                            character.background);
        }
    }
    IndexImage& shown = images_.textBacking;
    // The position is compared too: the same pixels at another cell must be placed anew.
    const bool same = backing.width == shown.width && backing.height == shown.height && backing.pixels == shown.pixels &&
                      firstColumn == images_.textBackingColumn && firstRow == images_.textBackingRow;
    if (same && !always) return;
    if (!shown.pixels.empty()) appendKittyDelete(out, textBackingId);
    // The old image's storage becomes the scratch for the next frame, so neither buffer is given
    // up.
    std::swap(shown, backing);
    images_.textBackingColumn = firstColumn;
    images_.textBackingRow = firstRow;
    // With nothing beside the picture, deleting the old backing was all there was to do. The empty
    // image is now on record, so a later frame won't delete it again.
    if (shown.pixels.empty()) return;
    // The image is placed at the cursor, so the move must come before the transmission.
    appendCursorMove(out, firstColumn, firstRow);
    frame.text.noteImaged({firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow});
    images_.encoder.transmitImage(out, shown, textBackingId, textBackingDepth);
}

}  // namespace dialclock
