#include "platform/terminal/CellRenderer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/terminal/CursorMove.h"
#include "screen/Screen.h"
#include "screen/TextLayer.h"

namespace dialclock {

namespace {

constexpr char upperHalf[] = "\u2580";
constexpr char lowerHalf[] = "\u2584";
constexpr char fullBlock[] = "\u2588";

// The ANSI colour number (0 to 7, plus 8 when bright) of each palette index: the two orders list
// red and blue the other way round.
constexpr std::array<int, 16> ansiNumber = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool isBright(ColourIndex colour) { return colour >= 8; }

bool bandHolds(const TextLayer::Cell& cell, int first, int end)
{
    return cell.holdsText() && cell.pixelRow < end && first < cell.pixelRow + TextLayer::cellHeight;
}

// The text record's rows that can hold a band reaching into screen rows [first, end).
int firstTextRow(int first) { return TextLayer::rowOf(first - TextLayer::cellHeight + 1); }
int lastTextRow(int end) { return TextLayer::rowOf(end - 1); }

// The text cell whose 8 x 16 area holds screen pixel (x, y), or null.
const TextLayer::Cell* textCellAt(const TextLayer& text, int x, int y)
{
    const int column = x / TextLayer::cellWidth;
    for (int row = firstTextRow(y); row <= lastTextRow(y + 1); ++row)
        if (const TextLayer::Cell& cell = text.at(column, row); bandHolds(cell, y, y + 1)) return &cell;
    return nullptr;
}

bool touchesText(const TextLayer& text, const SourceRange& columns, const SourceRange& rows)
{
    for (int row = firstTextRow(rows.first); row <= lastTextRow(rows.end); ++row)
        for (int column = columns.first / TextLayer::cellWidth; column <= (columns.end - 1) / TextLayer::cellWidth; ++column)
            if (bandHolds(text.at(column, row), rows.first, rows.end)) return true;
    return false;
}

// The colour that covers the fewest pixels among those present: a thin line or dot wins its cell.
ColourIndex fewestCovering(const std::array<int, 16>& counts)
{
    ColourIndex winner = Black;
    int fewest = 0;
    for (ColourIndex colour = 0; colour < 16; ++colour) {
        const int count = counts[colour];
        if (count > 0 && (fewest == 0 || count < fewest)) {
            winner = colour;
            fewest = count;
        }
    }
    return winner;
}

}  // namespace

ColourIndex subPixelColour(const Screen& screen, const CellLayout& layout, int x, int y)
{
    if (y >= layout.height) return Black;
    const SourceRange columns = sourceRange(x, layout.width, Screen::width);
    const SourceRange rows = sourceRange(y, layout.height, Screen::height);
    const TextLayer& text = screen.text();
    const bool nearText = touchesText(text, columns, rows);
    std::array<int, 16> counts{};
    for (int sy = rows.first; sy < rows.end; ++sy) {
        const auto row = screen.row(sy);
        for (int sx = columns.first; sx < columns.end; ++sx) {
            const TextLayer::Cell* textCell = nearText ? textCellAt(text, sx, sy) : nullptr;
            ++counts[(textCell ? textCell->background : row[static_cast<std::size_t>(sx)]) & 0x0F];
        }
    }
    return fewestCovering(counts);
}

ScreenArea screenAreaOf(const CellLayout& layout)
{
    return {layout.column, layout.row, static_cast<double>(layout.width), layout.height / 2.0};
}

std::string colourCode(ColourIndex colour, bool background, CellColours colours, bool noBrightBackgrounds)
{
    if (colours == CellColours::trueColour) {
        const Rgb rgb = palette[colour & 0x0F];
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ';' + std::to_string(rgb.green) +
               ';' + std::to_string(rgb.blue);
    }
    const int number = ansiNumber[colour & 0x0F];
    const bool bright = number >= 8;
    if (background) return std::to_string((bright && !noBrightBackgrounds ? 100 : 40) + number % 8);
    return std::to_string((bright ? 90 : 30) + number % 8);
}

CellRenderer::CellRenderer(const CellLayout& layout, int terminalColumns, int terminalRows, CellColours colours,
                           bool noBrightBackgrounds)
    : layout_(layout), terminalColumns_(std::max(1, terminalColumns)), terminalRows_(std::max(1, terminalRows)),
      colours_(colours), noBrightBackgrounds_(noBrightBackgrounds),
      shown_(static_cast<std::size_t>(terminalColumns_) * terminalRows_),
      isCharacter_(shown_.size(), false)
{
    for (int x = 0; x < layout.width; ++x) sourceColumns_.push_back(sourceRange(x, layout.width, Screen::width));
    // Sub-pixel columns may share a screen column when the layout is wider than the screen.
    firstColumnOf_.assign(Screen::width, layout.width);
    lastColumnOf_.assign(Screen::width, -1);
    for (int x = 0; x < layout.width; ++x)
        for (int source = sourceColumns_[static_cast<std::size_t>(x)].first; source < sourceColumns_[static_cast<std::size_t>(x)].end; ++source) {
            firstColumnOf_[static_cast<std::size_t>(source)] = std::min(firstColumnOf_[static_cast<std::size_t>(source)], x);
            lastColumnOf_[static_cast<std::size_t>(source)] = std::max(lastColumnOf_[static_cast<std::size_t>(source)], x);
        }
    for (int y = 0; y < layout.height; ++y) sourceRows_.push_back(sourceRange(y, layout.height, Screen::height));
    for (ColourIndex colour = 0; colour < 16; ++colour) {
        foregroundCodes_[colour] = colourCode(colour, false, colours_, noBrightBackgrounds_);
        backgroundCodes_[colour] = colourCode(colour, true, colours_, noBrightBackgrounds_);
    }
}

ColourIndex CellRenderer::sample(const Screen& screen, int x, int y) const
{
    if (y >= layout_.height) return Black;
    const SourceRange columns = sourceColumns_[static_cast<std::size_t>(x)];
    const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
    if (touchesText(screen.text(), columns, rows)) return subPixelColour(screen, layout_, x, y);
    const ColourIndex first = screen.row(rows.first)[static_cast<std::size_t>(columns.first)];
    // Most sub-pixels cover one colour only, which is then the answer; the rest are counted.
    int sy = rows.first, sx = columns.first;
    for (; sy < rows.end; ++sy, sx = columns.first) {
        const ColourIndex* row = screen.row(sy).data();
        while (sx < columns.end && row[sx] == first) ++sx;
        if (sx < columns.end) break;
    }
    if (sy == rows.end) return first;
    // The pixels before (sy, sx) are all `first`; the rest are counted one by one.
    std::array<int, 16> counts{};
    counts[first & 0x0F] = (sy - rows.first) * (columns.end - columns.first) + (sx - columns.first);
    for (; sy < rows.end; ++sy, sx = columns.first) {
        const ColourIndex* row = screen.row(sy).data();
        for (; sx < columns.end; ++sx) ++counts[row[sx] & 0x0F];
    }
    return fewestCovering(counts);
}

std::string CellRenderer::render(const Screen& screen, bool everything)
{
    std::string out;
    render(screen, everything, out);
    return out;
}

void CellRenderer::render(const Screen& screen, bool everything, std::string& out)
{
    const std::size_t start = out.size();
    // Whatever the terminal did in between (a report, another program's output), start afresh.
    foreground_ = background_ = 0xFF;
    cursorColumn_ = cursorRow_ = -1;
    if (everything) {
        // The terminal was cleared to black: a black cell need not be sent again.
        std::fill(shown_.begin(), shown_.end(), Cell{Black, Black, -1});
        characters_.clear();
        std::fill(isCharacter_.begin(), isCharacter_.end(), false);
    }
    if (everything || screen.text().changed()) placeCharacters(screen, out);
    const Damage& damage = screen.damage();
    for (int row = 0; row < layout_.rows(); ++row) {
        if (everything) {
            renderRow(screen, row, 0, layout_.width - 1, out);
            continue;
        }
        const SourceRange top = sourceRange(2 * row, layout_.height, Screen::height);
        const int bottomEnd = 2 * row + 1 < layout_.height ? sourceRange(2 * row + 1, layout_.height, Screen::height).end : top.end;
        int first = Screen::width, last = -1;
        for (int y = top.first; y < bottomEnd; ++y) {
            const Damage::Span& span = damage.row(y);
            if (span.empty()) continue;
            first = std::min(first, span.first);
            last = std::max(last, span.last);
        }
        if (last < 0) continue;
        // Exactly the sub-pixel columns over the damaged screen columns.
        const int firstColumn = firstColumnOf_[static_cast<std::size_t>(first)];
        const int lastColumn = lastColumnOf_[static_cast<std::size_t>(last)];
        renderRow(screen, row, firstColumn, lastColumn, out);
    }
    for (const PlacedCharacter& character : characters_)
        show({character.foreground, character.background, character.code}, character.column, character.row, out);
    if (out.size() > start) out += "\x1b[0m";
}

// Takes the text's new places; cells that held a character and hold none now get their blocks
// back, or black outside the picture.
void CellRenderer::placeCharacters(const Screen& screen, std::string& out)
{
    std::vector<PlacedCharacter> placed = placeText(screen.text(), screenAreaOf(layout_), terminalColumns_, terminalRows_);
    for (const PlacedCharacter& old : characters_) isCharacter_[indexOf(old.column, old.row)] = false;
    for (const PlacedCharacter& character : placed) isCharacter_[indexOf(character.column, character.row)] = true;
    for (const PlacedCharacter& old : characters_) {
        if (isCharacter_[indexOf(old.column, old.row)]) continue;
        show(blockCell(screen, old.column, old.row), old.column, old.row, out);
    }
    characters_ = std::move(placed);
}

CellRenderer::Cell CellRenderer::blockCell(const Screen& screen, int terminalColumn, int terminalRow) const
{
    if (!inPicture(terminalColumn, terminalRow)) return {Black, Black, -1};
    const int column = terminalColumn - layout_.column;
    const int row = terminalRow - layout_.row;
    return {sample(screen, column, 2 * row), sample(screen, column, 2 * row + 1), -1};
}

bool CellRenderer::inPicture(int terminalColumn, int terminalRow) const
{
    return terminalColumn >= layout_.column && terminalColumn < layout_.column + layout_.width &&
           terminalRow >= layout_.row && terminalRow < layout_.row + layout_.rows();
}

void CellRenderer::renderRow(const Screen& screen, int row, int firstColumn, int lastColumn, std::string& out)
{
    const int terminalRow = layout_.row + row;
    if (terminalRow >= terminalRows_) return;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const int terminalColumn = layout_.column + column;
        if (terminalColumn >= terminalColumns_) break;
        if (isCharacter_[indexOf(terminalColumn, terminalRow)]) continue;
        show(blockCell(screen, terminalColumn, terminalRow), terminalColumn, terminalRow, out);
    }
}

void CellRenderer::show(const Cell& cell, int terminalColumn, int terminalRow, std::string& out)
{
    Cell& shown = shown_[indexOf(terminalColumn, terminalRow)];
    if (cell == shown) return;
    shown = cell;
    if (terminalRow != cursorRow_ || terminalColumn != cursorColumn_) appendCursorMove(out, terminalColumn, terminalRow);
    appendCell(cell, out);
    cursorRow_ = terminalRow;
    cursorColumn_ = terminalColumn + 1;
}

void CellRenderer::appendCell(const Cell& cell, std::string& out)
{
    ColourIndex foreground = cell.top;
    ColourIndex background = cell.bottom;
    if (cell.code < 0 && cell.top == cell.bottom && cell.top == background_ && (!isBright(cell.top) || !noBrightBackgrounds_)) {
        // One colour on the background already set: a space says it in one byte, no colour change.
        out += ' ';
        return;
    }
    std::string character;
    std::string_view glyph;
    if (cell.code >= 0) {
        character = characterOf(static_cast<std::uint8_t>(cell.code));
        glyph = character;
    } else if (cell.top == cell.bottom) {
        glyph = fullBlock;
        background = background_ == 0xFF ? ColourIndex{Black} : background_;
    } else if (isBright(cell.bottom) && !isBright(cell.top)) {
        // The foreground takes the bright colour: the Linux console has no bright backgrounds.
        foreground = cell.bottom;
        background = cell.top;
        glyph = lowerHalf;
    } else {
        glyph = upperHalf;
    }
    const bool newForeground = foreground != foreground_;
    const bool newBackground = background != background_;
    if (newForeground || newBackground) {
        out += "\x1b[";
        if (newForeground) out += foregroundCodes_[foreground & 0x0F];
        if (newForeground && newBackground) out += ';';
        if (newBackground) out += backgroundCodes_[background & 0x0F];
        out += 'm';
    }
    foreground_ = foreground;
    background_ = background;
    out += glyph;
}

}  // namespace dialclock
