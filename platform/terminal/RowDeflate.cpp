#include "platform/terminal/RowDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "screen/PixelWords.h"

namespace dialclock {

namespace {

constexpr int maximumCopy = 258;
constexpr int shortestCopy = 3;
constexpr long window = 32768;
constexpr int endOfBlock = 256;
constexpr long chainLength = 16;  // places of the same hash tried at most
constexpr std::size_t lazyBelow = 16;  // a copy this short is checked against the one a byte on

// Deflate's length symbols 257 to 285: the shortest length of each, and its extra bits.
constexpr std::array<int, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Its distance symbols 0 to 29, the same way.
constexpr std::array<int, 30> distanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                              193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<int, 19> lengthCodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

using Code = RowDeflate::Code;

constexpr std::uint16_t reversed(std::uint32_t code, int bits)
{
    std::uint32_t out = 0;
    for (int i = 0; i < bits; ++i) out |= ((code >> i) & 1u) << (bits - 1 - i);
    return static_cast<std::uint16_t>(out);
}

constexpr std::array<Code, 288> makeFixedLiterals()
{
    std::array<Code, 288> codes{};
    for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
        if (symbol < 144) codes[symbol] = {reversed(0x30 + symbol, 8), 8};
        else if (symbol < 256) codes[symbol] = {reversed(0x190 + symbol - 144, 9), 9};
        else if (symbol < 280) codes[symbol] = {reversed(symbol - 256, 7), 7};
        else codes[symbol] = {reversed(0xC0 + symbol - 280, 8), 8};
    }
    return codes;
}
constexpr std::array<Code, 288> fixedLiterals = makeFixedLiterals();

constexpr std::array<Code, 30> makeFixedDistances()
{
    std::array<Code, 30> codes{};
    for (std::uint32_t symbol = 0; symbol < 30; ++symbol) codes[symbol] = {reversed(symbol, 5), 5};
    return codes;
}
constexpr std::array<Code, 30> fixedDistances = makeFixedDistances();

constexpr std::array<std::uint8_t, 259> makeLengthSymbols()
{
    std::array<std::uint8_t, 259> symbols{};
    for (int length = 3; length <= 258; ++length) {
        int symbol = 0;
        while (symbol + 1 < 29 && lengthBase[static_cast<std::size_t>(symbol + 1)] <= length) ++symbol;
        symbols[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(symbol);
    }
    return symbols;
}
constexpr std::array<std::uint8_t, 259> lengthSymbols = makeLengthSymbols();

// Each distance's symbol: distances 1 to 256 by themselves, longer ones by 128 at a time (every
// symbol from 16 on spans a multiple of 128), as zlib keeps them.
constexpr std::array<std::uint8_t, 512> makeDistanceSymbols()
{
    std::array<std::uint8_t, 512> symbols{};
    for (std::size_t symbol = 0; symbol < distanceBase.size(); ++symbol) {
        const int end = symbol + 1 < distanceBase.size() ? distanceBase[symbol + 1] : 32769;
        for (int d = distanceBase[symbol]; d < end; d += d <= 256 ? 1 : 128)
            symbols[static_cast<std::size_t>(d <= 256 ? d - 1 : 256 + ((d - 1) >> 7))] = static_cast<std::uint8_t>(symbol);
    }
    return symbols;
}
constexpr std::array<std::uint8_t, 512> distanceSymbols = makeDistanceSymbols();

int distanceSymbol(int distance)
{
    return distanceSymbols[static_cast<std::size_t>(distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7))];
}

// How many bytes from `a` and `b` agree, up to `limit`.
std::size_t agreeing(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit)
{
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        const std::uint64_t x = eightPixels(a + n), y = eightPixels(b + n);
        if (x != y) return n + static_cast<std::size_t>(firstDifferingPixel(x, y));
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

template <std::size_t n>
using UsedSymbols = RowDeflate::UsedSymbols<n>;

template <std::size_t n>
UsedSymbols<n> usedIn(const std::array<std::uint32_t, n>& counts)
{
    UsedSymbols<n> used;
    for (std::size_t i = 0; i < n; ++i)
        if (counts[i] > 0) used.symbols[used.count++] = static_cast<std::uint16_t>(i);
    return used;
}

// The same from a bit for each symbol counted.
template <std::size_t n, std::size_t words>
UsedSymbols<n> usedIn(const std::array<std::uint64_t, words>& bits)
{
    UsedSymbols<n> used;
    for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            used.symbols[used.count++] = static_cast<std::uint16_t>(64 * w + static_cast<std::size_t>(std::countr_zero(word)));
    return used;
}

// Huffman code lengths of at most `limit` bits for the symbols used (the others' are left as they
// are), by the two-queue method; where the longest would pass the limit, the counts are flattened
// and the code made again. One used symbol gets a code of one bit.
template <std::size_t n>
void huffmanLengths(const std::array<std::uint32_t, n>& counts, const UsedSymbols<n>& symbols, int limit, std::array<std::uint8_t, n>& lengths)
{
    std::array<std::uint32_t, n> weights;  // only the symbols used are read
    for (std::size_t k = 0; k < symbols.count; ++k) weights[symbols.symbols[k]] = counts[symbols.symbols[k]];
    for (;;) {
        std::array<std::uint16_t, n> leaves = symbols.symbols;
        const std::size_t used = symbols.count;
        if (used == 0) return;
        if (used == 1) {
            lengths[leaves[0]] = 1;
            return;
        }
        std::sort(leaves.begin(), leaves.begin() + static_cast<long>(used),
                  [&](std::uint16_t a, std::uint16_t b) { return weights[a] != weights[b] ? weights[a] < weights[b] : a < b; });
        // Nodes 0 to used - 1 are the leaves in order, then the joined ones in the order made.
        std::array<std::uint64_t, 2 * n> weight;  // only the nodes made are read
        std::array<std::uint16_t, 2 * n> parent;
        for (std::size_t i = 0; i < used; ++i) weight[i] = weights[leaves[i]];
        std::size_t nextLeaf = 0, nextJoined = used, made = used;
        const auto take = [&] {
            if (nextLeaf < used && (nextJoined >= made || weight[nextLeaf] <= weight[nextJoined])) return nextLeaf++;
            return nextJoined++;
        };
        while (made < 2 * used - 1) {
            const std::size_t a = take(), b = take();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = static_cast<std::uint16_t>(made);
            ++made;
        }
        std::array<std::uint8_t, 2 * n> depth;
        depth[made - 1] = 0;
        int longest = 0;
        for (std::size_t node = made - 1; node-- > 0;) {
            depth[node] = static_cast<std::uint8_t>(depth[parent[node]] + 1);
            if (node < used) longest = std::max<int>(longest, depth[node]);
        }
        if (longest <= limit) {
            for (std::size_t i = 0; i < used; ++i) lengths[leaves[i]] = depth[i];
            return;
        }
        for (std::size_t k = 0; k < used; ++k) weights[symbols.symbols[k]] = (weights[symbols.symbols[k]] + 1) / 2;
    }
}

constexpr std::array<std::uint8_t, 256> makeByteReversals()
{
    std::array<std::uint8_t, 256> table{};
    for (std::uint32_t b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(reversed(b, 8));
    return table;
}
constexpr std::array<std::uint8_t, 256> byteReversals = makeByteReversals();

// `code`'s low `bits` bits (at most 16) in reverse order.
std::uint16_t quicklyReversed(std::uint32_t code, int bits)
{
    const std::uint32_t whole = static_cast<std::uint32_t>(byteReversals[code & 0xFF]) << 8 | byteReversals[code >> 8 & 0xFF];
    return static_cast<std::uint16_t>(whole >> (16 - bits));
}

// The canonical codes of those lengths, for the symbols used; the others' are left as they are.
template <std::size_t n>
void canonicalCodes(const std::array<std::uint8_t, n>& lengths, const UsedSymbols<n>& symbols, Code* codes)
{
    std::array<int, 16> perLength{};
    for (std::size_t k = 0; k < symbols.count; ++k) ++perLength[lengths[symbols.symbols[k]]];
    std::array<int, 16> next{};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + perLength[static_cast<std::size_t>(bits - 1)]) << 1;
        next[static_cast<std::size_t>(bits)] = code;
    }
    for (std::size_t k = 0; k < symbols.count; ++k) {
        const std::size_t symbol = symbols.symbols[k];
        const int length = lengths[symbol];
        codes[symbol] = {quicklyReversed(static_cast<std::uint32_t>(next[static_cast<std::size_t>(length)]++), length),
                         static_cast<std::uint8_t>(length)};
    }
}

}  // namespace

std::size_t RowDeflate::hashAt(const std::uint8_t* at)
{
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return (v * 2654435761u) >> (32 - hashBits);
}

void RowDeflate::reserve(std::size_t bytes)
{
    data_.reserve(bytes);
    tokens_.reserve(bytes + 1);
    earlier_.reserve(bytes);
}

void RowDeflate::start(std::size_t scanlineBytes)
{
    scanline_ = scanlineBytes;
    size_ = 0;
    tokenCount_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
}

void RowDeflate::add(const std::uint8_t* scanline, int repeat)
{
    if (repeat <= 0 || scanline_ == 0) return;
    std::memcpy(nextScanline(), scanline, scanline_);
    addWritten(repeat);
}

std::uint8_t* RowDeflate::nextScanline()
{
    if (data_.size() < size_ + scanline_) data_.resize(size_ + scanline_);
    return data_.data() + size_;
}

void RowDeflate::addWritten(int repeat)
{
    if (repeat <= 0 || scanline_ == 0) return;
    const std::size_t bytes = scanline_ * static_cast<std::size_t>(repeat);
    if (data_.size() < size_ + bytes) data_.resize(size_ + bytes);
    const std::uint8_t* written = data_.data() + size_;
    size_ += scanline_;
    for (int i = 1; i < repeat; ++i, size_ += scanline_) std::memcpy(data_.data() + size_, written, scanline_);
}

// The stream as literals and copies, and how often each symbol comes.
void RowDeflate::findCopies()
{
    literalCounts_.fill(0);
    distanceCounts_.fill(0);
    literalsUsed_.fill(0);
    distancesUsed_.fill(0);
    const auto countLiteral = [&](std::size_t symbol) {
        if (literalCounts_[symbol]++ == 0) literalsUsed_[symbol / 64] |= std::uint64_t{1} << (symbol % 64);
    };
    if (tokens_.size() < size_ + 1) tokens_.resize(size_ + 1);
    if (earlier_.size() < size_) earlier_.resize(size_);
    tokenCount_ = 0;
    const std::uint8_t* data = data_.data();
    const long line = static_cast<long>(scanline_);
    // A run, and the rows above: at 2 x the row repeated and the row before.
    const std::array<long, 3> distances = {1, line, 2 * line};
    // Places where four bytes are not all one go into chains by their hash, as they are passed:
    // where a picture's lines are. A run of one byte is found as a copy from a byte back.
    std::size_t chained = 0;
    const std::uint64_t firstSix = firstPixels(6) & 0x8080808080808080;
    const auto chain = [&](std::size_t at) {
        std::uint32_t& head = heads_[hashAt(data + at)];
        const std::size_t back = at - (head - base_);  // past the window when head is of an earlier stream
        earlier_[at] = head >= base_ && back <= static_cast<std::size_t>(window) ? static_cast<std::uint16_t>(back) : 0;
        head = base_ + static_cast<std::uint32_t>(at);
    };
    const auto chainUpTo = [&](std::size_t end) {
        if (end + 4 > size_) end = size_ >= 4 ? size_ - 3 : 0;
        // Six places at a time from nine bytes: byte j of `differ` is not zero where byte j and
        // the one after it differ, and four bytes from place p are all one where pairs p to p + 2
        // agree.
        for (; chained + 9 <= size_ && chained + 6 <= end; chained += 6) {
            const std::uint64_t differ = eightPixels(data + chained) ^ eightPixels(data + chained + 1);
            if (differ == 0) continue;
            // The top bit of byte p is set where pairs p to p + 2 do not all agree.
            const std::uint64_t pairs = nonZeroBytes(differ);
            for (std::uint64_t apart = (pairs | towardsFirst(pairs, 1) | towardsFirst(pairs, 2)) & firstSix; apart != 0;)
                chain(chained + static_cast<std::size_t>(takeFirstPixel(apart)));
        }
        for (; chained < end; ++chained)
            if (!(data[chained] == data[chained + 1] && data[chained] == data[chained + 2] && data[chained] == data[chained + 3]))
                chain(chained);
    };
    long last = 0;
    // The longest copy at `at` up to the longest deflate allows, and its distance: the search
    // ends at the first that long, so a stretch that repeats costs one compare a copy.
    const auto longestAt = [&](std::size_t at, long& distance) {
        const std::size_t limit = std::min<std::size_t>(maximumCopy, size_ - at);
        const std::uint8_t* here = data + at;
        std::size_t best = 0;
        // `d` is 1 to `at` and within the window.
        const auto tryDistance = [&](long d) {
            const std::uint8_t* from = here - d;
            // It must agree where the best so far stops to beat it: most distances fail there.
            if (here[best] != from[best] || here[0] != from[0]) return;
            const std::size_t got = agreeing(here, from, limit);
            if (got > best) {
                best = got;
                distance = d;
            }
        };
        if (last > 0) tryDistance(last);  // a distance from an earlier place, so within both
        for (const long d : distances)
            if (best < limit && d != last && d <= static_cast<long>(at) && d <= window) tryDistance(d);
        if (best < limit && at + 4 <= size_) {
            chainUpTo(at);
            // A head from before base_ was last seen in an earlier stream: this one has no chain.
            if (const std::uint32_t seen = heads_[hashAt(here)]; seen >= base_) {
                std::size_t from = seen - base_;
                for (long steps = chainLength; steps > 0 && best < limit; --steps) {
                    if (at - from > static_cast<std::size_t>(window)) break;
                    tryDistance(static_cast<long>(at - from));
                    const std::uint16_t back = earlier_[from];
                    if (back == 0) break;
                    from -= back;
                }
            }
        }
        return best;
    };
    std::size_t i = 0;
    long nextDistance = 0;
    std::size_t next = 0;  // the longest copy at i, when found a step before
    bool nextKnown = false;
    while (i < size_) {
        long distance = 0;
        std::size_t best = nextKnown ? next : longestAt(i, distance);
        if (nextKnown) distance = nextDistance;
        nextKnown = false;
        // One step lazy, as zlib's better levels: a literal first when the copy a byte on is longer.
        if (best >= shortestCopy && best < lazyBelow && i + 1 < size_) {
            next = longestAt(i + 1, nextDistance);
            if (next > best + 1) {
                best = 0;
                nextKnown = true;
            }
        }
        if (best < shortestCopy) {
            tokens_[tokenCount_++] = {0, data[i], 0};
            countLiteral(data[i]);
            ++i;
            continue;
        }
        last = distance;
        const auto symbol = static_cast<std::uint8_t>(distanceSymbol(static_cast<int>(distance)));
        tokens_[tokenCount_++] = {static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(distance), symbol};
        countLiteral(257u + lengthSymbols[best]);
        if (distanceCounts_[symbol]++ == 0) distancesUsed_[0] |= std::uint64_t{1} << symbol;
        if (std::find(distances.begin(), distances.end(), distance) != distances.end()) {
            // The bytes copied stand a row or a byte before, in the chains already: only the last
            // places, whose four bytes reach past the copy, are chained.
            chainUpTo(i);
            chained = std::max(chained, i + best - 3);
        }
        i += best;
    }
    countLiteral(endOfBlock);
    if (base_ > UINT32_MAX - 2 * window - size_) {
        std::fill(heads_.begin(), heads_.end(), 0);
        base_ = 1;
    } else {
        base_ += static_cast<std::uint32_t>(size_);
    }
}

void RowDeflate::putBits(std::uint32_t bits, int count)
{
    bitBuffer_ |= static_cast<std::uint64_t>(bits) << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 32) {
        for (int i = 0; i < 4; ++i) *put_++ = static_cast<std::uint8_t>(bitBuffer_ >> (8 * i));
        bitBuffer_ >>= 32;
        bitCount_ -= 32;
    }
}

void RowDeflate::putTokens(const Code* literals, const Code* distances)
{
    for (std::size_t t = 0; t < tokenCount_; ++t) {
        const Token token = tokens_[t];
        if (token.length == 0) {
            putBits(literals[token.value].bits, literals[token.value].length);
            continue;
        }
        const std::size_t lengthSymbol = lengthSymbols[token.length];
        putBits(literals[257 + lengthSymbol].bits, literals[257 + lengthSymbol].length);
        putBits(static_cast<std::uint32_t>(token.length - lengthBase[lengthSymbol]), lengthExtra[lengthSymbol]);
        const std::size_t distanceSym = token.distanceSymbol;
        putBits(distances[distanceSym].bits, distances[distanceSym].length);
        putBits(static_cast<std::uint32_t>(token.value - distanceBase[distanceSym]), distanceExtra[distanceSym]);
    }
    putBits(literals[endOfBlock].bits, literals[endOfBlock].length);
}

namespace {
constexpr std::array<int, 19> runExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
}

// The dynamic block's header for literalCodes_ and distanceCodes_ made ready to write, and its bits.
// The code lengths are zero but at the symbols used, so they are run-length coded from those: a
// gap between two is a run of zeros.
std::size_t RowDeflate::planHeader(const UsedSymbols<286>& literalsUsed, const UsedSymbols<30>& distancesUsed)
{
    const int literals = std::max(257, literalsUsed.symbols[literalsUsed.count - 1] + 1);
    const int distances = distancesUsed.symbols[distancesUsed.count - 1] + 1;
    header_.literals = literals;
    header_.distances = distances;
    // The lengths run-length coded: (symbol, extra bits' value).
    auto& runs = header_.runs;
    int runCount = 0;
    const auto putZeros = [&](int same) {
        for (; same >= 11; same -= std::min(same, 138))
            runs[static_cast<std::size_t>(runCount++)] = {18, static_cast<std::uint8_t>(std::min(same, 138) - 11)};
        if (same >= 3) runs[static_cast<std::size_t>(runCount++)] = {17, static_cast<std::uint8_t>(same - 3)};
        else for (; same > 0; --same) runs[static_cast<std::size_t>(runCount++)] = {0, 0};
    };
    const auto putLengths = [&](std::uint8_t length, int same) {
        while (same >= 4) {
            const int take = std::min(same - 1, 6);
            runs[static_cast<std::size_t>(runCount++)] = {length, 0};
            runs[static_cast<std::size_t>(runCount++)] = {16, static_cast<std::uint8_t>(take - 3)};
            same -= 1 + take;
        }
        for (; same > 0; --same) runs[static_cast<std::size_t>(runCount++)] = {length, 0};
    };
    // Walked as one sequence of lengths, literals' then distances', with a run of equal lengths
    // put once it ends.
    int next = 0;  // the place after the last length put or held
    std::uint8_t held = 0;
    int heldCount = 0;
    const auto place = [&](int at, std::uint8_t length) {
        if (at == next && heldCount > 0 && length == held) {
            ++heldCount;
        } else {
            putLengths(held, heldCount);
            putZeros(at - next);
            held = length;
            heldCount = 1;
        }
        next = at + 1;
    };
    for (std::size_t k = 0; k < literalsUsed.count; ++k)
        place(literalsUsed.symbols[k], literalCodes_[literalsUsed.symbols[k]].length);
    for (std::size_t k = 0; k < distancesUsed.count; ++k)
        place(literals + distancesUsed.symbols[k], distanceCodes_[distancesUsed.symbols[k]].length);
    putLengths(held, heldCount);
    std::array<std::uint32_t, 19> counts{};
    header_.runCount = runCount;
    for (int r = 0; r < runCount; ++r) ++counts[runs[static_cast<std::size_t>(r)].first];
    const UsedSymbols<19> lengthSymbolsUsed = usedIn(counts);
    header_.codeLengths.fill(0);
    huffmanLengths(counts, lengthSymbolsUsed, 7, header_.codeLengths);
    canonicalCodes(header_.codeLengths, lengthSymbolsUsed, header_.lengthCodes.data());
    int orderCount = 19;
    while (orderCount > 4 && header_.codeLengths[static_cast<std::size_t>(lengthCodeOrder[static_cast<std::size_t>(orderCount - 1)])] == 0) --orderCount;
    header_.orderCount = orderCount;
    std::size_t bits = 5 + 5 + 4 + 3 * static_cast<std::size_t>(orderCount);
    for (int r = 0; r < runCount; ++r) {
        const auto symbol = runs[static_cast<std::size_t>(r)].first;
        bits += header_.lengthCodes[symbol].length + static_cast<std::size_t>(runExtra[symbol]);
    }
    return bits;
}

void RowDeflate::putHeader()
{
    putBits(static_cast<std::uint32_t>(header_.literals - 257), 5);
    putBits(static_cast<std::uint32_t>(header_.distances - 1), 5);
    putBits(static_cast<std::uint32_t>(header_.orderCount - 4), 4);
    for (int k = 0; k < header_.orderCount; ++k)
        putBits(header_.codeLengths[static_cast<std::size_t>(lengthCodeOrder[static_cast<std::size_t>(k)])], 3);
    for (int r = 0; r < header_.runCount; ++r) {
        const auto [symbol, extra] = header_.runs[static_cast<std::size_t>(r)];
        putBits(header_.lengthCodes[symbol].bits, header_.lengthCodes[symbol].length);
        if (runExtra[symbol]) putBits(extra, runExtra[symbol]);
    }
}

void RowDeflate::finish(std::string& out)
{
    findCopies();
    // Both codes priced; the extra bits of lengths and distances are the same in either.
    std::array<std::uint8_t, 286> literalLengths;
    std::array<std::uint8_t, 30> distanceLengths;
    const UsedSymbols<286> literals = usedIn<286>(literalsUsed_);
    huffmanLengths(literalCounts_, literals, 15, literalLengths);
    UsedSymbols<30> distances = usedIn<30>(distancesUsed_);
    if (distances.count == 0) distances.symbols[distances.count++] = 0;  // a block with no copies still codes a distance
    huffmanLengths(distanceCounts_, distances, 15, distanceLengths);
    canonicalCodes(literalLengths, literals, literalCodes_.data());
    canonicalCodes(distanceLengths, distances, distanceCodes_.data());
    std::size_t fixedBits = 0, dynamicBits = planHeader(literals, distances), extraBits = 0;
    for (std::size_t k = 0; k < literals.count; ++k) {
        const std::size_t s = literals.symbols[k];
        fixedBits += literalCounts_[s] * fixedLiterals[s].length;
        dynamicBits += literalCounts_[s] * literalCodes_[s].length;
        if (s > endOfBlock) extraBits += literalCounts_[s] * static_cast<std::size_t>(lengthExtra[s - 257]);
    }
    for (std::size_t k = 0; k < distances.count; ++k) {
        const std::size_t s = distances.symbols[k];
        fixedBits += distanceCounts_[s] * 5u;
        dynamicBits += distanceCounts_[s] * distanceCodes_[s].length;
        extraBits += distanceCounts_[s] * static_cast<std::size_t>(distanceExtra[s]);
    }
    const bool dynamic = dynamicBits < fixedBits;

    // Written in place: the two header bytes, the block (its 3 bits, codes and extra bits, and a
    // last word's worth of slack), the Adler-32.
    const std::size_t start = out.size();
    out.resize(start + 2 + (3 + (dynamic ? dynamicBits : fixedBits) + extraBits + 7) / 8 + 4 + 4);
    put_ = reinterpret_cast<std::uint8_t*>(out.data()) + start;
    *put_++ = 0x78;  // deflate, a 32 KB window
    *put_++ = 0x01;  // no dictionary, the fastest level; the pair is a multiple of 31
    putBits(1, 1);  // the last block
    if (dynamic) {
        putBits(2, 2);
        putHeader();
        putTokens(literalCodes_.data(), distanceCodes_.data());
    } else {
        putBits(1, 2);
        putTokens(fixedLiterals.data(), fixedDistances.data());
    }
    for (; bitCount_ > 0; bitCount_ -= 8, bitBuffer_ >>= 8) *put_++ = static_cast<std::uint8_t>(bitBuffer_);
    bitCount_ = 0;
    bitBuffer_ = 0;
    const auto adler = static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), data_.data(), static_cast<uInt>(size_)));
    for (int shift = 24; shift >= 0; shift -= 8) *put_++ = static_cast<std::uint8_t>(adler >> shift);
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(put_) - out.data()));
}

}  // namespace dialclock
