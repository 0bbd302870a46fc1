#include "platform/terminal/SixelEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/terminal/AppendNumber.h"
#include "platform/terminal/EscapeSequences.h"
#include "screen/PixelWords.h"

namespace dialclock {

namespace {

constexpr int bandHeight = 6;
constexpr int shortestRun = 4;  // from here on "!count" is shorter than the repeated character
constexpr int colours = 16;

int percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

// "#i;2;r;g;b" for each palette colour: register i always holds palette colour i.
const std::array<std::string, colours>& colourRegisters()
{
    static const std::array<std::string, colours> registers = [] {
        std::array<std::string, colours> text;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const Rgb rgb = palette[i];
            std::string& entry = text[i];
            entry += '#';
            appendNumber(entry, static_cast<int>(i));
            entry += ";2;";
            appendNumber(entry, percent(rgb.red));
            entry += ';';
            appendNumber(entry, percent(rgb.green));
            entry += ';';
            appendNumber(entry, percent(rgb.blue));
        }
        return text;
    }();
    return registers;
}

// The writers below put text at `at` in a buffer made large enough beforehand, and return its end.

// Never longer than `count` characters.
char* putRun(char* at, char sixel, int count)
{
    if (count >= shortestRun) {
        *at++ = '!';
        at = putNumber(at, count);
        *at++ = sixel;
        return at;
    }
    if (count > 0) *at++ = sixel;
    if (count > 1) *at++ = sixel;
    if (count > 2) *at++ = sixel;
    return at;
}

static_assert(unpainted == 0xFF, "an unpainted pixel is all ones");

// The top bit of each byte of eight pixels that is painted.
std::uint64_t paintedBytes(std::uint64_t pixels) { return nonZeroBytes(~pixels); }

// One band of six pixel rows at a time: each colour's sixels by column, and the columns they
// span. Between bands every sixel is zero, so that a band clears only the columns it used.
class BandSixels {
public:
    void prepare(std::size_t width)
    {
        if (sixels_.size() < colours * width) sixels_.assign(colours * width, 0);
        width_ = width;
    }

    // Sorts the band's pixels into sixels, eight columns at a time: most are painted nowhere; of
    // the others, where all eight are of one colour from top to bottom (most of a whole picture)
    // each is one sixel, and otherwise (the thin lines of a patch) the painted pixels go one by one.
    void collect(const SixelBand& band)
    {
        present_ = 0;
        const int rows = band.count;
        const auto allRows = static_cast<std::uint8_t>((1 << rows) - 1);
        const auto end = static_cast<std::size_t>(band.end);
        // A band short of six rows repeats its top row, which changes neither test.
        const auto rowOf = [&](std::size_t r) { return band.rows[r < static_cast<std::size_t>(rows) ? r : 0]; };
        Words words;
        std::size_t x = static_cast<std::size_t>(band.first);
        for (; x + 8 <= end; x += 8) {
            for (std::size_t r = 0; r < bandHeight; ++r) words[r] = eightPixels(rowOf(r) + x);
            collectEight(words, x, rows, allRows);
        }
        if (x < end) {
            // The last few columns, made up to eight with unpainted ones.
            for (std::size_t r = 0; r < bandHeight; ++r) {
                std::array<ColourIndex, 8> pixels;
                pixels.fill(unpainted);
                std::copy(rowOf(r) + x, rowOf(r) + end, pixels.begin());
                words[r] = std::bit_cast<std::uint64_t>(pixels);
            }
            collectEight(words, x, rows, allRows);
        }
    }

    unsigned present() const { return present_; }

    // The band's lines, one per colour present, joined by carriage returns; clears their sixels.
    char* put(char* at)
    {
        bool firstLine = true;
        for (unsigned remaining = present_; remaining != 0; remaining &= remaining - 1) {
            const auto colour = static_cast<unsigned>(std::countr_zero(remaining));
            if (!firstLine) *at++ = '$';
            firstLine = false;
            *at++ = '#';
            at = putNumber(at, static_cast<int>(colour));
            at = putLine(at, sixels_.data() + colour * width_, first_[colour], end_[colour]);
        }
        return at;
    }

    // What a band's text can come to at most: every colour's line, with a run for each column.
    std::size_t longestText() const { return colours * (width_ + 4) + 1; }

private:
    using Words = std::array<std::uint64_t, bandHeight>;  // eight pixels of each row

    // A column of one colour from top to bottom is one sixel of it; in the others, each painted
    // pixel is a sixel of one row.
    void collectEight(const Words& words, std::size_t x, int rows, std::uint8_t allRows)
    {
        if ((words[0] & words[1] & words[2] & words[3] & words[4] & words[5]) == ~std::uint64_t{0}) return;
        const std::uint64_t top = words[0];
        const std::uint64_t mixed = nonZeroBytes((top ^ words[1]) | (top ^ words[2]) | (top ^ words[3]) | (top ^ words[4]) | (top ^ words[5]));
        if (mixed == 0 && top == eightOf(static_cast<ColourIndex>(top))) {
            markEight(static_cast<unsigned>(top) & 0x0F, x, allRows);  // painted: not all six rows were unpainted
            return;
        }
        markBytes(top, paintedBytes(top) & ~mixed, x, allRows);
        if (mixed == 0) return;
        for (int r = 0; r < rows; ++r) markBytes(words[static_cast<std::size_t>(r)], paintedBytes(words[static_cast<std::size_t>(r)]) & mixed, x, static_cast<std::uint8_t>(1 << r));
    }

    // Marks the pixels of `pixels` whose bytes' top bits are set in `which` with `bits`.
    void markBytes(std::uint64_t pixels, std::uint64_t which, std::size_t x, std::uint8_t bits)
    {
        for (; which != 0; which &= which - 1) {
            // The byte whose top bit is the lowest set, wherever it lies in memory.
            const int shift = std::countr_zero(which) & ~7;
            mark(static_cast<unsigned>(pixels >> shift) & 0x0F, x + static_cast<std::size_t>(pixelOfLowestByte(which)), bits);
        }
    }

    // mark() for the eight columns from x at once.
    void markEight(unsigned colour, std::size_t x, std::uint8_t bits)
    {
        std::uint8_t* sixels = sixels_.data() + colour * width_ + x;
        putEightPixels(sixels, eightPixels(sixels) | eightOf(bits));
        if ((present_ & (1u << colour)) == 0) {
            present_ |= 1u << colour;
            first_[colour] = x;
            end_[colour] = x + 8;
        } else {
            first_[colour] = std::min(first_[colour], x);
            end_[colour] = std::max(end_[colour], x + 8);
        }
    }

    void mark(unsigned colour, std::size_t x, std::uint8_t bits)
    {
        sixels_[colour * width_ + x] |= bits;
        if ((present_ & (1u << colour)) == 0) {
            present_ |= 1u << colour;
            first_[colour] = x;
            end_[colour] = x + 1;
        } else {
            first_[colour] = std::min(first_[colour], x);
            end_[colour] = std::max(end_[colour], x + 1);
        }
    }

    // Run-length coded from the band's left edge; blanks after the last sixel are left out.
    static char* putLine(char* at, std::uint8_t* line, std::size_t first, std::size_t end)
    {
        if (first > 0) at = putRun(at, '?', static_cast<int>(first));
        for (std::size_t x = first; x < end;) {
            const std::uint8_t bits = line[x];
            std::size_t next = x + 1;
            // Eight at a time along a run, as a whole picture's background makes long ones.
            for (const std::uint64_t same = eightOf(bits); next + 8 <= end;) {
                const std::uint64_t eight = eightPixels(line + next);
                if (eight != same) {
                    next += static_cast<std::size_t>(firstDifferingPixel(eight, same));
                    break;
                }
                next += 8;
            }
            while (next < end && line[next] == bits) ++next;
            at = putRun(at, static_cast<char>('?' + bits), static_cast<int>(next - x));
            x = next;
        }
        std::fill(line + first, line + end, std::uint8_t{0});
        return at;
    }

    std::vector<std::uint8_t> sixels_;  // colour by colour, a row of the band's columns each
    std::size_t width_ = 0;
    unsigned present_ = 0;  // a bit for each colour the band paints
    std::array<std::size_t, colours> first_{};
    std::array<std::size_t, colours> end_{};
};

}  // namespace

std::string encodeSixel(const IndexImage& image)
{
    std::string out;
    appendSixel(out, image);
    return out;
}

void appendSixel(std::string& out, const IndexImage& image)
{
    struct WholeImage final : SixelBands {
        explicit WholeImage(const IndexImage& image) : image(image) {}
        SixelBand band(int top, int count) override
        {
            SixelBand band{{}, count, 0, image.width};
            for (int r = 0; r < count; ++r)
                band.rows[static_cast<std::size_t>(r)] = image.pixels.data() + static_cast<std::size_t>(top + r) * image.width;
            return band;
        }
        const IndexImage& image;
    } whole(image);
    appendSixel(out, image.width, image.height, whole);
}

void appendSixel(std::string& out, int width, int height, SixelBands& source)
{
    // The bands go into a buffer of their own first: the registers before them are those of the
    // colours the bands used. The buffers are kept, so that once grown an image allocates nothing.
    thread_local BandSixels sixels;
    thread_local std::vector<char> bands;
    sixels.prepare(static_cast<std::size_t>(width));
    unsigned used = 0;
    std::size_t length = 0;
    for (int top = 0; top < height; top += bandHeight) {
        if (bands.size() < length + sixels.longestText()) bands.resize(std::max(2 * bands.size(), length + sixels.longestText()));
        const SixelBand band = source.band(top, std::min(bandHeight, height - top));
        char* const start = bands.data() + length;
        char* end = start;
        if (band.first < band.end) {
            sixels.collect(band);
            used |= sixels.present();
            end = sixels.put(start);
        }
        if (top + bandHeight < height) *end++ = '-';
        length += static_cast<std::size_t>(end - start);
    }
    // P2 = 1: pixels no colour sets keep what the terminal showed; raster attributes give the size.
    char header[40] = "\x1bP0;1;0q\"1;1;";
    char* end = header + std::strlen(header);
    end = putNumber(end, width);
    *end++ = ';';
    end = putNumber(end, height);
    out.append(header, end);
    const auto& registers = colourRegisters();
    for (unsigned remaining = used; remaining != 0; remaining &= remaining - 1)
        out += registers[static_cast<std::size_t>(std::countr_zero(remaining))];
    out.append(bands.data(), length);
    out += stringTerminator;
}

}  // namespace dialclock
