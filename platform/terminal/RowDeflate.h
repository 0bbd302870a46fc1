#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dialclock {

// A zlib stream (RFC 1950) of an image's scanlines, all of one length, as one deflate block
// (RFC 1951) in whichever of the fixed codes or codes made for it is shorter. Made for pictures of
// a few colours whose rows mostly repeat the rows above, as a clock face's do. At each place it
// copies, greedily and one step lazy, the longest of: the copy it used last, what stands one byte
// back (a run), or one or two scanlines back (the row repeated when the picture is enlarged, and
// the row before), and else the best of the last 16 places that began with the same four bytes.
// Only places where those four bytes are not all one go into that search: where the picture's
// lines and letters are, so a hand drawn a pixel further along a few rows down is found whole,
// while runs of background cost a compare per copy. Nor do the places inside a copy from a row or
// a byte before: those bytes are in the search already, where they were copied from. On the
// clock's pieces that writes a little less than zlib's level 6 in well under its time.
//
// One writer keeps its buffers from one stream to the next: once they have grown to the largest
// image, writing allocates nothing but what `out` needs.
class RowDeflate {
public:
    // Room for streams of up to `bytes` bytes, so that none of them allocates.
    void reserve(std::size_t bytes);
    // Starts a stream of scanlines of `scanlineBytes` bytes each.
    void start(std::size_t scanlineBytes);
    // The next `repeat` scanlines, each these bytes.
    void add(const std::uint8_t* scanline, int repeat = 1);
    // Room for the next scanline, to be written there and then counted by addWritten(), which
    // spares copying it in; valid until the next call.
    std::uint8_t* nextScanline();
    void addWritten(int repeat = 1);
    // Appends the whole stream to `out`.
    void finish(std::string& out);

    struct Code {
        std::uint16_t bits = 0;  // reversed: deflate sends a code from its top bit
        std::uint8_t length = 0;
    };
    // The symbols of a code that a block uses, in order.
    template <std::size_t n>
    struct UsedSymbols {
        std::array<std::uint16_t, n> symbols;
        std::size_t count = 0;
    };

private:
    // The hash of four bytes: 1024 places, 4 KB, which a second's sleep leaves mostly out of the
    // cache; the clock's pictures fill few of them.
    static constexpr int hashBits = 10;
    static std::size_t hashAt(const std::uint8_t* at);

    struct Token {
        std::uint16_t length;    // 0: a literal
        std::uint16_t value;     // the literal, or the copy's distance
        std::uint8_t distanceSymbol;
    };
    // A dynamic block's header, planned before it is written.
    struct Header {
        int literals = 257, distances = 1, orderCount = 4, runCount = 0;
        std::array<std::pair<std::uint8_t, std::uint8_t>, 286 + 30> runs;  // code-length symbol, extra bits' value
        std::array<std::uint8_t, 19> codeLengths;
        std::array<Code, 19> lengthCodes;
    };

    void findCopies();
    void putBits(std::uint32_t bits, int count);
    void putTokens(const Code* literals, const Code* distances);
    std::size_t planHeader(const UsedSymbols<286>& literals, const UsedSymbols<30>& distances);
    void putHeader();

    std::size_t scanline_ = 0;
    std::vector<std::uint8_t> data_;  // the scanlines so far
    std::size_t size_ = 0;            // of data_ in use
    std::vector<Token> tokens_;
    std::size_t tokenCount_ = 0;
    std::array<std::uint32_t, 286> literalCounts_{};
    std::array<std::uint32_t, 30> distanceCounts_{};
    std::array<std::uint64_t, 5> literalsUsed_{};   // a bit for each literal and length symbol counted
    std::array<std::uint64_t, 1> distancesUsed_{};  // and for each distance symbol
    std::array<Code, 286> literalCodes_{};
    std::array<Code, 30> distanceCodes_{};
    std::vector<std::uint32_t> heads_ = std::vector<std::uint32_t>(std::size_t{1} << hashBits);  // by hash of 4 bytes: base_ + where last seen
    // For each place chained, how far back the one before it with its hash is, 0 for none in the
    // window: two bytes a place, as the window is 32 KB, keep fewer of them out of the cache.
    std::vector<std::uint16_t> earlier_;
    std::uint32_t base_ = 1;  // where this stream's first byte counts from in heads_
    Header header_;
    std::uint8_t* put_ = nullptr;  // where the next whole bytes go
    std::uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

}  // namespace dialclock
