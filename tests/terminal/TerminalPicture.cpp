/*
 * Emulates a terminal in memory, so that tests can ask what a program's output would show. feed
 * walks the bytes and hands them to controlSequence, c1Control, glyph, kittyCommand or sixel,
 * which all act on one shared cursor, and the text goes into cells with the current colours. Kitty
 * images are kept apart by id, while sixel pixels are painted into one canvas. Output that breaks
 * a rule is recorded in problems_ and parsing goes on where it can. A control or string sequence
 * has to lie within one feed call, as no partial bytes are carried over; a kitty command may span
 * several chunks.
 */
#include "TerminalPicture.h"

#include <algorithm>

#include "BlockGlyphs.h"
#include "PngDecoding.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#ifdef DIALCLOCK_HAVE_LIBSIXEL
#include <sixel/sixel.h>
#endif

namespace dialclock::testing {

namespace {

// Reads semicolon-separated numbers, an empty field counting as 0: "5;10" gives {5, 10} and ";5"
// gives {0, 5}. Text without digits or semicolons gives an empty list, so callers can tell no
// parameter from an explicit 0. Other characters are skipped.
std::vector<int> numbersOf(std::string_view text)
{
    std::vector<int> numbers{0};
    bool any = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            numbers.push_back(0);
        }
    }
    if (!any && numbers.size() == 1) numbers.clear();
    return numbers;
}

// The palette index of ANSI colour `number` (0 to 15).
int paletteOfAnsi(int number)
{
    // ANSI numbers have red in bit 0 and blue in bit 2, and the palette has them the other way
    // round, so red 1 becomes 4 and blue 4 becomes 1. The bright bit, 8, stays in place.
    static constexpr int indices[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return indices[number & 15];
}

// Turns each four digits into three bytes. Characters outside the alphabet, '=' included, are
// skipped without an error; acceptsKittyChunk has checked the payload before it gets here.
std::vector<std::uint8_t> base64Decoded(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        if (value < 0) continue;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Three digits left over hold 18 bits, of which the low 2 are filler, so "TWE=" gives the two
    // bytes "Ma". Two digits hold 12 bits and give one byte after dropping 4.
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    }
    return out;
}

constexpr std::size_t maxKittyChunk = 4096;
constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An absent key and a key with an empty value look the same to callers.
std::string keyText(const std::map<std::string, std::string>& keys, const std::string& name)
{
    const auto it = keys.find(name);
    return it == keys.end() ? std::string{} : it->second;
}

// An absent key reads as 0, and a minus sign is accepted, which negative z values need.
int keyNumber(const std::map<std::string, std::string>& keys, const std::string& name)
{
    return std::atoi(keyText(keys, name).c_str());
}

}  // namespace

// Matches the exact colour, with no nearest match; -1 means the palette does not have it.
int paletteIndexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == Rgb{red, green, blue}) return static_cast<int>(i);
    return -1;
}

// canvasWidth_ is read while canvas_ is being built, so the class must declare it before canvas_;
// members are initialised in declaration order. The canvas holds one palette index per pixel,
// starting at 0.
TerminalPicture::TerminalPicture(int columns, int rows, int cellWidth, int cellHeight)
    : columns_(columns), rows_(rows), cellWidth_(cellWidth), cellHeight_(cellHeight), canvasWidth_(columns * cellWidth),
      cells_(static_cast<std::size_t>(columns) * rows), canvas_(static_cast<std::size_t>(canvasWidth_) * rows * cellHeight, 0),
      tabStops_(static_cast<std::size_t>(columns), false)
{
    // Stops start out at columns 8, 16, 24 and so on; column 0 has none.
    for (int column = 8; column < columns; column += 8) tabStops_[static_cast<std::size_t>(column)] = true;
}

std::vector<int> TerminalPicture::tabStops() const
{
    std::vector<int> columns;
    for (int column = 0; column < columns_; ++column)
        if (tabStops_[static_cast<std::size_t>(column)]) columns.push_back(column);
    return columns;
}

// Handles one control byte from 0x80 to 0x9F and returns the index at which feed goes on. feed
// calls it only outside UTF-8, where these bytes are not parts of longer characters.
std::size_t TerminalPicture::c1Control(std::string_view bytes, std::size_t i)
{
    ++c1Controls_;
    switch (static_cast<unsigned char>(bytes[i])) {
    case 0x88:
        // After a glyph in the last column the cursor stands at columns_, one past the end of
        // tabStops_, hence the check.
        if (column_ < columns_) tabStops_[static_cast<std::size_t>(column_)] = true;
        return i + 1;
    case 0x84: if (row_ + 1 < rows_) ++row_; return i + 1;
    case 0x85: column_ = 0; if (row_ + 1 < rows_) ++row_; return i + 1;
    case 0x8D: if (row_ > 0) --row_; return i + 1;
    // 0x9B is the one-byte form of ESC [, so the sequence is cut in the same way and goes to the
    // same controlSequence.
    case 0x9B: {
        std::size_t end = i + 1;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= bytes.size()) return bytes.size();
        controlSequence(bytes.substr(i + 1, end - i - 1), bytes[end]);
        return end + 1;
    }
    // Strings opened by a single byte are skipped up to their 0x9C terminator; their contents do
    // not reach kittyCommand or sixel. Without a terminator the rest of the input is consumed.
    case 0x90: case 0x9D: case 0x9E: case 0x9F: {
        const std::size_t end = bytes.find('\x9c', i + 1);
        return end == std::string_view::npos ? bytes.size() : end + 1;
    }
    default: return i + 1;
    }
}

void TerminalPicture::feed(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        // An escape that is the last byte does not enter this branch; it falls to the control
        // characters below and is passed over.
        if (c == '\x1b' && i + 1 < bytes.size()) {
            const char kind = bytes[i + 1];
            if (kind == '[') {
                // A control sequence runs up to its first byte from 0x40 to 0x7E, which names the
                // function; the bytes before it are the parameters.
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                if (end >= bytes.size()) break;
                controlSequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (kind == 'H') {
                if (column_ < columns_) tabStops_[static_cast<std::size_t>(column_)] = true;
                i += 2;
            } else if (kind == '_' || kind == 'P') {
                const std::size_t end = bytes.find("\x1b\\", i + 2);
                if (end == std::string_view::npos) {
                    problems_.push_back("an unterminated string sequence");
                    break;
                }
                // kittyCommand gets the body alone, while sixel gets the introducer and terminator
                // too, because its decoder reads the complete sequence.
                if (kind == '_') kittyCommand(bytes.substr(i + 2, end - i - 2));
                else sixel(bytes.substr(i, end + 2 - i));
                i = end + 2;
            } else {
                i += 2;
            }
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            if (c == '\r') column_ = 0;
            // A line feed keeps the column, and on the bottom row it does nothing: this terminal
            // does not scroll.
            if (c == '\n' && row_ + 1 < rows_) ++row_;
            if (c == '\t') {
                // Moves at least one column, so a tab on a stop goes on to the next one. With the
                // initial stops, column 3 leads to 8; with no stop ahead, the cursor ends on the
                // last column.
                do ++column_;
                while (column_ < columns_ - 1 && !tabStops_[static_cast<std::size_t>(column_)]);
            }
            ++i;
            continue;
        }
        if (!utf8_) {
            if (byte >= 0x80 && byte < 0xA0) i = c1Control(bytes, i);
            else glyph(bytes.substr(i++, 1));
            continue;
        }
        // The lead byte gives the length of the UTF-8 character: 0xC3 starts two bytes, 0xE2
        // three. Whatever its length, the character takes one cell.
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        glyph(bytes.substr(i, length));
        i += length;
    }
}

void TerminalPicture::controlSequence(std::string_view parameters, char final)
{
    if (!parameters.empty() && (parameters.front() == '?' || parameters.front() == '>')) return;  // modes, queries
    const std::vector<int> numbers = numbersOf(parameters);
    switch (final) {
    case 'H':
        // Positions arrive counted from 1 and are kept from 0: "5;10H" sets row 4, column 9, and a
        // bare H goes to the top left. Positions past the edge are kept as they are, and glyph
        // checks the bounds before writing.
        row_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
        column_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
        break;
    case 'J':
        if (!numbers.empty() && numbers[0] == 2) {
            // Erased cells take the current colours, not the defaults. The sixel canvas is cleared
            // as well, but kitty images stay until they are deleted or replaced, and the cursor
            // does not move.
            for (Cell& cell : cells_) cell = Cell{" ", foreground_, background_};
            std::fill(canvas_.begin(), canvas_.end(), 0);
        }
        break;
    case 'm': selectGraphicRendition(parameters); break;
    case 'g':
        // Without a parameter or with 0, the stop at the cursor goes; with 3, all of them go.
        if (numbers.empty() || numbers[0] == 0) {
            if (column_ < columns_) tabStops_[static_cast<std::size_t>(column_)] = false;
        } else if (numbers[0] == 3) {
            std::fill(tabStops_.begin(), tabStops_.end(), false);
        }
        break;
    default: break;
    }
}

void TerminalPicture::selectGraphicRendition(std::string_view parameters)
{
    std::vector<int> numbers = numbersOf(parameters);
    // A bare "m" means the same as "0m", a full reset.
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        // -1 stands for the terminal's default colour, which is distinct from every palette index.
        if (n == 0) foreground_ = background_ = -1;
        else if (n == 39) foreground_ = -1;
        else if (n == 49) background_ = -1;
        else if (n >= 30 && n <= 37) foreground_ = ansiColour(n - 30);
        else if (n >= 90 && n <= 97) foreground_ = ansiColour(n - 90 + 8);
        else if (n >= 40 && n <= 47) background_ = ansiColour(n - 40);
        else if (n >= 100 && n <= 107) background_ = ansiColour(n - 100 + 8);
        else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
            // Takes the form 38;2;red;green;blue, or 48 for the background, and stores the palette
            // index of that exact colour.
            const int index = paletteIndexOf(static_cast<std::uint8_t>(numbers[i + 2]), static_cast<std::uint8_t>(numbers[i + 3]),
                                             static_cast<std::uint8_t>(numbers[i + 4]));
            (n == 38 ? foreground_ : background_) = index;
            // Skips the arguments just used. Otherwise the zeros of 48;2;0;0;0 would be read as
            // resets and undo the colour.
            i += 4;
        }
    }
}

// With xtermColours_ set, just 0 and 15 match the palette. The others give -2, which is neither an
// index nor the default, so a picture drawn with them cannot pass for the right colours.
int TerminalPicture::ansiColour(int number) const
{
    constexpr int notOfThePalette = -2;
    if (!xtermColours_) return paletteOfAnsi(number);
    constexpr int white = 15;
    return number == 0 ? Black : number == 15 ? white : notOfThePalette;
}

// Writes one character at the cursor and moves on. The column stops at columns_ without wrapping,
// so further text on that row is dropped until the cursor is moved.
void TerminalPicture::glyph(std::string_view text)
{
    if (column_ < columns_ && row_ < rows_) {
        Cell& cell = cells_[static_cast<std::size_t>(row_) * columns_ + column_];
        const bool block = text != " " && blockGlyph(text);
        // blocksWritten carries over from the cell's old contents, so a block glyph drawn twice in
        // one cell counts 2. Writing a space keeps the count.
        cell = {std::string(text), foreground_, background_, cell.blocksWritten + (block ? 1 : 0)};
    }
    if (column_ < columns_) ++column_;
}

// Takes one chunk of a kitty graphics command, such as "Ga=T,f=24,m=1;" and base64 data. The first
// chunk's keys are kept as the command's keys and payloads are appended until a chunk comes
// without m=1; then finishKittyCommand runs on the whole.
void TerminalPicture::kittyCommand(std::string_view body)
{
    if (body.empty() || body.front() != 'G') return;
    const std::size_t split = body.find(';');
    // The keys lie between the leading G and the first semicolon. A command without a semicolon
    // has keys but no payload.
    const std::string_view control = body.substr(1, split == std::string_view::npos ? std::string_view::npos : split - 1);
    const std::string_view payload = split == std::string_view::npos ? std::string_view{} : body.substr(split + 1);
    std::map<std::string, std::string> keys;
    for (std::size_t start = 0; start < control.size();) {
        std::size_t end = control.find(',', start);
        if (end == std::string_view::npos) end = control.size();
        const std::string_view pair = control.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos) keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
        start = end + 1;
    }
    // Stored keys mean that an earlier chunk announced more, so this one continues that command.
    // That is why they must be cleared after the last chunk.
    const bool continuation = !kittyKeys_.empty();
    const bool more = keyText(keys, "m") == "1";
    if (!continuation) {
        kittyKeys_ = keys;
        kittyPayload_.clear();
        kittyDropped_ = false;
    }
    // Once a chunk is refused, the rest of its command is still read up to the last chunk but not
    // checked or stored. Those chunks would otherwise be taken for new commands, each with
    // problems of its own.
    if (!kittyDropped_ && !acceptsKittyChunk(keys, payload, more, continuation)) kittyDropped_ = true;
    if (!kittyDropped_) kittyPayload_ += payload;
    if (more) return;
    if (!kittyDropped_) finishKittyCommand();
    kittyKeys_.clear();
    kittyPayload_.clear();
}

// Checks one chunk against the protocol and reports the first rule it breaks. It relies on
// kittyCommand having stored the first chunk's keys already, since the action is read from there.
bool TerminalPicture::acceptsKittyChunk(const std::map<std::string, std::string>& keys, std::string_view payload, bool more,
                                        bool continuation)
{
    const std::string action = keyText(kittyKeys_, "a");
    // Queries are exempt from q=2 because their reply is wanted.
    if (action != "q" && keyText(keys, "q") != "2") {
        problems_.push_back("a kitty chunk without q=2, whose reply would arrive as keys");
        return false;
    }
    if (payload.size() > maxKittyChunk) {
        problems_.push_back("a kitty chunk of " + std::to_string(payload.size()) + " base64 bytes, more than 4096");
        return false;
    }
    // Four base64 digits make three whole bytes, so a chunk cut elsewhere would split a byte group
    // between chunks.
    if (more && payload.size() % 4 != 0) {
        problems_.push_back("a kitty chunk of " + std::to_string(payload.size()) + " base64 bytes, not a multiple of 4, before the last");
        return false;
    }
    // '=' pads the end of the last chunk only.
    const std::size_t stray = payload.find_first_not_of(base64Digits);
    // Accepts one or two '=' at the very end of the last chunk. For "TWE=" the first stray
    // character is at 3 and one character remains, all of it '=', so it passes.
    const bool padding = stray != std::string_view::npos && !more && payload.size() - stray <= 2 &&
                         payload.find_first_not_of('=', stray) == std::string_view::npos;
    if (stray != std::string_view::npos && !padding) {
        problems_.push_back("a kitty chunk that is not base64");
        return false;
    }
    // The rules below compare a later chunk with the first one, so a first chunk is done here.
    if (!continuation) return true;
    if (keys.count("a") != 0 && keyText(keys, "a") != action) {
        problems_.push_back("a kitty chunk of a=" + action + " that names a=" + keyText(keys, "a"));
        return false;
    }
    // Other actions may leave the action out of later chunks; a frame edit has to repeat it, along
    // with the same frame and image numbers.
    if (action == "f" && (keyText(keys, "a") != "f" || keyText(keys, "r").empty() || keyText(keys, "r") != keyText(kittyKeys_, "r") ||
                          keyText(keys, "i") != keyText(kittyKeys_, "i"))) {
        problems_.push_back("a frame edit whose later chunks do not name a=f, r= and i=: kitty 0.26.5 drops it");
        return false;
    }
    return true;
}

// Carries out a command whose chunks have all been accepted: a delete, a new image (T) or an edit
// of a stored one (f). The payload is decoded to three bytes per pixel before T and f part ways,
// so both accept the same formats.
void TerminalPicture::finishKittyCommand()
{
    const std::string action = keyText(kittyKeys_, "a");
    const int id = keyNumber(kittyKeys_, "i");
    if (action == "q") return;  // the program's query whether kitty graphics work
    if (action == "d") {
        const std::string what = keyText(kittyKeys_, "d");
        // Upper and lower case act alike here: one form removes the image with the given id, the
        // other removes all images.
        if (what == "I" || what == "i") images_.erase(id);
        else if (what == "A" || what == "a") images_.clear();
        else problems_.push_back("kitty delete d=" + what);
        return;
    }
    if (action != "T" && action != "f") {
        problems_.push_back("kitty action " + action);
        return;
    }
    if (action == "f" && !kittyFrameEditing_) {
        problems_.push_back("a frame edit, on a terminal that has no frame editing");
        return;
    }
    int width = keyNumber(kittyKeys_, "s");
    int height = keyNumber(kittyKeys_, "v");
    const std::vector<std::uint8_t> packed = base64Decoded(kittyPayload_);
    std::vector<std::uint8_t> rgb;
    const std::string format = keyText(kittyKeys_, "f");
    if (format == "100") {
        // A PNG gives its own size; compressed as well, it would need S=, which the clock never sends.
        if (!keyText(kittyKeys_, "o").empty()) {
            problems_.push_back("a kitty PNG compressed again");
            return;
        }
        DecodedPng png = decodePalettePng(packed);
        if (!png.problem.empty()) {
            problems_.push_back(png.problem);
            return;
        }
        width = png.width;
        height = png.height;
        rgb = std::move(png.rgb);
    } else {
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        // uncompress takes the buffer's capacity in size and leaves the number of bytes written
        // there. The data must fill the buffer exactly: a 10 by 4 image needs 120 bytes, and both
        // more and fewer are refused.
        uLongf size = static_cast<uLongf>(rgb.size());
        if (keyText(kittyKeys_, "o") != "z" || format != "24" ||
            uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != rgb.size()) {
            problems_.push_back("a kitty payload that does not inflate to its size");
            return;
        }
    }
    if (action == "T") {
        // Recorded as a problem, but the image is still placed.
        if (keyText(kittyKeys_, "C") != "1") problems_.push_back("a kitty image that moves the cursor");
        const int offsetX = keyNumber(kittyKeys_, "X");
        const int offsetY = keyNumber(kittyKeys_, "Y");
        // With c= or r= the image is stretched to the far edge of its last cell, so the offset
        // comes off the size: c=3 with cells 8 wide and X=2 shows 24 - 2 = 22 pixels.
        const int shownWidth = keyText(kittyKeys_, "c").empty() ? width : keyNumber(kittyKeys_, "c") * cellWidth_ - offsetX;
        const int shownHeight = keyText(kittyKeys_, "r").empty() ? height : keyNumber(kittyKeys_, "r") * cellHeight_ - offsetY;
        if (offsetX >= cellWidth_ || offsetY >= cellHeight_) problems_.push_back("a kitty image offset past its cell");
        if (oneImageACell_) {
            const CellSpan placed = cellSpan(column_, row_, offsetX, offsetY, shownWidth, shownHeight);
            // A new image removes those that start in the same cell and those whose cells all lie
            // within its own. One that only overlaps it in part stays. This has to run before the
            // new image is stored, or it would remove itself.
            std::erase_if(images_, [&](const auto& entry) {
                const KittyImage& old = entry.second;
                const CellSpan span = cellSpan(old.column, old.row, old.offsetX, old.offsetY, old.shownWidth, old.shownHeight);
                const bool sameCell = old.column == column_ && old.row == row_;
                const bool withinCells = span.left >= placed.left && span.top >= placed.top && span.right <= placed.right &&
                                         span.bottom <= placed.bottom;
                return sameCell || withinCells;
            });
        }
        // An image with the same id is replaced. The growing placement number lets kittyPixel put
        // the later of two images with equal z on top.
        images_[id] = KittyImage{width, height, column_, row_, offsetX, offsetY, keyNumber(kittyKeys_, "z"), ++kittyPlacements_,
                                 std::move(rgb), shownWidth, shownHeight};
        return;
    }
    auto it = images_.find(id);
    if (it == images_.end()) {
        problems_.push_back("an edit of a missing kitty image");
        return;
    }
    KittyImage& image = it->second;
    const int left = keyNumber(kittyKeys_, "x");
    const int top = keyNumber(kittyKeys_, "y");
    // The patch must fit inside the stored image, because the copy below does not check its
    // bounds.
    if (left + width > image.width || top + height > image.height) {
        problems_.push_back("a kitty edit outside its image");
        return;
    }
    // Copied row by row, as patch and image differ in width: in an image 100 wide, a patch at x=10
    // puts row y at pixel (top + y) * 100 + 10.
    for (int y = 0; y < height; ++y)
        std::memcpy(&image.rgb[(static_cast<std::size_t>(top + y) * image.width + left) * 3], &rgb[static_cast<std::size_t>(y) * width * 3],
                    static_cast<std::size_t>(width) * 3);
}

// Gives the cells a pixel rectangle touches, with right and bottom exclusive and rounded up. An
// offset of 2 and a width of 15 in cells 8 wide reach pixel 17, so (2 + 15 + 7) / 8 = 3 columns.
TerminalPicture::CellSpan TerminalPicture::cellSpan(int column, int row, int offsetX, int offsetY, int width, int height) const
{
    return {column, row, column + (offsetX + width + cellWidth_ - 1) / cellWidth_, row + (offsetY + height + cellHeight_ - 1) / cellHeight_};
}

// Returns the red, green and blue bytes of the topmost image at a screen pixel, or null where
// there is none. The pointer leads into the image's own storage, so it does not outlive a change
// to images_.
const std::uint8_t* TerminalPicture::kittyPixel(int x, int y) const
{
    const KittyImage* top = nullptr;
    int left = 0, upper = 0;
    for (const auto& [id, image] : images_) {
        const int imageLeft = image.column * cellWidth_ + image.offsetX;
        const int imageTop = image.row * cellHeight_ + image.offsetY;
        if (x < imageLeft || y < imageTop || x >= imageLeft + image.shownWidth || y >= imageTop + image.shownHeight) continue;
        // The higher z wins, and between equals the later placement.
        if (top && (image.z < top->z || (image.z == top->z && image.order < top->order))) continue;
        top = &image;
        left = imageLeft;
        upper = imageTop;
    }
    if (!top) return nullptr;
    // Scales back from shown to stored pixels, rounding down: pixel 7 of an image 10 wide shown at
    // 20 is column 3. Since x stays below the shown size, the result stays inside the image.
    const int imageX = (x - left) * top->width / top->shownWidth, imageY = (y - upper) * top->height / top->shownHeight;
    return &top->rgb[(static_cast<std::size_t>(imageY) * top->width + imageX) * 3];
}

// Tells which palette colour lies behind a cell's text: the cell's own background if it has one,
// otherwise the colour of the kitty images there. The result is -2 when the cell is not one even
// colour or a background would cover an image.
int TerminalPicture::shownBackground(int column, int row) const
{
    constexpr int misdrawn = -2;
    const Cell& shown = cell(column, row);
    const bool imageBelowText = std::any_of(images_.begin(), images_.end(), [](const auto& entry) { return entry.second.z < 0; });
    // An image with negative z lies below the text, where a cell's own background hides it. On a
    // terminal with frame editing one such image anywhere is enough to make a cell with a
    // background count as misdrawn.
    if (shown.background >= 0) return kittyFrameEditing_ && imageBelowText ? misdrawn : shown.background;
    int colour = -1;
    for (int y = row * cellHeight_; y < (row + 1) * cellHeight_; ++y)
        for (int x = column * cellWidth_; x < (column + 1) * cellWidth_; ++x) {
            const std::uint8_t* rgb = kittyPixel(x, y);
            // The first pixel decides: without an image there the cell shows the default, -1. If
            // it has one, a gap at a later pixel means that the image covers the cell only in
            // part.
            if (!rgb) return x == column * cellWidth_ && y == row * cellHeight_ ? -1 : misdrawn;
            const int index = paletteIndexOf(rgb[0], rgb[1], rgb[2]);
            if (x == column * cellWidth_ && y == row * cellHeight_) colour = index;
            else if (index != colour) return misdrawn;
        }
    return colour;
}

void TerminalPicture::sixel([[maybe_unused]] std::string_view whole)
{
#ifdef DIALCLOCK_HAVE_LIBSIXEL
    // The decoder takes a pointer to non-const bytes, so it gets a copy.
    std::string bytes(whole);
    unsigned char* pixels = nullptr;
    unsigned char* colours = nullptr;
    int width = 0, height = 0, count = 0;
    if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &pixels, &width,
                                      &height, &colours, &count, nullptr))) {
        problems_.push_back("a sixel image libsixel cannot decode");
        return;
    }
    ++sixelImages_;
    // The raster attributes give the height; a decoder may round it up to whole bands.
    if (const std::size_t raster = bytes.find('"'); raster != std::string::npos) {
        // The raster attributes run from the quote to the first '#', and the fourth number is the
        // height: "1;1;640;100 gives 100, where whole bands of six rows would give 102.
        const std::vector<int> numbers = numbersOf(std::string_view(bytes).substr(raster + 1, bytes.find('#', raster) - raster - 1));
        if (numbers.size() == 4) height = std::min(height, numbers[3]);
    }
    // P2 = 1: a pixel no sixel sets keeps what the canvas showed (libsixel decodes it as 255).
    const std::vector<int> parameters = numbersOf(std::string_view(bytes).substr(2, bytes.find('q') - 2));
    // The introducer's parameters stand between ESC P and q; in "0;1;0" the second is 1, so unset
    // pixels are kept.
    const bool unsetKept = parameters.size() >= 2 && parameters[1] == 1;
    constexpr unsigned char unset = 255;
    const int left = column_ * cellWidth_;
    const int top = row_ * cellHeight_;
    // The image starts at the top left of the cursor's cell, and whatever reaches past the right
    // or bottom edge is cut off.
    for (int y = 0; y < height && top + y < rows_ * cellHeight_; ++y)
        for (int x = 0; x < width && left + x < canvasWidth_; ++x) {
            // Rows are as wide as the decoded image, not the canvas, so the two indices use
            // different widths.
            const unsigned char pixel = pixels[static_cast<std::size_t>(y) * width + x];
            if (unsetKept && pixel == unset) {
                ++sixelPixelsLeft_;
                continue;
            }
            canvas_[static_cast<std::size_t>(top + y) * canvasWidth_ + left + x] = pixel;
            ++sixelPixelsSet_;
        }
    // The decoder allocated both buffers and leaves them to its caller; the pixels have been
    // copied to the canvas by now.
    std::free(pixels);
    std::free(colours);
#else
    // The canvas and the image count stay unchanged in this build.
    problems_.push_back("sixel output, but no libsixel to decode it");
#endif
}

}  // namespace dialclock::testing
