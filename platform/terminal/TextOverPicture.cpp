#include "platform/terminal/TextOverPicture.h"

#include <algorithm>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/EscapeSequences.h"
#include "screen/Screen.h"
#include "screen/TextLayer.h"

namespace dialclock {

void TextOverPicture::layOut(const PixelLayout& pixels, const TerminalSize& size)
{
    pixels_ = pixels;
    size_ = size;
    reduced_.reset();
    characters_.clear();
    if (pixels_.reduced()) reduced_.emplace(pixels_.reducedWidth, pixels_.reducedHeight);
}

void TextOverPicture::rebuild(const Screen& screen)
{
    if (!reduced_) return;
    reduced_->rebuild(screen);
    place(screen, true);
    blankUnder(screen, reduced_->area());
}

void TextOverPicture::placeChanged(const Screen& screen, TextLayer::Changes changes)
{
    if (!reduced_ || !changes.text) return;
    // Text that changed in place is blanked with the pixels reduced again after this.
    place(screen, changes.cover);
    if (moved_) blankUnder(screen, reduced_->area());
}

Rect TextOverPicture::reduceAgain(const Screen& screen, const Damage& damage, const Rect& area)
{
    const Rect changed = reduced_->update(screen, damage, area);
    if (!changed.empty()) blankUnder(screen, changed);
    return changed;
}

// The characters of the screen's text in the places the pixel picture gives them, when its glyphs
// would be too small to read.
void TextOverPicture::place(const Screen& screen, bool anew)
{
    const TextLayer& text = screen.text();
    if (!anew && characterSources_.size() == characters_.size()) {
        // Where the text stands as before, its characters take the new codes and colours.
        for (std::size_t i = 0; i < characters_.size(); ++i) {
            const int source = characterSources_[i];
            const TextLayer::Cell& cell = text.at(source % TextLayer::columns, source / TextLayer::columns);
            characters_[i].code = cell.code;
            characters_[i].foreground = cell.foreground;
        }
        return;
    }
    // Two lists that swap keep their room: placing the text every second allocates nothing.
    characters_.swap(charactersBefore_);
    characters_.clear();
    const ScreenArea area{pixels_.column, pixels_.row, double(pixels_.width()) / pixels_.cellWidth,
                          double(pixels_.height()) / pixels_.cellHeight};
    placeText(text, area, size_.columns, size_.rows, characters_, characterSources_);
    const auto samePlace = [](const PlacedCharacter& a, const PlacedCharacter& b) {
        return a.column == b.column && a.row == b.row && a.background == b.background;
    };
    moved_ = moved_ || !std::equal(charactersBefore_.begin(), charactersBefore_.end(), characters_.begin(), characters_.end(), samePlace);
}

// The glyphs' own pixels go too, wherever they lie: the cells the characters land on need not
// cover them.
void TextOverPicture::blankUnder(const Screen& screen, const Rect& within)
{
    if (characters_.empty()) return;
    // The screen pixels the blocks of the reduced pixels `within` stand for: the rest of the
    // picture was blanked before and has not been reduced again.
    const Rect first = reduced_->block(within.x, within.y), last = reduced_->block(within.x + within.width - 1, within.y + within.height - 1);
    const Rect source{first.x, first.y, last.x + last.width - first.x, last.y + last.height - first.y};
    const TextLayer& text = screen.text();
    // Only the cells whose glyphs can meet the source: a glyph starting at pixel row p does when
    // source.y - cellHeight < p < its end, and a cell's row grows with p.
    const int firstRow = TextLayer::rowOf(source.y - TextLayer::cellHeight + 1), endRow = TextLayer::rowOf(source.y + source.height - 1) + 1;
    const int firstColumn = source.x / TextLayer::cellWidth;
    const int endColumn = std::min(TextLayer::columns, (source.x + source.width - 1) / TextLayer::cellWidth + 1);
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            if (const TextLayer::Cell& cell = text.at(column, row); cell.holdsText()) {
                const Rect glyph{column * TextLayer::cellWidth, cell.pixelRow, TextLayer::cellWidth, TextLayer::cellHeight};
                if (glyph.intersects(source)) reduced_->fillOver(glyph, cell.background);
            }
    for (const PlacedCharacter& character : characters_) {
        const Rect cell{(character.column - pixels_.column) * pixels_.cellWidth, (character.row - pixels_.row) * pixels_.cellHeight,
                        pixels_.cellWidth, pixels_.cellHeight};
        if (cell.intersects(within)) reduced_->fill(cell, character.background);
    }
}

// The cursor moves only where a character does not follow the one written before it, and the
// colours only where they change.
void TextOverPicture::appendCharacters(std::string& out, bool everything, CellColours colours, bool backedByImages)
{
    const bool known = !everything && charactersWritten_.size() == characters_.size();
    const auto imaged = [&](const PlacedCharacter& character) {
        return std::any_of(imagedCells_.begin(), imagedCells_.end(),
                           [&](const Rect& cells) { return cells.contains(character.column, character.row); });
    };
    const PlacedCharacter* last = nullptr;  // the one written before
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        const PlacedCharacter& character = characters_[i];
        if (known && character == charactersWritten_[i] && !imaged(character)) continue;
        if (!last || character.row != last->row || character.column != last->column + 1)
            appendCursorMove(out, character.column, character.row);
        if (!last || character.foreground != last->foreground || character.background != last->background) {
            out += controlSequenceStart;
            appendColourCode(out, character.foreground, false, colours, false);
            out += ';';
            if (backedByImages) out += "49";
            else appendColourCode(out, character.background, true, colours, false);
            out += 'm';
        }
        characterSet_.append(out, character.code);
        last = &character;
    }
    if (last) out += resetAttributes;
    charactersWritten_ = characters_;
}

}  // namespace dialclock
