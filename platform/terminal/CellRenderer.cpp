#include "platform/terminal/CellRenderer.h"

#include <algorithm>
#include <array>

#include "screen/Screen.h"

namespace dialclock {

namespace {

constexpr char upperHalf[] = "\u2580";
constexpr char lowerHalf[] = "\u2584";
constexpr char fullBlock[] = "\u2588";

// The ANSI colour number (0 to 7, plus 8 when bright) of each palette index: the two orders list
// red and blue the other way round.
constexpr std::array<int, 16> ansiNumber = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool isBright(ColourIndex colour) { return colour >= 8; }

}  // namespace

ColourIndex subPixelColour(const Screen& screen, const CellLayout& layout, int x, int y)
{
    if (y >= layout.height) return Black;
    const SourceRange columns = sourceRange(x, layout.width, Screen::width);
    const SourceRange rows = sourceRange(y, layout.height, Screen::height);
    std::array<int, 16> counts{};
    for (int sy = rows.first; sy < rows.end; ++sy) {
        const auto row = screen.row(sy);
        for (int sx = columns.first; sx < columns.end; ++sx) ++counts[row[static_cast<std::size_t>(sx)] & 0x0F];
    }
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

CellRenderer::CellRenderer(const CellLayout& layout, CellColours colours, bool noBrightBackgrounds)
    : layout_(layout), colours_(colours), noBrightBackgrounds_(noBrightBackgrounds),
      shown_(static_cast<std::size_t>(layout.width) * layout.rows())
{
    for (int x = 0; x < layout.width; ++x) sourceColumns_.push_back(sourceRange(x, layout.width, Screen::width));
    for (int y = 0; y < layout.height; ++y) sourceRows_.push_back(sourceRange(y, layout.height, Screen::height));
}

ColourIndex CellRenderer::sample(const Screen& screen, int x, int y) const
{
    if (y >= layout_.height) return Black;
    // Most sub-pixels cover one colour only, which is then the answer; the rest are counted.
    const SourceRange columns = sourceColumns_[static_cast<std::size_t>(x)];
    const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
    const ColourIndex first = screen.row(rows.first)[static_cast<std::size_t>(columns.first)];
    for (int sy = rows.first; sy < rows.end; ++sy) {
        const auto row = screen.row(sy);
        for (int sx = columns.first; sx < columns.end; ++sx)
            if (row[static_cast<std::size_t>(sx)] != first) return subPixelColour(screen, layout_, x, y);
    }
    return first;
}

std::string CellRenderer::render(const Screen& screen, bool everything)
{
    std::string out;
    // Whatever the terminal did in between (a report, another program's output), start afresh.
    foreground_ = background_ = 0xFF;
    cursorColumn_ = cursorRow_ = -1;
    if (everything) std::fill(shown_.begin(), shown_.end(), Cell{});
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
        const int firstColumn = std::max(0, first * layout_.width / Screen::width - 1);
        const int lastColumn = std::min(layout_.width - 1, last * layout_.width / Screen::width + 1);
        renderRow(screen, row, firstColumn, lastColumn, out);
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}

void CellRenderer::renderRow(const Screen& screen, int row, int firstColumn, int lastColumn, std::string& out)
{
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const Cell cell{sample(screen, column, 2 * row), sample(screen, column, 2 * row + 1)};
        Cell& shown = shown_[static_cast<std::size_t>(row) * layout_.width + column];
        if (cell == shown) continue;
        shown = cell;
        const int screenColumn = layout_.column + column;
        const int screenRow = layout_.row + row;
        if (screenRow != cursorRow_ || screenColumn != cursorColumn_)
            out += "\x1b[" + std::to_string(screenRow + 1) + ';' + std::to_string(screenColumn + 1) + 'H';
        appendCell(cell, out);
        cursorRow_ = screenRow;
        cursorColumn_ = screenColumn + 1;
    }
}

void CellRenderer::appendCell(const Cell& cell, std::string& out)
{
    // The foreground takes the bright colour: the Linux console has no bright backgrounds.
    ColourIndex foreground = cell.top;
    ColourIndex background = cell.bottom;
    const char* glyph = upperHalf;
    if (cell.top == cell.bottom && cell.top == background_ && (!isBright(cell.top) || !noBrightBackgrounds_)) {
        // One colour on the background already set: a space says it in one byte, no colour change.
        out += ' ';
        return;
    }
    if (cell.top == cell.bottom) {
        glyph = fullBlock;
        background = background_ == 0xFF ? ColourIndex{Black} : background_;
    } else if (isBright(cell.bottom) && !isBright(cell.top)) {
        foreground = cell.bottom;
        background = cell.top;
        glyph = lowerHalf;
    }
    std::string codes;
    if (foreground != foreground_) codes += colourCode(foreground, false);
    if (background != background_) {
        if (!codes.empty()) codes += ';';
        codes += colourCode(background, true);
    }
    if (!codes.empty()) {
        out += "\x1b[";
        out += codes;
        out += 'm';
    }
    foreground_ = foreground;
    background_ = background;
    out += glyph;
}

std::string CellRenderer::colourCode(ColourIndex colour, bool background) const
{
    if (colours_ == CellColours::trueColour) {
        const Rgb rgb = palette[colour & 0x0F];
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ';' + std::to_string(rgb.green) +
               ';' + std::to_string(rgb.blue);
    }
    const int number = ansiNumber[colour & 0x0F];
    const bool bright = number >= 8;
    if (background) return std::to_string((bright && !noBrightBackgrounds_ ? 100 : 40) + number % 8);
    return std::to_string((bright ? 90 : 30) + number % 8);
}

}  // namespace dialclock
