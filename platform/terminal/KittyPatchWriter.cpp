#include "platform/terminal/KittyPatchWriter.h"

#include <algorithm>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/TextOverPicture.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// `cells` of the picture widened to the nearest cell edges that are image pixels' edges too, for a
// patch the terminal enlarges; the picture's own cells end on one.
Rect onImagePixels(Rect cells, const PixelLayout& pixels)
{
    const auto onPixel = [&](int cell, int cellPixels) { return cell * cellPixels % pixels.scale == 0; };
    int right = cells.x + cells.width, bottom = cells.y + cells.height;
    while (!onPixel(cells.x, pixels.cellWidth)) --cells.x;
    while (!onPixel(cells.y, pixels.cellHeight)) --cells.y;
    while (!onPixel(right, pixels.cellWidth)) ++right;
    while (!onPixel(bottom, pixels.cellHeight)) ++bottom;
    return {cells.x, cells.y, right - cells.x, bottom - cells.y};
}

}  // namespace

void KittyPatchWriter::changedPicture(std::string& out, PictureFrame& frame)
{
    const Damage& damage = frame.damage;
    if (damage.empty()) return;
    const PixelLayout& pixels = frame.pixels;
    // A patch covers whole cells, so its bands are cell rows (in screen rows: a reduced picture's
    // rounded down).
    const int band = frame.text.reduced() ? std::max(1, pixels.cellHeight * Screen::height / pixels.height())
                                          : std::max(1, pixels.cellHeight / pixels.scale);
    const std::vector<Rect>& areas = changedAreas(frame, damage, band);
    if (images_.patches + std::ssize(areas) > patchLimit) {
        replacePicture(out, frame);
        return;
    }
    for (const Rect& area : areas) placePatch(out, frame, area);
}

// Widened to whole cells, so that a terminal that keeps or drops images by the cells they cover
// (Konsole) never uncovers part of an older patch.
void KittyPatchWriter::placePatch(std::string& out, PictureFrame& frame, const Rect& area)
{
    const PixelLayout& pixels = frame.pixels;
    const ReducedPicture* reduced = frame.text.reduced();
    const int scale = reduced ? 1 : pixels.scale;
    const int firstColumn = area.x * scale / pixels.cellWidth;
    const int firstRow = area.y * scale / pixels.cellHeight;
    const int endColumn = std::min(pixels.columns, ((area.x + area.width) * scale + pixels.cellWidth - 1) / pixels.cellWidth);
    const int endRow = std::min(pixels.rows, ((area.y + area.height) * scale + pixels.cellHeight - 1) / pixels.cellHeight);
    Rect cells{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
    if (images_.enlargement) cells = onImagePixels(cells, pixels);
    // Konsole keeps one image a cell: a patch takes the place of the last one placed at its
    // cell, which could uncover older ones. So each patch covers every earlier one of its cell.
    Rect& covered = images_.patchAreas[static_cast<std::size_t>(cells.y) * pixels.columns + cells.x];
    if (!covered.empty()) cells = cells.united(covered);
    covered = cells;
    appendCursorMove(out, pixels.column + cells.x, pixels.row + cells.y);
    if (!capabilities_.keepsTextOverKittyImages())
        frame.text.noteImaged({pixels.column + cells.x, pixels.row + cells.y, cells.width, cells.height});
    Rect shown{cells.x * pixels.cellWidth, cells.y * pixels.cellHeight, cells.width * pixels.cellWidth, cells.height * pixels.cellHeight};
    const int id = firstPatchId + images_.patches, z = pictureDepth + 1 + images_.patches;
    if (reduced) {
        // The cells the picture covers only in part get its part of them, as the picture did.
        const IndexImage& image = reduced->image();
        shown.width = std::min(shown.width, image.width - shown.x);
        shown.height = std::min(shown.height, image.height - shown.y);
        images_.encoder.placeImagePart(out, image, shown, id, z);
    } else if (images_.enlargement) {
        const Rect source{shown.x / scale, shown.y / scale, shown.width / scale, shown.height / scale};
        images_.encoder.placeToFill(out, frame.screen, source, cells.width, cells.height, id, z);
    } else {
        images_.encoder.placeEnlarged(out, frame.screen, shown, scale, id, z);
    }
    ++images_.patches;
}

}  // namespace dialclock
