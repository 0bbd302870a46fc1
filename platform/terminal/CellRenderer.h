#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/CellSymbols.h"
#include "platform/terminal/PictureLayout.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalCharacterSet.h"
#include "platform/terminal/TextPlacement.h"
#include "screen/Colour.h"
#include "screen/Rect.h"
#include "screen/TextLayer.h"

namespace dialclock {

class Damage;
class Screen;

enum class CellColours {
    ansi16,      // the terminal's 16 colours, SGR 30-37, 90-97 and backgrounds
    trueColour,  // 24-bit SGR 38;2 and 48;2
};

// The colours cells are written in: 24-bit where they reach the user, else the ANSI 16.
CellColours cellColours(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities);

// Where the screen stands on the terminal's cells in a layout of block cells.
ScreenArea screenAreaOf(const CellLayout& layout);

// The SGR parameters that set a palette colour as foreground or background.
std::string colourCode(ColourIndex colour, bool background, CellColours colours, bool noBrightBackgrounds);
// The same, appended to `out`.
void appendColourCode(std::string& out, ColourIndex colour, bool background, CellColours colours, bool noBrightBackgrounds);

// The picture as block cells, in the layout's symbol set, with the screen's text written over it
// as characters (no block is drawn on a text cell). Each cell shows two of its sub-pixels'
// colours: the one most of them show as its background, and one other, which every sub-pixel of
// a colour but the background's shows, so that a line that meets another in a cell does not
// break there. Where more than two colours meet, the second hand's light red is that other
// colour, else the one fewest sub-pixels show. A cell of one colour is a space on it (a block
// taken from a font may not fill the cell), but where backgrounds cannot be bright. Remembers
// what each cell shows, so that it sends only the cells that changed. It expects a terminal
// cleared to black before a whole picture. With no symbols at all (a character set without block
// elements), each cell is one sub-pixel, a space on its colour.
class CellRenderer {
public:
    // The text is written in `characters`.
    CellRenderer(const CellLayout& layout, int terminalColumns, int terminalRows, CellColours colours, bool noBrightBackgrounds,
                 TerminalCharacterSet characters = {});

    // The text that brings the cells up to date with the screen: every cell when `everything`,
    // else those that the screen's damage and its text's changes can have changed.
    std::string render(const Screen& screen, bool everything);
    // The same, appended to `out`.
    void render(const Screen& screen, bool everything, std::string& out);
    // The same after the screen changed by `damage` and `text` since the cells were last brought
    // up to date, which may be more than the screen's own record of its last pass.
    void render(const Screen& screen, const Damage& damage, TextLayer::Changes text, bool everything, std::string& out);

    const CellLayout& layout() const { return layout_; }
    // Where its first column and row stand on the terminal, when it is given a part of one.
    void placeAt(int column, int row)
    {
        originColumn_ = column;
        originRow_ = row;
    }

private:
    struct Cell {
        ColourIndex foreground = 0xFF;  // 0xFF: not drawn yet
        ColourIndex background = 0xFF;
        std::int16_t code = -1;  // the Kamenický byte shown, -1 for a block symbol
        SubPixelPattern pattern = 0;  // of a block symbol: the sub-pixels in the foreground
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    // Sub-pixel columns first to last, both included; first > last: none.
    struct ColumnRange {
        int first;
        int last;
        bool holds(int column) const { return first <= column && column <= last; }
    };
    // The damaged sub-pixel columns of each sub-pixel row of a cell row.
    using RowRanges = std::array<ColumnRange, 3>;
    // The colour sub-pixel (x, y) shows: of the screen pixels it covers, the colour that covers
    // fewest, black and blue (the ground) only where no other colour is, so that a 1-pixel hand
    // stays visible where averaging would lose it, however much of a small sub-pixel it fills.
    // Black below the picture's last sub-pixel row. The pixels of a text cell count as the text's
    // background: the text is written as characters, and its glyphs must not also show as blocks
    // in the cells round them. The source ranges and the sub-pixels near text are worked out
    // beforehand.
    ColourIndex sample(const Screen& screen, int x, int y) const;
    ColourIndex sampleAt(const Screen& screen, int x, const SourceRange& rows, const ColourIndex* pixels, std::uint8_t near) const;
    static ColourIndex sampleMixed(const Screen& screen, const SourceRange& columns, const SourceRange& rows, ColourIndex first);
    ColourIndex sampleNearText(const Screen& screen, const SourceRange& columns, const SourceRange& rows) const;
    void placeCharacters(const Screen& screen, bool coverChanged, bool everything, std::string& out);
    void markNearText(const TextLayer& text);
    void resampleNearText(const Screen& screen, std::string& out);
    void refreshCharacters(const TextLayer& text);
    void sampleCharacterCells(const Screen& screen);
    void renderFromSamples(const Screen& screen, const Damage& damage, bool coverChanged, std::string& out);
    void sampleDamage(const Screen& screen, const Damage& damage);
    void sampleMarkedNearText(const Screen& screen);
    template <int across, int down>
    void showRowFromSamples(int row, std::string& out);
    void renderDamage(const Screen& screen, const Damage& damage, std::string& out);
    ColumnRange damagedColumns(const Damage& damage, int y) const;
    void renderRow(const Screen& screen, int row, const RowRanges& ranges, std::string& out);
    template <int across, int down>
    void renderRowOf(const Screen& screen, int row, const RowRanges& ranges, std::string& out);
    template <int across, int down>
    void renderWholeRowOf(const Screen& screen, int row, std::string& out);
    template <int across, int down>
    bool oneColourCell(const Screen& screen, int column, int row, ColourIndex& colour) const;
    template <int across, int down>
    bool fillCellSamples(int column, int row, ColourIndex colour);
    // Samples every sub-pixel of the cell again.
    Cell blockCell(const Screen& screen, int terminalColumn, int terminalRow);
    // The cell of the picture's column and row, from the sub-pixels as last sampled.
    Cell cellOf(int column, int row) const;
    // A cell of two colours: `others` marks the sub-pixels not in the first sub-pixel's colour.
    Cell twoColourCell(ColourIndex first, ColourIndex other, SubPixelPattern others, int count) const;
    // Sends the cell where the terminal does not show it already.
    void show(const Cell& cell, int terminalColumn, int terminalRow, std::string& out)
    {
        Cell& shown = shown_[indexOf(terminalColumn, terminalRow)];
        if (cell == shown) return;
        shown = cell;
        if (continuesSpaces(cell, terminalColumn, terminalRow)) {
            // The usual cell of a whole picture: a space on the background just set, where the
            // cursor stands.
            out += ' ';
            ++cursorColumn_;
            return;
        }
        send(cell, terminalColumn, terminalRow, out);
    }
    bool continuesSpaces(const Cell& cell, int terminalColumn, int terminalRow) const
    {
        return cell.code < 0 && cell.pattern == 0 && cell.background == background_ && terminalColumn == cursorColumn_ &&
               terminalRow == cursorRow_ && !(noBrightBackgrounds_ && cell.background >= 8 && layout_.symbols != CellSymbols::spaces);
    }
    void send(const Cell& cell, int terminalColumn, int terminalRow, std::string& out);
    void appendCell(const Cell& cell, std::string& out);
    std::string colourSequence(ColourIndex foreground, ColourIndex background) const;
    void setColours(ColourIndex foreground, ColourIndex background, std::string& out);
    // The SGR that setColours would write, empty when both colours are set already.
    const std::string& colourChange(ColourIndex foreground, ColourIndex background) const;
    void setBackground(ColourIndex background, std::string& out);
    bool inPicture(int terminalColumn, int terminalRow) const;
    std::size_t indexOf(int terminalColumn, int terminalRow) const
    {
        return static_cast<std::size_t>(terminalRow) * terminalColumns_ + terminalColumn;
    }

    CellLayout layout_;
    int terminalColumns_;
    int terminalRows_;
    int originColumn_ = 0;
    int originRow_ = 0;
    CellColours colours_;
    bool noBrightBackgrounds_;
    TerminalCharacterSet characterSet_;
    std::vector<Cell> shown_;  // every cell of the terminal
    std::vector<PlacedCharacter> characters_;
    std::vector<std::uint16_t> sources_;  // the text record's cell each character shows
    std::vector<PlacedCharacter> placed_;  // room for the next placement, swapped with characters_
    std::vector<std::uint16_t> placedSources_;
    bool placesKnown_ = false;  // whether characters_ and nearText_ follow the text's places
    bool coverMoved_ = false;   // whether the text's cover changed in this pass, after the first
    // Whether every block cell on the terminal shows cellOf its sub-pixels as last sampled, as it
    // does after a whole picture, so that a cell none of whose sub-pixels changed is left alone.
    // Every pass since samples what it changed, so the samples then follow the screen too.
    bool shownFollowsSamples_ = false;
    std::vector<bool> isCharacter_;
    std::vector<ColourIndex> samples_;  // by sub-pixel, row by row: its colour as last sampled
    Rect markedArea_;  // the sub-pixels marked near text now, in nearText_'s rows and columns
    Rect nearArea_;    // and those marked now or before: no sub-pixel outside it is marked
    std::vector<std::uint8_t> nearText_;  // by sub-pixel, row by row: whether it touches a text cell now (1), before the last placement (2)
    std::vector<SourceRange> sourceColumns_;  // the screen pixels under each sub-pixel column
    std::vector<SourceRange> sourceRows_;     // and each sub-pixel row
    // By sub-pixel column: the bytes of an 8-pixel word from its first pixel that it covers, so that
    // a row of it is read as one word; 0 where it is wider or the word would leave the screen's row.
    std::vector<std::uint64_t> wordMasks_;
    std::vector<std::uint64_t> cellWordMasks_;  // the same for the pixels under each cell column
    std::vector<int> firstColumnOf_;  // by screen column: the first sub-pixel column over it
    std::vector<int> lastColumnOf_;   // and the last
    std::vector<int> firstRowOf_;     // by screen row: the first sub-pixel row over it
    std::vector<int> lastRowOf_;      // and the last
    std::array<std::string, 16> foregroundSequences_;  // SGR of colourCode for each colour
    std::array<std::string, 16> backgroundSequences_;
    std::array<std::string, 256> bothSequences_;  // by foreground * 16 + background: SGR of both codes
    ColourIndex foreground_ = 0xFF;
    ColourIndex background_ = 0xFF;
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
};

}  // namespace dialclock
