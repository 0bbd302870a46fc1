#include "platform/terminal/TerminalDisplay.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/terminal/CursorMove.h"
#include "platform/terminal/DamageRectangles.h"
#include "platform/terminal/EscapeSequences.h"
#include "platform/terminal/KittyEncoder.h"
#include "platform/terminal/SixelEncoder.h"
#include "platform/terminal/TextPlacement.h"
#include "screen/PixelWords.h"
#include "screen/Screen.h"

namespace dialclock {

namespace {

// What a key poll returns once the terminal is gone, so that the clock ends.
constexpr char terminalGoneKey[] = "\x04";


// The kitty picture lies deep below the text, so an error report written later stays readable;
// each patch lies one above the last. Both stay above the cells' background colours, which kitty
// draws over images lower than INT32_MIN / 2.
constexpr int kittyPictureDepth = -1'000'000;
// Patches are images of their own, ids from here on; after this many the picture is sent anew,
// so that the terminal never holds many.
constexpr int firstKittyPatchId = 3;
constexpr int kittyPatchLimit = 120;
// What one more kitty command costs, in pixels of the picture: its keys and its PNG's chunks come
// to about 165 bytes, as much as some 15,000 unchanged pixels compress to, and its encoding takes
// as long as about 850 pixels do. Half this would cover a quarter fewer pixels for a ninth more
// bytes; this covers a few per cent fewer than greedily merged bands did, for no more bytes.
constexpr int kittyCommandCost = 4096;
// Bands of an edit, in screen rows: the cost of choosing among them grows with their number.
constexpr int kittyEditBand = 4;
// The colours under the characters that stand beside the picture (the banner's row), below it.
constexpr int kittyTextBackingId = firstKittyPatchId + kittyPatchLimit;
constexpr int kittyTextBackingDepth = kittyPictureDepth - 1;

// Every cell black: erased, then written over as black spaces, as far as the picture's area
// reaches (every cell of a terminal no larger than the largest picture). A terminal that erases in
// its own default colour (GNU screen) would leave the area round the picture white, and a terminal
// that keeps stale pixels of an old picture beside the new one (mlterm after a resize) loses them.
// Beyond that area, only on a terminal larger than any useful picture, the erase alone makes the
// cells black where the terminal erases in the colour set (xterm, kitty, tmux, the Linux console):
// writing each of them would cost as much as the terminal is large.
void appendBlackScreen(std::string& out, const Rect& painted)
{
    out += resetToBlackBackground;
    out += eraseScreen;
    for (int row = painted.y; row < painted.y + painted.height; ++row) {
        appendCursorMove(out, painted.x, row);
        out.append(static_cast<std::size_t>(painted.width), ' ');
    }
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, TerminalEnvironment environment, Options options)
    : environment_(std::move(environment)), characterSet_(environment_.codeset), options_(options), link_(fd, options_.ownsFd),
      capabilities_(link_.capabilities()), state_(fd)
{
    if (!characterSet_.isUtf8()) link_.readSingleByteCharacters();
}

TerminalDisplay::~TerminalDisplay()
{
    restoreStartMode();
}

bool TerminalDisplay::enterGraphicsMode(const Screen& screen)
{
    if (!environment_.isUsable() || !link_.open()) return false;
    if (!state_.enter()) return false;
    screen_ = &screen;
    link_.detectCapabilities(environment_, options_.replyWait);
    chooseMode();
    wait_.start(options_.clockChange);
    repaintAll_ = true;
    firstPictureHeld_ = false;
    return true;
}

bool TerminalDisplay::chooseMode()
{
    const TerminalSize size = link_.measure(environment_);
    const int sixelWidth = capabilities_.sixelMaxWidth, sixelHeight = capabilities_.sixelMaxHeight;
    const bool sixelLimited = sixelWidth > 0 && sixelHeight > 0;
    const int sixelScale = sixelLimited ? std::min(sixelWidth / Screen::width, sixelHeight / Screen::height) : 0;
    std::optional<PixelLayout> pixels = pixelLayout(size);
    if (!pixels) pixels = reducedPixelLayout(size);
    std::optional<PixelLayout> sixelPixels = sixelLimited && sixelScale < 1 ? std::nullopt : pixelLayout(size, sixelScale);
    if (!sixelPixels) sixelPixels = sixelLimited ? reducedPixelLayout(size, sixelWidth, sixelHeight) : reducedPixelLayout(size);
    Mode mode = Mode::cells;
    PixelLayout layout;
    if (capabilities_.kittyGraphics && pixels) {
        mode = Mode::kitty;
        layout = *pixels;
    } else if (capabilities_.sixel && sixelPixels) {
        mode = Mode::sixel;
        layout = *sixelPixels;
    }
    // The same picture in the same place keeps what the renderers remember of it.
    if (mode == mode_ && size == size_ && layout == pixels_) return false;
    mode_ = mode;
    size_ = size;
    pixels_ = layout;
    cells_.reset();
    reduced_.reset();
    characters_.clear();
    sixelSent_.clear();
    if (mode_ == Mode::kitty)
        state_.setCleanup(capabilities_.editsKittyFrames() ? kittyDelete(1) + kittyDelete(2) + kittyDelete(kittyTextBackingId)
                                                           : kittyDeleteAll);
    if (mode_ == Mode::cells) {
        // A terminal larger than the largest picture gives the cells only the part round it.
        const CellWindow window = cellWindow(size_);
        cells_.emplace(cellLayout(window.size, symbolsToDraw()), window.size.columns, window.size.rows, cellColours(),
                       environment_.isLinuxConsole(), characterSet_);
        cells_->placeAt(window.column, window.row);
        paintedCells_ = {window.column, window.row, window.size.columns, window.size.rows};
    } else {
        paintedCells_ = pictureSurroundings(size_, pixels_.columns, pixels_.rows + 1);
    }
    if (mode_ != Mode::cells && pixels_.reduced())
        reduced_.emplace(pixels_.reducedWidth, pixels_.reducedHeight);
    return true;
}

// The finest symbols the terminal draws, where its character set has them at all.
CellSymbols TerminalDisplay::symbolsToDraw() const
{
    return characterSet_.hasBlockSymbols() ? drawnCellSymbols(environment_, capabilities_) : CellSymbols::spaces;
}

CellColours TerminalDisplay::cellColours() const
{
    return showsTrueColour(environment_, capabilities_) ? CellColours::trueColour : CellColours::ansi16;
}

// A reduced picture shows its text as characters too: in each block the glyph's pixels win over
// their background, so the glyphs thicken and '0' comes within a pixel of '8' (or is the same)
// even a little below full size.
bool TerminalDisplay::showsTextAsCharacters() const { return mode_ == Mode::cells || reduced_; }

void TerminalDisplay::present()
{
    if (!screen_ || link_.gone() || !state_.entered()) return;
    if (!link_.flushOutput()) {
        // The terminal has not taken the last frame: skip this one, repaint once it has.
        repaintAll_ = true;
        return;
    }
    if (mode_ == Mode::kitty && imageId_ == 0 && !firstPictureHeld_) {
        // The first picture is the bare blue fill, presented before the font is read; the dial
        // follows at once. One whole image of the finished picture is sent instead, at the next
        // present or when the program first waits or reads.
        firstPictureHeld_ = true;
        return;
    }
    // One buffer for every frame: once it has grown, a pass allocates nothing here.
    frame_.clear();
    imagedCells_.clear();
    if (capabilities_.synchronizedOutput) frame_ += synchronizedStart;
    const std::size_t nothing = frame_.size();
    const int every = options_.wholePictureEvery;
    if (every > 0 && framesSinceWholePicture_ >= every) repaintAll_ = true;
    const bool whole = repaintAll_;
    if (whole) wholePicture(frame_);
    else changedPicture(frame_);
    repaintAll_ = false;
    if (frame_.size() == nothing) return;
    framesSinceWholePicture_ = whole ? 0 : framesSinceWholePicture_ + 1;
    if (capabilities_.synchronizedOutput) frame_ += synchronizedEnd;
    link_.send(frame_);
    link_.sendDueQueries();
}

void TerminalDisplay::wholePicture(std::string& out)
{
    appendBlackScreen(out, paintedCells_);
    if (reduced_) {
        reduced_->rebuild(*screen_);
        placeCharacters();
        blankUnderCharacters(reduced_->area());
    }
    if (mode_ != Mode::kitty && imageId_ != 0) {
        out += kittyDeleteAll;  // a resize took the pixels away
        imageId_ = 0;
        kittyPatches_ = 0;
        kittyTextBacking_ = {};
    }
    switch (mode_) {
    case Mode::kitty:
        replaceKittyPicture(out);
        backKittyText(out, true);
        break;
    case Mode::sixel:
        appendSixelPatch(out, 0, 0, pixels_.columns, pixels_.rows);
        rememberSentScreen();
        break;
    case Mode::cells: cells_->render(*screen_, true, out); break;
    case Mode::none: break;
    }
    appendCharactersOverPicture(out, true);
    out += cursorHome;
    charactersMoved_ = false;
}

void TerminalDisplay::changedPicture(std::string& out)
{
    const Damage& damage = screen_->damage();
    const bool textChanged = screen_->text().changed();
    if (damage.empty() && !textChanged) return;
    if (reduced_ && textChanged) {
        // Text that changed in place is blanked with the pixels reduced again below.
        placeCharacters();
        if (charactersMoved_) blankUnderCharacters(reduced_->area());
    }
    const std::size_t start = out.size();
    switch (mode_) {
    case Mode::kitty:
        if (!damage.empty()) kittyChanges(out, damage);
        if (charactersMoved_ && reduced_ && capabilities_.editsKittyFrames()) editCharacterCells(out);
        break;
    case Mode::sixel: {
        // Cell rows in screen pixels, rounded down, so each band is a whole number of cells.
        const int band = std::max(1, pixels_.cellHeight * Screen::height / pixels_.height());
        damageRectangles(damage, band, sixelAreas_);
        for (const Rect& area : sixelAreas_) {
            // The area in the picture's pixels: enlarged, or as the reduced picture redrew it.
            Rect shown{area.x * pixels_.scale, area.y * pixels_.scale, area.width * pixels_.scale, area.height * pixels_.scale};
            if (reduced_) shown = updateReduced(area);
            if (shown.empty()) continue;
            const int firstColumn = shown.x / pixels_.cellWidth;
            const int firstRow = shown.y / pixels_.cellHeight;
            const int endColumn = std::min(pixels_.columns, (shown.x + shown.width + pixels_.cellWidth - 1) / pixels_.cellWidth);
            const int endRow = std::min(pixels_.rows, (shown.y + shown.height + pixels_.cellHeight - 1) / pixels_.cellHeight);
            // The rest of the picture is on the terminal already: where it stays under an image,
            // only what changed is painted.
            appendSixelPatch(out, firstColumn, firstRow, endColumn, endRow, !sixelSent_.empty());
            imagedCells_.push_back({pixels_.column + firstColumn, pixels_.row + firstRow, endColumn - firstColumn, endRow - firstRow});
        }
        noteDamageSent();
        break;
    }
    case Mode::cells: cells_->render(*screen_, false, out); break;
    case Mode::none: break;
    }
    if (reduced_ && textChanged && mode_ == Mode::kitty) backKittyText(out, false);
    charactersMoved_ = false;
    // The characters that changed, and those an image was just placed over, go again.
    if (out.size() > start || (reduced_ && textChanged)) appendCharactersOverPicture(out, false);
    if (out.size() > start) out += cursorHome;
}

// A new image under the other id, the old one and its patches deleted in the same write: no flicker.
void TerminalDisplay::replaceKittyPicture(std::string& out)
{
    const int previous = imageId_;
    imageId_ = previous == 1 ? 2 : 1;
    appendCursorMove(out, pixels_.column, pixels_.row);
    imagedCells_.push_back({pixels_.column, pixels_.row, pixels_.columns, pixels_.rows});
    if (reduced_) kitty_.transmitImage(out, reduced_->image(), imageId_, kittyPictureDepth);
    else kitty_.transmit(out, *screen_, pixels_.scale, imageId_, kittyPictureDepth);
    if (previous != 0) appendKittyDelete(out, previous);
    for (int patch = 0; patch < kittyPatches_; ++patch) appendKittyDelete(out, firstKittyPatchId + patch);
    kittyPatches_ = 0;
    kittyPatchAreas_.assign(static_cast<std::size_t>(pixels_.columns) * pixels_.rows, Rect{});
    // Room for the next time, when the deletes of a full set of patches come with the picture,
    // and for a picture a little larger.
    const std::size_t room = out.size() + kittyPatchLimit * 32;
    if (out.capacity() < room) out.reserve(room + room / 2);
    link_.reserveOutput(room);
}

// kitty edits the shown image in place. Other terminals with its protocol get each changed
// rectangle as a small image over the picture, at its cell and the pixel offset within it.
void TerminalDisplay::kittyChanges(std::string& out, const Damage& damage)
{
    std::vector<Rect>& areas = kittyAreas_;
    // A patch covers whole cells, so its bands are cell rows (in screen rows: a reduced picture's
    // rounded down); an edit's are a few pixel rows.
    const int band = capabilities_.editsKittyFrames() ? kittyEditBand
                     : reduced_                       ? std::max(1, pixels_.cellHeight * Screen::height / pixels_.height())
                                                      : std::max(1, pixels_.cellHeight / pixels_.scale);
    cheapestDamageRectangles(damage, band, kittyCommandCost, areas);
    if (reduced_) {
        // From here on the areas are the reduced picture's pixels that changed.
        std::size_t kept = 0;
        for (const Rect& area : areas)
            if (const Rect changed = updateReduced(area); !changed.empty()) areas[kept++] = changed;
        areas.resize(kept);
    }
    if (capabilities_.editsKittyFrames()) {
        for (const Rect& area : areas) {
            if (reduced_) kitty_.editImage(out, reduced_->image(), area, imageId_);
            else kitty_.edit(out, *screen_, area, pixels_.scale, imageId_);
        }
        return;
    }
    if (kittyPatches_ + std::ssize(areas) > kittyPatchLimit) {
        replaceKittyPicture(out);
        return;
    }
    for (const Rect& area : areas) placeKittyPatch(out, area);
}

// `area` (the picture's pixels: the reduced picture's, or the screen's before enlarging) as an
// image over the picture, widened to whole cells, so that a terminal that keeps or drops images
// by the cells they cover (Konsole) never uncovers part of an older patch.
void TerminalDisplay::placeKittyPatch(std::string& out, const Rect& area)
{
    const int scale = reduced_ ? 1 : pixels_.scale;
    const int firstColumn = area.x * scale / pixels_.cellWidth;
    const int firstRow = area.y * scale / pixels_.cellHeight;
    const int endColumn = std::min(pixels_.columns, ((area.x + area.width) * scale + pixels_.cellWidth - 1) / pixels_.cellWidth);
    const int endRow = std::min(pixels_.rows, ((area.y + area.height) * scale + pixels_.cellHeight - 1) / pixels_.cellHeight);
    Rect cells{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
    // Konsole keeps one image a cell: a patch takes the place of the last one placed at its
    // cell, which could uncover older ones. So each patch covers every earlier one of its cell.
    Rect& covered = kittyPatchAreas_[static_cast<std::size_t>(firstRow) * pixels_.columns + firstColumn];
    if (!covered.empty()) cells = cells.united(covered);
    covered = cells;
    appendCursorMove(out, pixels_.column + cells.x, pixels_.row + cells.y);
    imagedCells_.push_back({pixels_.column + cells.x, pixels_.row + cells.y, cells.width, cells.height});
    Rect pixels{cells.x * pixels_.cellWidth, cells.y * pixels_.cellHeight, cells.width * pixels_.cellWidth, cells.height * pixels_.cellHeight};
    const int id = firstKittyPatchId + kittyPatches_, z = kittyPictureDepth + 1 + kittyPatches_;
    if (reduced_) {
        // The cells the picture covers only in part get its part of them, as the picture did.
        const IndexImage& image = reduced_->image();
        pixels.width = std::min(pixels.width, image.width - pixels.x);
        pixels.height = std::min(pixels.height, image.height - pixels.y);
        kitty_.placeImagePart(out, image, pixels, id, z);
    } else {
        kitty_.placeEnlarged(out, *screen_, pixels, scale, id, z);
    }
    ++kittyPatches_;
}

Rect TerminalDisplay::updateReduced(const Rect& area)
{
    const Rect changed = reduced_->update(*screen_, area);
    if (!changed.empty()) blankUnderCharacters(changed);
    return changed;
}

// The characters of the screen's text in the places the pixel picture gives them, when its glyphs
// would be too small to read.
void TerminalDisplay::placeCharacters()
{
    // Two lists that swap keep their room: placing the text every second allocates nothing.
    characters_.swap(charactersBefore_);
    characters_.clear();
    if (!showsTextAsCharacters() || mode_ == Mode::cells) return;
    const ScreenArea area{pixels_.column, pixels_.row, double(pixels_.width()) / pixels_.cellWidth,
                          double(pixels_.height()) / pixels_.cellHeight};
    placeText(screen_->text(), area, size_.columns, size_.rows, characters_, characterSources_);
    const auto samePlace = [](const PlacedCharacter& a, const PlacedCharacter& b) {
        return a.column == b.column && a.row == b.row && a.background == b.background;
    };
    charactersMoved_ = charactersMoved_ ||
                       !std::equal(charactersBefore_.begin(), charactersBefore_.end(), characters_.begin(), characters_.end(), samePlace);
}

// The blanked cells reach beyond what changed on the screen: an image edited in place gets them too.
void TerminalDisplay::editCharacterCells(std::string& out)
{
    const IndexImage& image = reduced_->image();
    for (std::size_t first = 0; first < characters_.size();) {
        std::size_t end = first + 1;
        while (end < characters_.size() && characters_[end].row == characters_[first].row &&
               characters_[end].column == characters_[end - 1].column + 1)
            ++end;
        const int left = std::max(0, (characters_[first].column - pixels_.column) * pixels_.cellWidth);
        const int top = std::max(0, (characters_[first].row - pixels_.row) * pixels_.cellHeight);
        const int right = std::min(image.width, (characters_[end - 1].column + 1 - pixels_.column) * pixels_.cellWidth);
        const int bottom = std::min(image.height, (characters_[first].row + 1 - pixels_.row) * pixels_.cellHeight);
        if (right > left && bottom > top) kitty_.editImage(out, image, {left, top, right - left, bottom - top}, imageId_);
        first = end;
    }
}

// The glyphs' own pixels go too, wherever they lie: the cells the characters land on need not
// cover them.
void TerminalDisplay::blankUnderCharacters(const Rect& within)
{
    if (characters_.empty()) return;
    // The screen pixels the blocks of the reduced pixels `within` stand for: the rest of the
    // picture was blanked before and has not been reduced again.
    const Rect first = reduced_->block(within.x, within.y), last = reduced_->block(within.x + within.width - 1, within.y + within.height - 1);
    const Rect source{first.x, first.y, last.x + last.width - first.x, last.y + last.height - first.y};
    const TextLayer& text = screen_->text();
    for (int row = 0; row < TextLayer::rows; ++row)
        for (int column = 0; column < TextLayer::columns; ++column)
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

// The characters over the picture: every one after a whole picture (`everything`), else those
// that differ from the ones last written in their place and those on cells an image was placed
// over in this frame (imagedCells_), which may have hidden them. The cursor moves only where a
// character does not follow the one written before it, and the colours only where they change.
void TerminalDisplay::appendCharactersOverPicture(std::string& out, bool everything)
{
    const CellColours colours = cellColours();
    const bool backedByImages = kittyImagesBackText();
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
            out += "\x1b[";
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

// While kitty (0.26) shows an image below the text, it draws every cell background of a colour of
// its own wrongly, on the image and beside it alike: blue (0, 0, 170) comes out as (0, 0, 57) on
// the picture and as (63, 0, 0) beside it. Cells of the default background show what lies under
// them. So there the characters keep the default background, and images give them their colour:
// the picture, blanked under them, and a backing image below it for those beside the picture.
bool TerminalDisplay::kittyImagesBackText() const { return mode_ == Mode::kitty && capabilities_.editsKittyFrames(); }

// One image of the cells from the first to the last character that the picture does not cover,
// each in its character's background, black between them; sent again only when it changes.
void TerminalDisplay::backKittyText(std::string& out, bool always)
{
    if (!kittyImagesBackText()) return;
    const int cellWidth = pixels_.cellWidth, cellHeight = pixels_.cellHeight;
    const auto onPicture = [&](const PlacedCharacter& character) {
        const int left = (character.column - pixels_.column) * cellWidth, top = (character.row - pixels_.row) * cellHeight;
        return left >= 0 && top >= 0 && left + cellWidth <= pixels_.width() && top + cellHeight <= pixels_.height();
    };
    int firstColumn = size_.columns, firstRow = size_.rows, endColumn = 0, endRow = 0;
    for (const PlacedCharacter& character : characters_) {
        if (onPicture(character)) continue;
        firstColumn = std::min(firstColumn, character.column);
        firstRow = std::min(firstRow, character.row);
        endColumn = std::max(endColumn, character.column + 1);
        endRow = std::max(endRow, character.row + 1);
    }
    IndexImage& backing = kittyNextBacking_;
    backing.width = backing.height = 0;
    backing.pixels.clear();
    if (endColumn > firstColumn && endRow > firstRow) {
        backing.width = (endColumn - firstColumn) * cellWidth;
        backing.height = (endRow - firstRow) * cellHeight;
        backing.pixels.assign(static_cast<std::size_t>(backing.width) * backing.height, Black);
        for (const PlacedCharacter& character : characters_) {
            if (onPicture(character)) continue;
            const int left = (character.column - firstColumn) * cellWidth, top = (character.row - firstRow) * cellHeight;
            for (int y = top; y < top + cellHeight; ++y)
                std::fill_n(backing.pixels.begin() + static_cast<std::ptrdiff_t>(y) * backing.width + left, cellWidth,
                            character.background);
        }
    }
    const bool same = backing.width == kittyTextBacking_.width && backing.height == kittyTextBacking_.height &&
                      backing.pixels == kittyTextBacking_.pixels && firstColumn == kittyTextBackingColumn_ &&
                      firstRow == kittyTextBackingRow_;
    if (same && !always) return;
    if (!kittyTextBacking_.pixels.empty()) appendKittyDelete(out, kittyTextBackingId);
    std::swap(kittyTextBacking_, backing);
    kittyTextBackingColumn_ = firstColumn;
    kittyTextBackingRow_ = firstRow;
    if (kittyTextBacking_.pixels.empty()) return;
    appendCursorMove(out, firstColumn, firstRow);
    imagedCells_.push_back({firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow});
    kitty_.transmitImage(out, kittyTextBacking_, kittyTextBackingId, kittyTextBackingDepth);
}

// What a whole sixel picture showed, for the patches that follow to paint only what differs.
void TerminalDisplay::rememberSentScreen()
{
    if (reduced_) {
        sixelSent_.clear();
        return;
    }
    sixelSent_.resize(static_cast<std::size_t>(Screen::width) * Screen::height);
    for (int y = 0; y < Screen::height; ++y)
        std::copy_n(screen_->row(y).begin(), Screen::width, sixelSent_.begin() + static_cast<std::ptrdiff_t>(y) * Screen::width);
}

void TerminalDisplay::releaseHeldPicture()
{
    if (mode_ == Mode::kitty && imageId_ == 0 && firstPictureHeld_) present();
}

namespace {

// A patch at one image pixel a screen pixel, over pixels the terminal keeps, made a band at a
// time: the damaged screen pixels that differ from what was sent, noted as sent as they go; all
// else unpainted. Eight pixels at a time, as most damaged pixels are as they were.
class ChangedPixelBands final : public SixelBands {
public:
    ChangedPixelBands(const Screen& screen, std::vector<ColourIndex>& sent, std::vector<ColourIndex>& rows, int left, int top, int width)
        : screen_(screen), sent_(sent), rows_(rows), left_(left), top_(top), width_(width), endSource_(std::min(Screen::width, left + width))
    {
        if (rows_.size() < 6 * stride()) rows_.resize(6 * stride());
    }

    SixelBand band(int top, int count) override
    {
        // The screen columns each row can have changed in, and those of the whole band.
        std::array<int, 6> first{}, end{};
        int bandFirst = endSource_, bandEnd = left_;
        for (int r = 0; r < count; ++r) {
            const int y = top_ + top + r;
            if (y >= Screen::height) {
                first[r] = end[r] = left_;  // black below the screen, as sent
                continue;
            }
            const Damage::Span& damaged = screen_.damage().row(y);
            first[r] = std::clamp(damaged.first, left_, std::max(left_, endSource_));
            end[r] = std::clamp(damaged.last + 1, first[r], std::max(first[r], endSource_));
            if (first[r] < end[r]) {
                bandFirst = std::min(bandFirst, first[r]);
                bandEnd = std::max(bandEnd, end[r]);
            }
        }
        SixelBand band{{}, count, bandFirst - left_, bandEnd - left_};
        for (int r = 0; r < count; ++r) {
            ColourIndex* line = rows_.data() + static_cast<std::size_t>(r) * stride();
            band.rows[static_cast<std::size_t>(r)] = line;
            if (bandFirst < bandEnd) changedPixels(line, top_ + top + r, std::max(first[r], bandFirst), std::min(end[r], bandEnd), bandFirst, bandEnd);
        }
        return band;
    }

private:
    // A row of the patch and room for eight pixels more.
    std::size_t stride() const { return static_cast<std::size_t>(width_) + 8; }

    // Row `y`'s pixels from screen column `from` to `to` into `line`, which starts at the patch's
    // left edge; only those from `first` to `end` can have changed. Left to right, so that what
    // a run of eight unpainted writes beyond its end is written again, or lies in the row's room.
    void changedPixels(ColourIndex* line, int y, int first, int end, int from, int to) const
    {
        const auto at = [&](int x) { return line + (x - left_); };
        const auto unpaint = [&](int x, int stop) {
            for (; x < stop; x += 8) putEightPixels(at(x), ~std::uint64_t{0});
        };
        if (first >= end) {
            unpaint(from, to);
            return;
        }
        unpaint(from, first);
        const ColourIndex* now = screen_.row(y).data();
        ColourIndex* sent = sent_.data() + static_cast<std::size_t>(y) * Screen::width;
        // The last eight may reach past the damage, where pixels are as sent, and past the band,
        // where they are left as sent and come out unpainted.
        int x = first;
        for (; x < end && x + 8 <= Screen::width; x += 8) {
            const std::uint64_t shown = eightPixels(now + x), wasSent = eightPixels(sent + x);
            std::uint64_t painted = ~std::uint64_t{0};
            if (shown != wasSent) {
                std::uint64_t changed = differingBytes(shown, wasSent);
                if (to - x < 8) changed &= firstPixels(to - x);
                painted = (shown & changed) | ~changed;
                putEightPixels(sent + x, (shown & changed) | (wasSent & ~changed));
            }
            putEightPixels(at(x), painted);
        }
        for (; x < end; ++x) {
            *at(x) = now[x] != sent[x] ? now[x] : unpainted;
            sent[x] = now[x];
        }
        unpaint(x, to);
    }

    const Screen& screen_;
    std::vector<ColourIndex>& sent_;
    std::vector<ColourIndex>& rows_;
    const int left_, top_, width_, endSource_;
};

}  // namespace

// Whole cells of the picture, so a terminal that blanks the rest of a partly covered cell never
// does; the cells' parts beyond the picture are black.
void TerminalDisplay::appendSixelPatch(std::string& out, int firstColumn, int firstRow, int endColumn, int endRow, bool damagedOnly)
{
    // One image for every patch: once it has grown, a patch allocates nothing for its pixels.
    IndexImage& image = sixelImage_;
    image.width = (endColumn - firstColumn) * pixels_.cellWidth;
    image.height = (endRow - firstRow) * pixels_.cellHeight;
    if (image.width <= 0 || image.height <= 0) return;
    const int left = firstColumn * pixels_.cellWidth;
    const int top = firstRow * pixels_.cellHeight;
    const int scale = pixels_.scale;
    if (!reduced_ && damagedOnly && scale == 1 && capabilities_.keepsPixelsUnderSixels()) {
        ChangedPixelBands bands(*screen_, sixelSent_, sixelBand_, left, top, image.width);
        appendCursorMove(out, pixels_.column + firstColumn, pixels_.row + firstRow);
        appendSixel(out, image.width, image.height, bands);
        return;
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (reduced_) {
        const IndexImage& source = reduced_->image();
        for (int y = 0; y < image.height; ++y) {
            ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
            for (int x = 0; x < image.width; ++x)
                line[x] = left + x < source.width && top + y < source.height ? source.at(left + x, top + y) : ColourIndex{Black};
        }
        appendCursorMove(out, pixels_.column + firstColumn, pixels_.row + firstRow);
        appendSixel(out, image);
        return;
    }
    // The screen column of each image column, worked out once for all rows.
    std::vector<int>& sourceColumns = sixelColumns_;
    sourceColumns.resize(static_cast<std::size_t>(image.width));
    for (int x = 0; x < image.width; ++x) sourceColumns[static_cast<std::size_t>(x)] = (left + x) / scale;
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = (top + y) / scale;
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (sourceY >= Screen::height) {
            std::fill(line, line + image.width, Black);
            continue;
        }
        const auto row = screen_->row(sourceY);
        if (y > 0 && (top + y - 1) / scale == sourceY) {
            std::copy(line - image.width, line, line);  // the same screen row as the line above
            continue;
        }
        if (scale == 1) {
            // Pixel for pixel: the part on the screen copied whole, black beyond it.
            const int onScreen = std::clamp(Screen::width - left, 0, image.width);
            if (onScreen > 0) std::copy_n(row.begin() + left, onScreen, line);
            std::fill(line + onScreen, line + image.width, Black);
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            const int sourceX = sourceColumns[static_cast<std::size_t>(x)];
            line[x] = sourceX < Screen::width ? row[static_cast<std::size_t>(sourceX)] : ColourIndex{Black};
        }
    }
    if (damagedOnly && capabilities_.keepsPixelsUnderSixels()) leaveUnchangedPixels(image, left, top);
    appendCursorMove(out, pixels_.column + firstColumn, pixels_.row + firstRow);
    appendSixel(out, image);
}

// Marks the pixels of the patch whose screen pixels are as last sent `unpainted`, for a terminal
// that keeps what lies under a sixel image. Only damaged screen pixels can differ; each screen row
// is looked at once, however many lines of the patch it makes. What was sent is the screen as it
// was before this pass, noted only after its last patch (noteDamageSent): where a cell edge cuts
// through an enlarged pixel, its parts lie in two patches, and the second must paint its part too.
void TerminalDisplay::leaveUnchangedPixels(IndexImage& image, int left, int top) const
{
    const int scale = pixels_.scale;
    const int firstSource = left / scale;
    const int endSource = std::min(Screen::width, (left + image.width + scale - 1) / scale);
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = (top + y) / scale;
        ColourIndex* line = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        if (sourceY >= Screen::height) {
            std::fill(line, line + image.width, unpainted);  // black below the screen, as sent
            continue;
        }
        if (y > 0 && (top + y - 1) / scale == sourceY) {
            std::copy(line - image.width, line, line);
            continue;
        }
        const Damage::Span& damaged = screen_->damage().row(sourceY);
        const int first = std::max(firstSource, damaged.first);
        const int end = std::max(first, std::min(endSource, damaged.last + 1));
        const ColourIndex* now = screen_->row(sourceY).data();
        const ColourIndex* sent = sixelSent_.data() + static_cast<std::size_t>(sourceY) * Screen::width;
        // The patch's pixels of screen column x: the image columns x * scale - left onwards.
        const auto pixelsOf = [&](int x) { return std::clamp(x * scale - left, 0, image.width); };
        std::fill(line, line + pixelsOf(first), unpainted);
        std::fill(line + pixelsOf(end), line + image.width, unpainted);
        for (int x = first; x < end; ++x) {
            if (now[x] != sent[x]) continue;
            if (scale == 1) line[x - left] = unpainted;
            else std::fill(line + pixelsOf(x), line + pixelsOf(x + 1), unpainted);
        }
    }
}

// The damaged screen pixels as the patches of this pass sent them.
void TerminalDisplay::noteDamageSent()
{
    if (sixelSent_.empty()) return;
    const Damage& damage = screen_->damage();
    for (int y = std::max(0, damage.top()); y <= std::min(Screen::height - 1, damage.bottom()); ++y) {
        const Damage::Span& damaged = damage.row(y);
        if (damaged.empty()) continue;
        const int first = std::max(0, damaged.first), end = std::min(Screen::width, damaged.last + 1);
        if (first < end)
            std::copy(screen_->row(y).begin() + first, screen_->row(y).begin() + end,
                      sixelSent_.begin() + static_cast<std::ptrdiff_t>(y) * Screen::width + first);
    }
}

void TerminalDisplay::idle(std::chrono::nanoseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wait_.begin();
    if (link_.gone() || !state_.entered()) {
        // Nothing to wait on: a hung-up terminal is always readable and would make this spin.
        IdleWait::pause(limit);
        return;
    }
    releaseHeldPicture();
    if (link_.hasKey()) return;
    const std::chrono::nanoseconds timeout = link_.shortestWait(deadline - std::chrono::steady_clock::now());
    const IdleWait::Woken woken = wait_.wait(link_.fd(), link_.outputPending(), state_.signalFd(), timeout);
    link_.noteInputSeen(woken.ready < 0 || woken.readable);
    if (woken.ready <= 0 || woken.timer) {
        link_.giveUpOnIncompleteInput();
        link_.sendDueQueries();
    }
    if (woken.ready <= 0) return;
    if (woken.hungUp) {
        link_.hangUp();  // every further poll would return at once
        return;
    }
    if (woken.writable) {
        if (link_.flushOutput() && repaintAll_) present();
        link_.sendDueQueries();
    }
    if (woken.signalled) repaintAfterSignal(state_.takeEvents());
    if (woken.clockChanged) wait_.rearmClockChange();  // the clock was set: the caller reads it again at once
}

void TerminalDisplay::repaintAfterSignal(TerminalState::Event event)
{
    if (event == TerminalState::Event::none) return;
    if (event == TerminalState::Event::resized) link_.askSizeAgain();
    layOutAgain(event == TerminalState::Event::continued);
}

// Chooses the mode and places the picture for the terminal as it is now; repaints when anything
// changed, or `always`.
void TerminalDisplay::layOutAgain(bool always)
{
    if (!chooseMode() && !always) return;
    repaintAll_ = true;
    present();
}

std::string TerminalDisplay::pollKey()
{
    if (link_.gone()) return terminalGoneKey;
    if (!state_.entered()) return {};
    releaseHeldPicture();
    link_.readWaitingInput();
    link_.giveUpOnIncompleteInput();
    if (link_.takeSizeAnswer()) {
        layOutAgain(false);
        link_.sendDueQueries();
    }
    if (link_.hasKey()) return link_.takeKey();
    if (link_.gone()) return terminalGoneKey;
    return {};
}

void TerminalDisplay::restoreStartMode()
{
    if (!state_.entered()) return;
    constexpr std::string_view lastKittyChunk = "\x1b_Gm=0,q=2;\x1b\\";
    link_.finishOutput(options_.lastFrameWait, mode_ == Mode::kitty ? lastKittyChunk : std::string_view{});
    state_.leave();
    wait_.stop();
    screen_ = nullptr;
    mode_ = Mode::none;
    imageId_ = 0;
    kittyPatches_ = 0;
    kittyTextBacking_ = {};
}

bool TerminalDisplay::coversConsole() const
{
    // The terminal is opened as /dev/tty, whose device number is not the terminal's own: both are
    // the same terminal when each is the controlling terminal of this process.
    return state_.entered() && tcgetsid(link_.fd()) >= 0 && tcgetsid(STDOUT_FILENO) >= 0;
}

std::unique_ptr<DisplayDevice> openTerminalDisplay()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    TerminalDisplay::Options options;
    options.ownsFd = true;
    return std::make_unique<TerminalDisplay>(fd, TerminalEnvironment::fromProcess(), options);
}

}  // namespace dialclock
