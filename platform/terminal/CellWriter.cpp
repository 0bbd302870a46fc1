/*
 * Draws the picture as block cells by passing each frame to a CellRenderer that layOut builds, so
 * layOut has to come before either picture call.
 */
#include "platform/terminal/CellWriter.h"

namespace dialclock {

Rect CellWriter::layOut(const TerminalSize& size, const PixelLayout&)
{
    const CellWindow window = cellWindow(size);
    // Replaces any earlier renderer along with its record of the cells shown, so a whole picture
    // has to follow each new layout.
    cells_.emplace(cellLayout(window.size, symbolsToDraw()), window.size.columns, window.size.rows,
                   cellColours(environment_, capabilities_), environment_.isLinuxConsole(), characterSet_);
    cells_->placeAt(window.column, window.row);
    return {window.column, window.row, window.size.columns, window.size.rows};
}

void CellWriter::wholePicture(std::string& out, PictureFrame& frame)
{
    cells_->render(frame.screen, frame.damage, frame.textChanges, true, out);
}

void CellWriter::changedPicture(std::string& out, PictureFrame& frame)
{
    cells_->render(frame.screen, frame.damage, frame.textChanges, false, out);
}

std::optional<CellSymbols> CellWriter::cellSymbols() const
{
    // Empty until the first layOut, as the symbols belong to a layout.
    return cells_ ? std::optional<CellSymbols>(cells_->layout().symbols) : std::nullopt;
}

CellSymbols CellWriter::symbolsToDraw() const
{
    // The character set decides first: without block elements, each cell is one coloured space,
    // whatever the terminal could draw.
    return characterSet_.hasBlockSymbols() ? drawnCellSymbols(environment_, capabilities_) : CellSymbols::spaces;
}

}  // namespace dialclock
