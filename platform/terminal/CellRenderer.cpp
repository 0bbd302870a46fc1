#include "platform/terminal/CellRenderer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/terminal/AppendNumber.h"
#include "platform/terminal/CursorMove.h"
#include "platform/terminal/EscapeSequences.h"
#include "screen/Damage.h"
#include "screen/PixelWords.h"
#include "screen/Screen.h"
#include "screen/TextLayer.h"

namespace dialclock {

CellColours cellColours(const TerminalEnvironment& environment, const TerminalCapabilities& capabilities)
{
    return showsTrueColour(environment, capabilities) ? CellColours::trueColour : CellColours::ansi16;
}

namespace {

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

// How many pixels of each colour a sub-pixel covers.
class ColourCounts {
public:
    void add(ColourIndex colour, int pixels = 1)
    {
        counts_[colour & 0x0F] += pixels;
        present_ |= static_cast<std::uint16_t>(1u << (colour & 0x0F));
    }
    // What is drawn wins over the ground: of the colours present but black and blue (the
    // screen's fill), the one that covers the fewest pixels, so that a thin line or dot wins its
    // sub-pixel however much of it the line fills; of equals the lowest. The ground shows only
    // where nothing else is.
    ColourIndex fewestCovering() const
    {
        const std::uint16_t grounds = (1u << Black) | (1u << Blue);
        const std::uint16_t drawn = present_ & ~grounds;
        ColourIndex winner = Black;
        int fewest = 0;
        for (unsigned rest = drawn != 0 ? drawn : present_; rest != 0; rest &= rest - 1) {
            const auto colour = static_cast<ColourIndex>(std::countr_zero(rest));
            if (fewest == 0 || counts_[colour] < fewest) {
                winner = colour;
                fewest = counts_[colour];
            }
        }
        return winner;
    }

private:
    std::array<int, 16> counts_{};
    std::uint16_t present_ = 0;
};

}  // namespace

ScreenArea screenAreaOf(const CellLayout& layout)
{
    return {layout.column, layout.row, static_cast<double>(layout.width) / layout.across(), static_cast<double>(layout.height) / layout.down()};
}

std::string colourCode(ColourIndex colour, bool background, CellColours colours, bool noBrightBackgrounds)
{
    std::string code;
    appendColourCode(code, colour, background, colours, noBrightBackgrounds);
    return code;
}

void appendColourCode(std::string& out, ColourIndex colour, bool background, CellColours colours, bool noBrightBackgrounds)
{
    if (colours == CellColours::trueColour) {
        const Rgb rgb = palette[colour & 0x0F];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, rgb.red);
        out += ';';
        appendNumber(out, rgb.green);
        out += ';';
        appendNumber(out, rgb.blue);
        return;
    }
    const int number = ansiNumber[colour & 0x0F];
    const bool bright = number >= 8;
    if (background) appendNumber(out, (bright && !noBrightBackgrounds ? 100 : 40) + number % 8);
    else appendNumber(out, (bright ? 90 : 30) + number % 8);
}

namespace {

constexpr std::uint8_t nowNearText = 1;

// Whether every pixel of the area is `colour`, 8 pixels at a time as one word. An area whose last
// word would reach past the last pixel gives false: the caller looks again.
bool coversOneColour(const Screen& screen, const SourceRange& columns, const SourceRange& rows, ColourIndex colour)
{
    constexpr int word = sizeof(std::uint64_t);
    if ((rows.end - 1) * Screen::width + columns.end + word > Screen::width * Screen::height) return false;
    const int whole = (columns.end - columns.first) / word;
    const std::uint64_t lastMask = firstPixels((columns.end - columns.first) % word);
    const std::uint64_t pattern = eightOf(colour);
    // The rows follow one another in one array: a word may run on into the next row.
    const ColourIndex* pixels = screen.row(0).data() + columns.first;
    std::uint64_t differences = 0;
    if (whole == 0) {
        // The usual narrow sub-pixel: one word a row.
        for (int sy = rows.first; sy < rows.end; ++sy)
            differences |= eightPixels(pixels + static_cast<std::ptrdiff_t>(sy) * Screen::width) ^ pattern;
        return (differences & lastMask) == 0;
    }
    for (int sy = rows.first; sy < rows.end; ++sy) {
        const ColourIndex* at = pixels + static_cast<std::ptrdiff_t>(sy) * Screen::width;
        for (int w = 0; w < whole; ++w, at += word) differences |= eightPixels(at) ^ pattern;
        differences |= (eightPixels(at) ^ pattern) & lastMask;
    }
    return differences == 0;
}

// The bytes of an 8-pixel word from the first column that the columns cover, so that a row of them
// is read as one word; 0 where they are wider or the word would leave the screen's row.
std::uint64_t wordMask(const SourceRange& columns)
{
    constexpr int word = sizeof(std::uint64_t);
    const int across = columns.end - columns.first;
    return across <= word && columns.first + word <= Screen::width ? firstPixels(across) : 0;
}

// The smallest rectangle holding both, where an empty one adds nothing.
Rect unitedOf(const Rect& a, const Rect& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a.united(b);
}

// By screen pixel along an axis: the first and the last sub-pixel over it.
void coverOf(const std::vector<SourceRange>& sources, int length, std::vector<int>& first, std::vector<int>& last)
{
    const int count = static_cast<int>(sources.size());
    first.assign(static_cast<std::size_t>(length), count);
    last.assign(static_cast<std::size_t>(length), -1);
    for (int index = 0; index < count; ++index)
        for (int source = sources[static_cast<std::size_t>(index)].first; source < sources[static_cast<std::size_t>(index)].end; ++source) {
            first[static_cast<std::size_t>(source)] = std::min(first[static_cast<std::size_t>(source)], index);
            last[static_cast<std::size_t>(source)] = std::max(last[static_cast<std::size_t>(source)], index);
        }
}

}  // namespace

CellRenderer::CellRenderer(const CellLayout& layout, int terminalColumns, int terminalRows, CellColours colours,
                           bool noBrightBackgrounds, TerminalCharacterSet characters)
    : layout_(layout), terminalColumns_(std::max(1, terminalColumns)), terminalRows_(std::max(1, terminalRows)),
      colours_(colours), noBrightBackgrounds_(noBrightBackgrounds), characterSet_(std::move(characters)),
      shown_(static_cast<std::size_t>(terminalColumns_) * terminalRows_),
      isCharacter_(shown_.size(), false),
      samples_(static_cast<std::size_t>(layout.width) * layout.height, Black),
      nearText_(static_cast<std::size_t>(layout.width) * layout.height, 0)
{
    // Room for a character on every text cell in both lists, which swap: a whole picture, sent
    // again now and then, places them all without allocating.
    for (auto* characters : {&characters_, &placed_}) characters->reserve(TextLayer::columns * TextLayer::rows);
    for (auto* sources : {&sources_, &placedSources_}) sources->reserve(TextLayer::columns * TextLayer::rows);
    for (int x = 0; x < layout.width; ++x) sourceColumns_.push_back(sourceRange(x, layout.width, Screen::width));
    for (int y = 0; y < layout.height; ++y) sourceRows_.push_back(sourceRange(y, layout.height, Screen::height));
    // Sub-pixels may share a screen pixel when the layout is larger than the screen.
    coverOf(sourceColumns_, Screen::width, firstColumnOf_, lastColumnOf_);
    coverOf(sourceRows_, Screen::height, firstRowOf_, lastRowOf_);
    for (const SourceRange& columns : sourceColumns_) wordMasks_.push_back(wordMask(columns));
    // A cell's pixels: from its first sub-pixel column's first to its last one's end.
    for (int column = 0; (column + 1) * layout.across() <= layout.width; ++column)
        cellWordMasks_.push_back(wordMask({sourceColumns_[static_cast<std::size_t>(column * layout.across())].first,
                                           sourceColumns_[static_cast<std::size_t>((column + 1) * layout.across() - 1)].end}));
    cellWordMasks_.resize(static_cast<std::size_t>(layout.columns()), 0);
    // Every colour change a cell can need, as the whole sequence, worked out once.
    for (ColourIndex colour = 0; colour < 16; ++colour) {
        foregroundSequences_[colour] = colourSequence(colour, 0xFF);
        backgroundSequences_[colour] = colourSequence(0xFF, colour);
        for (ColourIndex background = 0; background < 16; ++background)
            bothSequences_[static_cast<std::size_t>(colour) * 16 + background] = colourSequence(colour, background);
    }
}

// The SGR that sets the foreground, the background or both (0xFF: left as it is).
std::string CellRenderer::colourSequence(ColourIndex foreground, ColourIndex background) const
{
    std::string sequence = controlSequenceStart;
    if (foreground != 0xFF) appendColourCode(sequence, foreground, false, colours_, noBrightBackgrounds_);
    if (foreground != 0xFF && background != 0xFF) sequence += ';';
    if (background != 0xFF) appendColourCode(sequence, background, true, colours_, noBrightBackgrounds_);
    sequence += 'm';
    return sequence;
}

// `pixels` is the first screen row under the sub-pixel's row, `near` its mark.
ColourIndex CellRenderer::sampleAt(const Screen& screen, int x, const SourceRange& rows, const ColourIndex* pixels,
                                   std::uint8_t near) const
{
    const SourceRange columns = sourceColumns_[static_cast<std::size_t>(x)];
    if (near & nowNearText) return sampleNearText(screen, columns, rows);
    pixels += columns.first;
    const ColourIndex first = *pixels;
    // Most sub-pixels cover one colour only, which is then the answer; the rest are counted.
    if (const std::uint64_t mask = wordMasks_[static_cast<std::size_t>(x)]; mask != 0) {
        const std::uint64_t pattern = eightOf(first);
        std::uint64_t differences = 0;
        for (int sy = rows.first; sy < rows.end; ++sy, pixels += Screen::width) differences |= eightPixels(pixels) ^ pattern;
        if ((differences & mask) == 0) return first;
    } else if (coversOneColour(screen, columns, rows, first)) {
        return first;
    }
    return sampleMixed(screen, columns, rows, first);
}

ColourIndex CellRenderer::sample(const Screen& screen, int x, int y) const
{
    if (y >= layout_.height || x >= layout_.width) return Black;
    const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
    return sampleAt(screen, x, rows, screen.row(rows.first).data(), nearText_[static_cast<std::size_t>(y) * layout_.width + x]);
}

// The pixels up to the first that is not `first` need no counting.
ColourIndex CellRenderer::sampleMixed(const Screen& screen, const SourceRange& columns, const SourceRange& rows, ColourIndex first)
{
    int sy = rows.first, sx = columns.first;
    for (; sy < rows.end; ++sy, sx = columns.first) {
        const ColourIndex* row = screen.row(sy).data();
        while (sx < columns.end && row[sx] == first) ++sx;
        if (sx < columns.end) break;
    }
    if (sy == rows.end) return first;
    // The pixels before (sy, sx) are all `first`; the rest are counted one by one.
    ColourCounts counts;
    if (const int same = (sy - rows.first) * (columns.end - columns.first) + (sx - columns.first); same > 0) counts.add(first, same);
    for (; sy < rows.end; ++sy, sx = columns.first) {
        const ColourIndex* row = screen.row(sy).data();
        for (; sx < columns.end; ++sx) counts.add(row[sx]);
    }
    return counts.fewestCovering();
}

// Row by row, each text column's stretch of pixels counts as one text cell's background or as
// its pixels.
ColourIndex CellRenderer::sampleNearText(const Screen& screen, const SourceRange& columns, const SourceRange& rows) const
{
    const TextLayer& text = screen.text();
    ColourCounts counts;
    for (int sy = rows.first; sy < rows.end; ++sy) {
        const ColourIndex* row = screen.row(sy).data();
        for (int sx = columns.first; sx < columns.end;) {
            const int stretchEnd = std::min(columns.end, (sx / TextLayer::cellWidth + 1) * TextLayer::cellWidth);
            if (const TextLayer::Cell* textCell = textCellAt(text, sx, sy)) {
                counts.add(textCell->background, stretchEnd - sx);
                sx = stretchEnd;
                continue;
            }
            for (; sx < stretchEnd; ++sx) counts.add(row[sx]);
        }
    }
    return counts.fewestCovering();
}

std::string CellRenderer::render(const Screen& screen, bool everything)
{
    std::string out;
    render(screen, everything, out);
    return out;
}

void CellRenderer::render(const Screen& screen, bool everything, std::string& out)
{
    render(screen, screen.damage(), screen.text().changes(), everything, out);
}

void CellRenderer::render(const Screen& screen, const Damage& damage, TextLayer::Changes text, bool everything, std::string& out)
{
    const std::size_t start = out.size();
    // Whatever the terminal did in between (a report, another program's output), start afresh.
    foreground_ = background_ = 0xFF;
    cursorColumn_ = cursorRow_ = -1;
    // The samples follow the screen once a whole picture was sampled, as every pass since brought
    // them up to date: the next whole picture is written from them.
    const bool fromSamples = everything && shownFollowsSamples_;
    if (fromSamples) sampleCharacterCells(screen);
    if (everything) {
        // The terminal was cleared to black: a black cell need not be sent again.
        std::fill(shown_.begin(), shown_.end(), Cell{Black, Black, -1, 0});
        characters_.clear();
        sources_.clear();
        std::fill(isCharacter_.begin(), isCharacter_.end(), false);
    }
    if (everything || !placesKnown_ || text.text) placeCharacters(screen, text.cover, everything, out);
    if (fromSamples) {
        renderFromSamples(screen, damage, text.cover, out);
    } else if (everything) {
        const ColumnRange all{0, layout_.width - 1};
        shownFollowsSamples_ = false;
        for (int row = 0; row < layout_.rows(); ++row) renderRow(screen, row, {all, all, all}, out);
        shownFollowsSamples_ = true;
    } else {
        renderDamage(screen, damage, out);
        if (coverMoved_) resampleNearText(screen, out);
        coverMoved_ = false;
    }
    for (const PlacedCharacter& character : characters_)
        show({character.foreground, character.background, character.code, 0}, character.column, character.row, out);
    if (out.size() > start) out += resetAttributes;
}

// Where the text stands as before, its characters take the new codes and colours. Otherwise the
// text takes its new places: cells that held a character and hold none now get their blocks back,
// or black outside the picture.
void CellRenderer::placeCharacters(const Screen& screen, bool coverChanged, bool everything, std::string& out)
{
    const TextLayer& text = screen.text();
    if (placesKnown_ && !everything && !coverChanged) {
        refreshCharacters(text);
        return;
    }
    placesKnown_ = true;
    markNearText(text);
    placeText(text, screenAreaOf(layout_), terminalColumns_, terminalRows_, placed_, placedSources_);
    for (const PlacedCharacter& old : characters_) isCharacter_[indexOf(old.column, old.row)] = false;
    for (const PlacedCharacter& character : placed_) isCharacter_[indexOf(character.column, character.row)] = true;
    for (const PlacedCharacter& old : characters_) {
        if (isCharacter_[indexOf(old.column, old.row)]) continue;
        show(blockCell(screen, old.column, old.row), old.column, old.row, out);
    }
    characters_.swap(placed_);
    sources_.swap(placedSources_);
    coverMoved_ = !everything;
}

// Sub-pixels that touch text, or touched it before, take the text's new cover whether or not
// their own pixels changed. After the damaged ones, so that these are sent in the usual order.
void CellRenderer::resampleNearText(const Screen& screen, std::string& out)
{
    if (nearArea_.empty()) return;
    const int rows = std::min(layout_.rows(), terminalRows_ - layout_.row);
    const int columns = std::min(layout_.columns(), terminalColumns_ - layout_.column);
    const int across = layout_.across(), down = layout_.down();
    // Only the cells over the sub-pixels that can be marked.
    for (int row = nearArea_.y / down; row < std::min(rows, (nearArea_.bottom() - 1) / down + 1); ++row)
        for (int column = nearArea_.x / across; column < std::min(columns, (nearArea_.right() - 1) / across + 1); ++column) {
            bool near = false;
            for (int y = row * down; y < std::min(layout_.height, (row + 1) * down) && !near; ++y)
                for (int x = column * across; x < std::min(layout_.width, (column + 1) * across) && !near; ++x)
                    near = nearText_[static_cast<std::size_t>(y) * layout_.width + x] != 0;
            if (!near) continue;
            const int terminalColumn = layout_.column + column;
            const int terminalRow = layout_.row + row;
            if (isCharacter_[indexOf(terminalColumn, terminalRow)]) continue;
            show(blockCell(screen, terminalColumn, terminalRow), terminalColumn, terminalRow, out);
        }
}

// The cells that showed characters were left alone while they did: their sub-pixels are sampled
// again before the characters are placed afresh.
void CellRenderer::sampleCharacterCells(const Screen& screen)
{
    for (const PlacedCharacter& character : characters_) {
        if (!inPicture(character.column, character.row)) continue;
        const int column = character.column - layout_.column;
        const int row = character.row - layout_.row;
        for (int y = row * layout_.down(); y < std::min(layout_.height, (row + 1) * layout_.down()); ++y)
            for (int x = column * layout_.across(); x < std::min(layout_.width, (column + 1) * layout_.across()); ++x)
                samples_[static_cast<std::size_t>(y) * layout_.width + x] = sample(screen, x, y);
    }
}

// Every cell of the picture from its sub-pixels as held, once this pass's damage and the text's
// new cover are sampled: what a whole picture sampled afresh shows, at a fraction of the work.
// Where the text's cover is as before, the sub-pixels near it changed only with their pixels.
void CellRenderer::renderFromSamples(const Screen& screen, const Damage& damage, bool coverChanged, std::string& out)
{
    sampleDamage(screen, damage);
    if (coverChanged) sampleMarkedNearText(screen);
    const int rows = std::min(layout_.rows(), terminalRows_ - layout_.row);
    for (int row = 0; row < rows; ++row) {
        switch (layout_.symbols) {
        case CellSymbols::halfBlocks: showRowFromSamples<1, 2>(row, out); break;
        case CellSymbols::quadrants: showRowFromSamples<2, 2>(row, out); break;
        case CellSymbols::sextants: showRowFromSamples<2, 3>(row, out); break;
        case CellSymbols::spaces: showRowFromSamples<1, 1>(row, out); break;
        }
    }
}

void CellRenderer::sampleDamage(const Screen& screen, const Damage& damage)
{
    if (damage.empty()) return;
    const int lastY = std::min(layout_.height - 1, lastRowOf_[static_cast<std::size_t>(damage.bottom())]);
    for (int y = firstRowOf_[static_cast<std::size_t>(damage.top())]; y <= lastY; ++y) {
        const ColumnRange range = damagedColumns(damage, y);
        const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
        const ColourIndex* pixels = screen.row(rows.first).data();
        for (int x = range.first; x <= range.last; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * layout_.width + x;
            samples_[at] = sampleAt(screen, x, rows, pixels, nearText_[at]);
        }
    }
}

// The sub-pixels that touch text, or touched it before the last placement, as they show now.
void CellRenderer::sampleMarkedNearText(const Screen& screen)
{
    for (int y = nearArea_.y; y < nearArea_.bottom(); ++y) {
        const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
        const ColourIndex* pixels = screen.row(rows.first).data();
        for (int x = nearArea_.x; x < nearArea_.right(); ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * layout_.width + x;
            if (nearText_[at] != 0) samples_[at] = sampleAt(screen, x, rows, pixels, nearText_[at]);
        }
    }
}

// Every cell of the row but the characters, from the samples; a cell whose sub-pixels show one
// colour needs no more than a look at them.
template <int across, int down>
void CellRenderer::showRowFromSamples(int row, std::string& out)
{
    const int terminalRow = layout_.row + row;
    const int columns = std::min(layout_.columns(), terminalColumns_ - layout_.column);
    const bool wholeRow = (row + 1) * down <= layout_.height;
    const int wholeColumns = wholeRow ? std::min(columns, layout_.width / across) : 0;  // the cells no edge of the picture cuts
    for (int column = 0; column < columns; ++column) {
        const int terminalColumn = layout_.column + column;
        if (isCharacter_[indexOf(terminalColumn, terminalRow)]) continue;
        if (column < wholeColumns) {
            const ColourIndex* kept = samples_.data() + static_cast<std::size_t>(row * down) * layout_.width + column * across;
            const ColourIndex colour = kept[0];
            bool one = true;
            for (int part = 0; part < down; ++part, kept += layout_.width)
                for (int x = 0; x < across; ++x) one = one && kept[x] == colour;
            if (one) {
                show({colour, colour, -1, 0}, terminalColumn, terminalRow, out);
                continue;
            }
        }
        show(cellOf(column, row), terminalColumn, terminalRow, out);
    }
}

void CellRenderer::refreshCharacters(const TextLayer& text)
{
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        const TextLayer::Cell& cell = text.at(sources_[i] % TextLayer::columns, sources_[i] / TextLayer::columns);
        PlacedCharacter& character = characters_[i];
        character.code = cell.code;
        character.foreground = cell.foreground;
        character.background = cell.background;
    }
}

// A sub-pixel touches a text cell when the screen pixels under it meet the cell's 8 pixels across
// and its band's 16 down. What was marked before is kept as the second bit.
void CellRenderer::markNearText(const TextLayer& text)
{
    for (int y = nearArea_.y; y < nearArea_.bottom(); ++y)
        for (int x = nearArea_.x; x < nearArea_.right(); ++x) {
            std::uint8_t& near = nearText_[static_cast<std::size_t>(y) * layout_.width + x];
            near = static_cast<std::uint8_t>((near & nowNearText) << 1);
        }
    Rect marked;
    for (int textRow = 0; textRow < TextLayer::rows; ++textRow)
        for (int textColumn = 0; textColumn < TextLayer::columns; ++textColumn) {
            const TextLayer::Cell& cell = text.at(textColumn, textRow);
            if (!cell.holdsText()) continue;
            const int firstX = firstColumnOf_[static_cast<std::size_t>(textColumn * TextLayer::cellWidth)];
            const int lastX = lastColumnOf_[static_cast<std::size_t>((textColumn + 1) * TextLayer::cellWidth - 1)];
            const int top = std::max(0, int{cell.pixelRow});
            const int bottom = std::min(Screen::height, cell.pixelRow + TextLayer::cellHeight) - 1;
            const int firstY = firstRowOf_[static_cast<std::size_t>(top)], lastY = lastRowOf_[static_cast<std::size_t>(bottom)];
            for (int y = firstY; y <= lastY; ++y)
                for (int x = firstX; x <= lastX; ++x) nearText_[static_cast<std::size_t>(y) * layout_.width + x] |= nowNearText;
            marked = unitedOf(marked, {firstX, firstY, lastX - firstX + 1, lastY - firstY + 1});
        }
    nearArea_ = unitedOf(markedArea_, marked);
    markedArea_ = marked;
}

// Each sub-pixel is sampled again only where its own screen pixels changed; its cell's other half
// is as shown.
void CellRenderer::renderDamage(const Screen& screen, const Damage& damage, std::string& out)
{
    if (damage.empty()) return;
    const int down = layout_.down();
    const int firstRow = firstRowOf_[static_cast<std::size_t>(damage.top())] / down;
    const int lastRow = lastRowOf_[static_cast<std::size_t>(damage.bottom())] / down;
    for (int row = firstRow; row <= lastRow; ++row) {
        RowRanges ranges;
        ranges.fill({0, -1});
        bool any = false;
        for (int part = 0; part < down; ++part) {
            const int y = row * down + part;
            if (y >= layout_.height) break;
            ranges[static_cast<std::size_t>(part)] = damagedColumns(damage, y);
            any = any || ranges[static_cast<std::size_t>(part)].first <= ranges[static_cast<std::size_t>(part)].last;
        }
        if (any) renderRow(screen, row, ranges, out);
    }
}

// Exactly the sub-pixel columns over the damaged screen columns of sub-pixel row y.
CellRenderer::ColumnRange CellRenderer::damagedColumns(const Damage& damage, int y) const
{
    const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
    const Rect damaged = damage.bounds(rows.first, rows.end);
    if (damaged.empty()) return {0, -1};
    return {firstColumnOf_[static_cast<std::size_t>(damaged.x)], lastColumnOf_[static_cast<std::size_t>(damaged.x + damaged.width - 1)]};
}

CellRenderer::Cell CellRenderer::blockCell(const Screen& screen, int terminalColumn, int terminalRow)
{
    if (!inPicture(terminalColumn, terminalRow)) return {Black, Black, -1, 0};
    const int column = terminalColumn - layout_.column;
    const int row = terminalRow - layout_.row;
    for (int y = row * layout_.down(); y < std::min(layout_.height, (row + 1) * layout_.down()); ++y)
        for (int x = column * layout_.across(); x < std::min(layout_.width, (column + 1) * layout_.across()); ++x)
            samples_[static_cast<std::size_t>(y) * layout_.width + x] = sample(screen, x, y);
    return cellOf(column, row);
}

bool CellRenderer::inPicture(int terminalColumn, int terminalRow) const
{
    return terminalColumn >= layout_.column && terminalColumn < layout_.column + layout_.columns() &&
           terminalRow >= layout_.row && terminalRow < layout_.row + layout_.rows();
}

namespace {

// The set bits of a cell's pattern, without a library call where the processor's own count may
// not be assumed.
int bitsSet(unsigned pattern)
{
    int bits = 0;
    for (; pattern != 0; pattern &= pattern - 1) ++bits;
    return bits;
}

// How many of a cell's sub-pixels show each colour.
struct CellCounts {
    std::array<std::uint8_t, 16> counts{};
    std::uint16_t present = 0;
    void add(ColourIndex colour)
    {
        ++counts[colour & 0x0F];
        present = static_cast<std::uint16_t>(present | 1u << (colour & 0x0F));
    }
    // Of the colours present but `except`, the one most (or fewest) sub-pixels show; of equals,
    // the first met in `order`.
    ColourIndex most(const ColourIndex* order, int count, ColourIndex except) const { return pick(order, count, except, true); }
    ColourIndex fewest(const ColourIndex* order, int count, ColourIndex except) const { return pick(order, count, except, false); }

private:
    ColourIndex pick(const ColourIndex* order, int count, ColourIndex except, bool most) const
    {
        ColourIndex best = 0xFF;
        for (int i = 0; i < count; ++i) {
            const ColourIndex colour = order[i];
            if (colour == except || colour == best) continue;
            if (best == 0xFF || (most ? counts[colour] > counts[best] : counts[colour] < counts[best])) best = colour;
        }
        return best;
    }
};

}  // namespace

CellRenderer::Cell CellRenderer::cellOf(int column, int row) const
{
    const int across = layout_.across(), down = layout_.down();
    std::array<ColourIndex, 6> colours{};
    const int count = across * down;
    for (int part = 0; part < count; ++part) {
        const int x = column * across + part % across;
        const int y = row * down + part / across;
        colours[static_cast<std::size_t>(part)] =
            x < layout_.width && y < layout_.height ? samples_[static_cast<std::size_t>(y) * layout_.width + x] & 0x0F : ColourIndex{Black};
    }
    // Most cells show one colour or two, which need no counting.
    const ColourIndex first = colours[0];
    ColourIndex other = 0xFF;
    SubPixelPattern others = 0;  // the sub-pixels not in the first one's colour
    bool more = false;
    for (int part = 1; part < count; ++part) {
        const ColourIndex colour = colours[static_cast<std::size_t>(part)];
        if (colour == first) continue;
        others = static_cast<SubPixelPattern>(others | 1u << part);
        if (other == 0xFF) other = colour;
        else more = more || colour != other;
    }
    if (others == 0) return {first, first, -1, 0};
    if (!more) return twoColourCell(first, other, others, count);
    CellCounts counts;
    for (int part = 0; part < count; ++part) counts.add(colours[static_cast<std::size_t>(part)]);
    // The second hand must not vanish where it crosses the dial or another hand.
    const ColourIndex foreground = (counts.present & (1u << LightRed)) ? ColourIndex{LightRed} : counts.fewest(colours.data(), count, 0xFF);
    const ColourIndex background = counts.most(colours.data(), count, foreground);
    SubPixelPattern pattern = 0;
    for (int part = 0; part < count; ++part)
        if (colours[static_cast<std::size_t>(part)] != background) pattern = static_cast<SubPixelPattern>(pattern | 1u << part);
    return {foreground, background, -1, pattern};
}

// Both colours show exactly; of equal shares the first sub-pixel takes the foreground.
CellRenderer::Cell CellRenderer::twoColourCell(ColourIndex first, ColourIndex other, SubPixelPattern others, int count) const
{
    const int otherCount = bitsSet(others);
    ColourIndex background = otherCount >= count - otherCount ? other : first;
    ColourIndex foreground = background == first ? other : first;
    if (noBrightBackgrounds_ && isBright(background) && !isBright(foreground)) std::swap(foreground, background);
    const auto wholeCell = static_cast<SubPixelPattern>((1u << count) - 1);
    return {foreground, background, -1, background == other ? static_cast<SubPixelPattern>(wholeCell & ~others) : others};
}

// Every cell of a row that the picture covers to its foot, each sub-pixel sampled afresh and each
// cell sent where the terminal does not show it already, as for a whole picture.
template <int across, int down>
void CellRenderer::renderWholeRowOf(const Screen& screen, int row, std::string& out)
{
    const int terminalRow = layout_.row + row;
    const int columns = std::min(layout_.columns(), terminalColumns_ - layout_.column);
    const int wholeColumns = std::min(columns, layout_.width / across);  // the cells no edge of the picture cuts
    for (int column = 0; column < columns; ++column) {
        const int terminalColumn = layout_.column + column;
        if (isCharacter_[indexOf(terminalColumn, terminalRow)]) continue;
        const int left = column * across;
        if (ColourIndex colour = Black; column < wholeColumns && oneColourCell<across, down>(screen, column, row, colour)) {
            fillCellSamples<across, down>(column, row, colour);
            show({colour, colour, -1, 0}, terminalColumn, terminalRow, out);
            continue;
        }
        for (int part = 0; part < down; ++part) {
            const int y = row * down + part;
            const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
            const ColourIndex* pixels = screen.row(rows.first).data();
            for (int x = left; x < std::min(left + across, layout_.width); ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * layout_.width + x;
                samples_[at] = sampleAt(screen, x, rows, pixels, nearText_[at]);
            }
        }
        show(cellOf(column, row), terminalColumn, terminalRow, out);
    }
}

// Every sub-pixel of the cell sampled as `colour`; whether any was sampled otherwise before.
template <int across, int down>
bool CellRenderer::fillCellSamples(int column, int row, ColourIndex colour)
{
    ColourIndex* kept = samples_.data() + static_cast<std::size_t>(row * down) * layout_.width + column * across;
    bool changed = false;
    for (int part = 0; part < down; ++part, kept += layout_.width)
        for (int x = 0; x < across; ++x) {
            changed = changed || kept[x] != colour;
            kept[x] = colour;
        }
    return changed;
}

// Whether every screen pixel under the cell is one colour and none of its sub-pixels is or was
// near text: then each of its sub-pixels shows that colour. A word a pixel row.
template <int across, int down>
bool CellRenderer::oneColourCell(const Screen& screen, int column, int row, ColourIndex& colour) const
{
    const std::uint64_t mask = cellWordMasks_[static_cast<std::size_t>(column)];
    if (mask == 0) return false;
    const std::uint8_t* near = nearText_.data() + static_cast<std::size_t>(row * down) * layout_.width + column * across;
    unsigned anyNear = 0;
    for (int part = 0; part < down; ++part, near += layout_.width)
        for (int x = 0; x < across; ++x) anyNear |= near[x];
    if (anyNear != 0) return false;
    const int top = sourceRows_[static_cast<std::size_t>(row * down)].first;
    const int end = sourceRows_[static_cast<std::size_t>(row * down + down - 1)].end;
    const ColourIndex* pixels = screen.row(top).data() + sourceColumns_[static_cast<std::size_t>(column * across)].first;
    const ColourIndex first = *pixels;
    const std::uint64_t pattern = eightOf(first);
    std::uint64_t differences = 0;
    for (int sy = top; sy < end; ++sy, pixels += Screen::width) differences |= eightPixels(pixels) ^ pattern;
    colour = first;
    return (differences & mask) == 0;
}

// The cells over the sub-pixel columns in `ranges`, each sub-pixel row sampled where its range
// holds it. The cell's other sub-pixels show what was last sampled there.
void CellRenderer::renderRow(const Screen& screen, int row, const RowRanges& ranges, std::string& out)
{
    // The shape fixed at compile time: the per-cell loops are a few bytes each.
    switch (layout_.symbols) {
    case CellSymbols::halfBlocks: return renderRowOf<1, 2>(screen, row, ranges, out);
    case CellSymbols::quadrants: return renderRowOf<2, 2>(screen, row, ranges, out);
    case CellSymbols::sextants: return renderRowOf<2, 3>(screen, row, ranges, out);
    case CellSymbols::spaces: return renderRowOf<1, 1>(screen, row, ranges, out);
    }
}

template <int across, int down>
void CellRenderer::renderRowOf(const Screen& screen, int row, const RowRanges& ranges, std::string& out)
{
    const int terminalRow = layout_.row + row;
    if (terminalRow >= terminalRows_) return;
    const int parts = std::min(down, layout_.height - row * down);  // the sub-pixel rows inside the picture
    int first = layout_.width, last = -1;
    for (int part = 0; part < parts; ++part) {
        const ColumnRange& range = ranges[static_cast<std::size_t>(part)];
        if (range.first > range.last) continue;
        first = std::min(first, range.first);
        last = std::max(last, range.last);
    }
    if (first > last) return;
    // Whether every sub-pixel row of the cells is brought up to date from `first` to `last`.
    bool sameRanges = true;
    for (int part = 0; part < parts; ++part)
        sameRanges = sameRanges && ranges[static_cast<std::size_t>(part)].first == first && ranges[static_cast<std::size_t>(part)].last == last;
    if (!shownFollowsSamples_ && sameRanges && parts == down && first == 0 && last == layout_.width - 1)
        return renderWholeRowOf<across, down>(screen, row, out);
    const int lastColumn = std::min(last / across, terminalColumns_ - 1 - layout_.column);
    for (int column = first / across; column <= lastColumn; ++column) {
        const int terminalColumn = layout_.column + column;
        if (isCharacter_[indexOf(terminalColumn, terminalRow)]) continue;
        const int left = column * across;
        // A sub-pixel away from text whose pixels did not change keeps its colour, so that a
        // cell of one colour may be read whole once what is shown follows the samples.
        const bool wholeCell = parts == down && left + across <= layout_.width &&
                               (shownFollowsSamples_ || (sameRanges && first <= left && left + across - 1 <= last));
        bool changed = !shownFollowsSamples_;
        if (ColourIndex colour = Black; wholeCell && oneColourCell<across, down>(screen, column, row, colour)) {
            if (fillCellSamples<across, down>(column, row, colour) || changed) show({colour, colour, -1, 0}, terminalColumn, terminalRow, out);
            continue;
        }
        for (int part = 0; part < parts; ++part) {
            const int y = row * down + part;
            const ColumnRange& range = ranges[static_cast<std::size_t>(part)];
            const SourceRange rows = sourceRows_[static_cast<std::size_t>(y)];
            const ColourIndex* pixels = screen.row(rows.first).data();
            for (int x = std::max(left, range.first); x <= std::min({left + across - 1, range.last, layout_.width - 1}); ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * layout_.width + x;
                const ColourIndex colour = sampleAt(screen, x, rows, pixels, nearText_[at]);
                changed = changed || colour != samples_[at];
                samples_[at] = colour;
            }
        }
        // A cell whose sub-pixels kept their colours shows what it showed.
        if (changed) show(cellOf(column, row), terminalColumn, terminalRow, out);
    }
}

void CellRenderer::send(const Cell& cell, int terminalColumn, int terminalRow, std::string& out)
{
    if (terminalRow != cursorRow_ || terminalColumn != cursorColumn_)
        appendCursorMove(out, originColumn_ + terminalColumn, originRow_ + terminalRow);
    appendCell(cell, out);
    cursorRow_ = terminalRow;
    cursorColumn_ = terminalColumn + 1;
}

void CellRenderer::appendCell(const Cell& cell, std::string& out)
{
    if (cell.code >= 0) {
        setColours(cell.foreground, cell.background, out);
        characterSet_.append(out, static_cast<std::uint8_t>(cell.code));
        return;
    }
    if (cell.pattern != 0) {
        // The opposite symbol on the colours swapped shows the same cell: whichever needs the
        // shorter colour change.
        if (colourChange(cell.background, cell.foreground).size() < colourChange(cell.foreground, cell.background).size() &&
            !(noBrightBackgrounds_ && isBright(cell.foreground))) {
            const auto wholeCell = static_cast<SubPixelPattern>((1u << shapeOf(layout_.symbols).count()) - 1);
            setColours(cell.background, cell.foreground, out);
            appendSymbol(out, layout_.symbols, static_cast<SubPixelPattern>(wholeCell & ~cell.pattern));
            return;
        }
        setColours(cell.foreground, cell.background, out);
        appendSymbol(out, layout_.symbols, cell.pattern);
        return;
    }
    if (noBrightBackgrounds_ && isBright(cell.background) && layout_.symbols != CellSymbols::spaces) {
        // No bright background to show it on: the console's own full block fills its cell.
        setColours(cell.background, background_ == 0xFF ? ColourIndex{Black} : background_, out);
        out += fullBlock;
        return;
    }
    // A block taken from a font need not fill its cell (st leaves a line below it): a space does.
    setBackground(cell.background, out);
    out += ' ';
}

const std::string& CellRenderer::colourChange(ColourIndex foreground, ColourIndex background) const
{
    static const std::string none;
    const bool newForeground = foreground != foreground_;
    const bool newBackground = background != background_;
    if (newForeground && newBackground) return bothSequences_[static_cast<std::size_t>(foreground & 0x0F) * 16 + (background & 0x0F)];
    if (newForeground) return foregroundSequences_[foreground & 0x0F];
    if (newBackground) return backgroundSequences_[background & 0x0F];
    return none;
}

void CellRenderer::setColours(ColourIndex foreground, ColourIndex background, std::string& out)
{
    out += colourChange(foreground, background);
    foreground_ = foreground;
    background_ = background;
}

void CellRenderer::setBackground(ColourIndex background, std::string& out)
{
    if (background == background_) return;
    out += backgroundSequences_[background & 0x0F];
    background_ = background;
}

}  // namespace dialclock
