// Small packers for the archive tests and benchmarks: they write what no
// installed tool writes (PowerPacker data, LZX archives, LHA members of the
// older methods). Each is checked against an outside decoder in the tests
// before our decoders are checked against it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zt_pack {

using Bytes = std::vector<unsigned char>;

// Finds earlier occurrences through a hash of the next three bytes; the
// packers' greedy parsers share it.
class MatchFinder
{
public:
    // Keeps a reference to the data, which must outlive the finder. `head` has one entry for each
    // 16-bit hash and `prev` one for each position; -1 ends a chain. `chain` limits how many
    // candidates one search looks at, trading match quality for speed.
    MatchFinder(const Bytes& data, size_t window, size_t chain = 16)
        : d(data), window(window), chain(chain), head(1 << 16, -1), prev(data.size(), -1)
    {
    }

    // Longest match for position i of at most maxLength bytes and a
    // distance of at least 1 and at most maxDistance(length); records i.
    template<class DistanceLimit>
    size_t find(size_t i, size_t maxLength, size_t& distance, DistanceLimit limit)
    {
        size_t best = 0;
        // The last two positions have no three bytes to hash, so they find nothing and are not
        // recorded.
        if (i + 3 <= d.size()) {
            const unsigned h = hash(i);
            long p = head[h];
            // Starts at the latest position with this hash. Distances never get smaller along the
            // chain, so the first one outside the window ends the search.
            for (size_t n = 0; p >= 0 && n < chain && i - (size_t)p <= window; n++, p = prev[(size_t)p]) {
                size_t len = 0;
                // The length is bounded by the end of the data but not by i: a match may run into
                // the bytes it produces itself, as a run of equal bytes does at distance 1.
                const size_t most = d.size() - i < maxLength ? d.size() - i : maxLength;
                while (len < most && d[(size_t)p + len] == d[i + len])
                    len++;
                // A shorter length may allow only a smaller distance, so the limit is asked again
                // after every step down. The loop gives up at `best`, where the candidate has
                // nothing to offer.
                while (len > best && i - (size_t)p > limit(len))
                    len--;
                // Only a strictly longer match replaces the last one, so among equals the nearest
                // stays. `distance` is left untouched when nothing matches.
                if (len > best) {
                    best = len;
                    distance = i - (size_t)p;
                }
            }
            // Recorded after the search, since otherwise the position would find itself at
            // distance 0.
            prev[i] = head[h];
            head[h] = (long)i;
        }
        return best;
    }
    // Records a position without searching, for the bytes inside a match that has already been
    // chosen. Later searches can then start their copies there.
    void skip(size_t i)
    {
        if (i + 3 <= d.size()) {
            const unsigned h = hash(i);
            prev[i] = head[h];
            head[h] = (long)i;
        }
    }

private:
    // The mask fits the result to the 65536 entries of `head`. Different triples can share a hash,
    // which is why find compares the bytes themselves and can come back with fewer than three. The
    // caller makes sure that i + 2 lies inside the data.
    unsigned hash(size_t i) const { return (d[i] * 2654435761u ^ d[i + 1] * 40503u ^ d[i + 2]) & 0xFFFF; }
    const Bytes& d;
    size_t window, chain;
    std::vector<long> head, prev;
};

// ---- PowerPacker ----

// Bits in the order the decruncher reads them: from the stream's last byte
// towards its first, lowest bit first, each value most significant bit first.
class PPBits
{
public:
    // Stores one value with its highest bit first: put(6, 3) appends 1, 1, 0. A count of 0 appends
    // nothing.
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            bits.push_back((value >> i) & 1);
    }
    // One element for each bit, in reading order; packPP20 turns them into bytes at the very end,
    // once their number is known.
    std::vector<unsigned char> bits;
};

// Settings that let a test reach the less common paths of a decruncher.
struct PPOptions
{
    // Offset widths in bits for matches of 2, 3, 4 and at least 5 bytes. They are also written
    // into the file's header, so packer and decruncher work from the same table.
    unsigned char table[4] = {9, 10, 12, 13};
    // Filler bits in front of the first code; the count goes into the file's last byte and so has
    // to stay within 0 to 255.
    int skipBits = 0;
    bool literalsOnly = false;
};

// A PowerPacker data file of `data` (1 to 16 MiB - 1 bytes).
inline Bytes packPP20(const Bytes& data, const PPOptions& options = PPOptions())
{
    // The decruncher produces the output from its end down, so the parse
    // runs over the reversed data; a distance d is the offset d - 1.
    Bytes r(data.rbegin(), data.rend());
    PPBits out;
    // The filler is 1, 0, 0, 1 and so on rather than all zeros, so a reader that takes it for code
    // goes astray visibly.
    for (int i = 0; i < options.skipBits; i++)
        out.bits.push_back((unsigned char)(i * 7 % 3 == 0));
    const unsigned char* t = options.table;
    // The greatest distance each length can express, 512 for two bytes and 8192 for five with the
    // default table. Lengths 0 and 1 fall to the last width too. Three equal bytes at distance
    // 3000 therefore shrink past 3 (1024) and 2 (512) to length 1, which the parse below takes as
    // a literal.
    auto limit = [&](size_t len) -> size_t {
        const int width = len == 2 ? t[0] : len == 3 ? t[1] : len == 4 ? t[2] : t[3];
        return (size_t)1 << width;
    };
    // No width in the default table exceeds the last one, so its range is the window.
    MatchFinder finder(r, (size_t)1 << t[3], 8);
    std::vector<unsigned char> literals;
    // Writes the collected literals as one run: a 0 bit, the count less one in groups of two bits,
    // then the bytes. A group of 3 means that another follows, so 8 literals give 3, 3, 1 and 4
    // literals give 3, 0. The list must not be empty, or the count would wrap round.
    auto flushLiterals = [&]() {
        out.put(0, 1);
        size_t count = literals.size() - 1;
        while (count >= 3) {
            out.put(3, 2);
            count -= 3;
        }
        out.put((uint32_t)count, 2);
        for (unsigned char c : literals)
            out.put(c, 8);
        literals.clear();
    };
    size_t i = 0;
    while (i < r.size()) {
        size_t distance = 0;
        const size_t len = options.literalsOnly ? 0 : finder.find(i, 1 << 20, distance, limit);
        if (len < 2) {
            literals.push_back(r[i++]);
            continue;
        }
        // A 1 bit stands for "no literals first". After a run of literals no such bit is written,
        // because a match follows it anyway unless the output is complete.
        if (literals.empty())
            out.put(1, 1);
        else
            flushLiterals();
        const uint32_t offset = (uint32_t)(distance - 1);
        // Short matches: the two-bit code 0, 1 or 2 gives the length and also selects the offset's
        // width.
        if (len < 5) {
            out.put((uint32_t)(len - 2), 2);
            out.put(offset, t[len - 2]);
        } else {
            out.put(3, 2);
            // Code 3 opens a long match. One more bit tells whether the offset takes 7 bits or the
            // table's last width, so a distance of 128 (offset 127) still has the short form.
            const bool shortOffset = offset < 128;
            out.put(shortOffset ? 0 : 1, 1);
            out.put(offset, shortOffset ? 7 : t[3]);
            // The rest of the length comes after the offset, in groups of three bits where 7 means
            // that another follows. A length of 20 leaves 15, written as 7, 7, 1; a length of 12
            // leaves 7, written as 7, 0.
            size_t rest = len - 5;
            while (rest >= 7) {
                out.put(7, 3);
                rest -= 7;
            }
            out.put((uint32_t)rest, 3);
        }
        // Starts at 1 because find has already recorded position i.
        for (size_t k = 1; k < len; k++)
            finder.skip(i + k);
        i += len;
    }
    // Literals at the end have no match behind them. The stream has no end mark; the size in the
    // file's tail tells where the output is complete.
    if (!literals.empty())
        flushLiterals();

    // The stream: a multiple of 4 bytes, its unread first bytes zero.
    size_t bytes = (out.bits.size() + 7) / 8;
    // 33 bits need 5 bytes and are rounded up to 8.
    bytes = (bytes + 3) / 4 * 4;
    Bytes stream(bytes, 0);
    for (size_t k = 0; k < out.bits.size(); k++)
        if (out.bits[k])
            stream[bytes - 1 - k / 8] |= (unsigned char)(1u << (k % 8));
    // Written in place: gcc 12 takes inserts behind a short vector for
    // out-of-bounds copies.
    Bytes file(8 + stream.size() + 4);
    const unsigned char head[8] = {'P', 'P', '2', '0', t[0], t[1], t[2], t[3]};
    std::memcpy(file.data(), head, 8);
    if (!stream.empty())
        std::memcpy(file.data() + 8, stream.data(), stream.size());
    unsigned char* tail = file.data() + 8 + stream.size();
    // The unpacked size takes three bytes, highest first, and the skip count the fourth.
    tail[0] = (unsigned char)(data.size() >> 16);
    tail[1] = (unsigned char)(data.size() >> 8);
    tail[2] = (unsigned char)data.size();
    tail[3] = (unsigned char)options.skipBits;
    return file;
}

} // namespace zt_pack

namespace zt_pack {

// Code lengths of at most `limit` bits for the frequencies (every symbol
// with a frequency gets a code; the code is complete).
inline std::vector<unsigned char> huffmanLengths(std::vector<uint64_t> freq, int limit)
{
    const size_t n = freq.size();
    std::vector<unsigned char> lengths(n, 0);
    // Each round builds a whole Huffman tree. If its deepest leaf is over the limit, the
    // frequencies are flattened and the tree is built anew.
    for (;;) {
        std::vector<size_t> used;
        for (size_t i = 0; i < n; i++)
            if (freq[i])
                used.push_back(i);
        if (used.size() < 2) {
            // A complete code needs two symbols.
            for (size_t i = 0; i < n && used.size() < 2; i++)
                if (!freq[i]) {
                    // An unused symbol, the lowest one free, is given a frequency and so ends up
                    // with a code. `freq` needs at least two entries for this. The round then
                    // starts again, which brings `used` back into symbol order.
                    freq[i] = 1;
                    used.push_back(i);
                }
            continue;
        }
        // Nodes: leaves then internal nodes; a simple O(n^2) merge suffices here.
        struct Node
        {
            uint64_t weight;
            // Index of the parent node, or -1 for a node not merged yet; at the end only the root
            // has -1.
            int parent;
        };
        std::vector<Node> nodes;
        std::vector<int> live;
        for (size_t s : used) {
            // Leaves go in first and in the order of `used`, so node k belongs to symbol used[k].
            // The depth count below relies on that.
            nodes.push_back({freq[s], -1});
            live.push_back((int)nodes.size() - 1);
        }
        while (live.size() > 1) {
            // Finds the two lightest live nodes in one pass, a being the lightest and b the next.
            size_t a = 0, b = 1;
            if (nodes[live[b]].weight < nodes[live[a]].weight)
                std::swap(a, b);
            for (size_t k = 2; k < live.size(); k++) {
                if (nodes[live[k]].weight < nodes[live[a]].weight) {
                    // The former lightest becomes the second, otherwise it would be lost.
                    b = a;
                    a = k;
                } else if (nodes[live[k]].weight < nodes[live[b]].weight) {
                    b = k;
                }
            }
            nodes.push_back({nodes[live[a]].weight + nodes[live[b]].weight, -1});
            nodes[live[a]].parent = nodes[live[b]].parent = (int)nodes.size() - 1;
            const int keep = (int)nodes.size() - 1;
            // Copies of the node numbers, because the erase moves the elements of `live` while a
            // and b are places in it.
            const int ia = live[a], ib = live[b];
            live.erase(std::remove_if(live.begin(), live.end(), [&](int x) { return x == ia || x == ib; }), live.end());
            live.push_back(keep);
        }
        int longest = 0;
        for (size_t k = 0; k < used.size(); k++) {
            int depth = 0;
            // A leaf's code is as long as its way up to the root.
            for (int p = (int)k; nodes[p].parent >= 0; p = nodes[p].parent)
                depth++;
            lengths[used[k]] = (unsigned char)depth;
            longest = depth > longest ? depth : longest;
        }
        if (longest <= limit)
            return lengths;
        // Halving rounds up, so 5 becomes 3 and 1 stays 1: no used symbol drops out. The weights
        // draw closer together with each round and the tree gets flatter. The limit must leave
        // room for all used symbols, at most 2^limit of them.
        for (uint64_t& f : freq)
            if (f)
                f = (f + 1) / 2;
    }
}

// Canonical codes: shorter first, equal lengths by symbol.
inline std::vector<uint32_t> canonicalCodes(const std::vector<unsigned char>& lengths)
{
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0;
    // Lengths {2, 1, 2} show the order: symbol 1 gets code 0, the counter goes to 1 and is doubled
    // to 2, then symbol 0 gets binary 10 and symbol 2 gets 11. Symbols of length 0 keep code 0,
    // which means nothing for them.
    for (int len = 1; len <= 16; len++) {
        for (size_t s = 0; s < lengths.size(); s++)
            if (lengths[s] == len)
                codes[s] = code++;
        code <<= 1;
    }
    return codes;
}

// ---- LZX ----

// Values go out lowest bit first into 16-bit words stored big-endian.
class LzxBits
{
public:
    // Fills the word from its lowest bit up. A word goes out as soon as 16 bits are in it, so a
    // value may straddle two words.
    void put(uint32_t value, int count)
    {
        for (int i = 0; i < count; i++) {
            acc |= ((value >> i) & 1) << filled;
            if (++filled == 16)
                flushWord();
        }
    }
    // A Huffman code: its first bit is the code's most significant one.
    void code(uint32_t c, int length)
    {
        // Sent bit by bit, since put alone would turn the code round and a prefix code must be
        // read from its top bit.
        for (int i = length - 1; i >= 0; i--)
            put((c >> i) & 1, 1);
    }
    // Pads the last word with zero bits, so the stream has an even number of bytes. With no bits
    // written it is empty.
    Bytes finish()
    {
        if (filled)
            flushWord();
        return out;
    }

private:
    void flushWord()
    {
        // The high byte goes first although the bits were filled in from the low end.
        out.push_back((unsigned char)(acc >> 8));
        out.push_back((unsigned char)acc);
        acc = 0;
        filled = 0;
    }
    Bytes out;
    // Between calls `acc` holds `filled` bits, fewer than 16, with zeros above them.
    uint32_t acc = 0;
    int filled = 0;
};

// One step of the parse, either a literal or a copy; a length of 0 tells the two apart, as no copy
// is that short.
struct LzxToken
{
    uint32_t length;   // 0 for a literal
    uint32_t value;    // the byte, or the offset
};

// First value of each slot, shared by match offsets and match lengths. A value is sent as its slot
// plus the difference from that slot's base.
inline const uint32_t* lzxBases()
{
    static const uint32_t bases[32] = {0,    1,    2,    3,    4,    6,    8,    12,    16,    24,    32,
                                       48,   64,   96,   128,  192,  256,  384,  512,   768,   1024,  1536,
                                       2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576, 32768, 49152};
    return bases;
}
// Number of raw bits that tell the values of a slot apart. Slot 8 has 3 and covers 16 to 23; slot
// 31 has 14 and ends at 65535.
inline int lzxExtra(int slot)
{
    return slot < 4 ? 0 : slot / 2 - 1;
}
// The last slot from `first` to `last` whose base is not above the value. 20 falls into slot 8
// with base 16, leaving 4 to be sent in 3 bits.
inline int lzxSlot(uint32_t value, int first, int last)
{
    int s = first;
    while (s + 1 <= last && lzxBases()[s + 1] <= value)
        s++;
    return s;
}

// Packs `data` (the members of a group, one after the other) as an LZX
// stream. Blocks of `blockSize` bytes take their types from `blockTypes` in
// turn (1 keeps the previous block's main code).
inline Bytes packLzx(const Bytes& data, const std::vector<int>& blockTypes = {2, 3, 1}, size_t blockSize = 30000,
                     bool matches = true)
{
    // The parse, cut into blocks that end exactly at their sizes.
    std::vector<std::vector<LzxToken>> blocks;
    std::vector<size_t> blockBytes;
    MatchFinder finder(data, 65535, 12);
    size_t i = 0;
    while (i < data.size()) {
        // A match is cut at the block's end, so every block decodes to exactly its stated size. It
        // may still reach back into earlier blocks, because the finder runs over all the data.
        // blockSize must be above 0.
        const size_t end = std::min(data.size(), i + blockSize);
        std::vector<LzxToken> tokens;
        const size_t start = i;
        while (i < end) {
            size_t distance = 0;
            size_t len = matches ? finder.find(i, std::min<size_t>(258, end - i), distance,
                                               [](size_t) { return (size_t)65535; })
                                 : 0;
            if (len >= 3) {
                tokens.push_back({(uint32_t)len, (uint32_t)distance});
                for (size_t k = 1; k < len; k++)
                    finder.skip(i + k);
                i += len;
            } else {
                if (matches)
                    finder.skip(i);
                tokens.push_back({0, data[i]});
                i++;
            }
        }
        blocks.push_back(tokens);
        // The unpacked size, not the number of tokens; it goes into the block's head.
        blockBytes.push_back(i - start);
    }

    LzxBits bits;
    // 768 symbols are 256 literals and 16 length slots times 32 offset slots. `previous` holds the
    // lengths last sent, against which the next ones are written; both sides begin with all zeros.
    std::vector<unsigned char> mainLengths(768, 0), previous(768, 0);
    std::vector<uint32_t> mainCodes;
    // The last match offset, which can be named again at no cost in offset bits. It starts as 1
    // and is carried on from block to block.
    uint32_t repeat = 1;
    for (size_t b = 0; b < blocks.size(); b++) {
        int type = blockTypes[b % blockTypes.size()];
        if (type == 1 && b == 0)
            type = 2;   // a group opens with a code of its own
        // Symbols and their frequencies for this block, with the offsets as
        // this block type codes them.
        struct Coded
        {
            // A token worked out in advance: the codes depend on the frequencies of the whole
            // block, so nothing can be written until all its tokens are counted. An offsetExtra of
            // -1 marks a literal.
            uint32_t symbol, offsetBits, aligned, lengthBits;
            int offsetExtra, lengthExtra;
        };
        std::vector<Coded> coded;
        // Only symbols in use get codes: the decoder's table has room for
        // the tree of a real code, not for one over all 768 symbols.
        std::vector<uint64_t> mainFreq(768, 0), alignedFreq(8, 1);
        for (const LzxToken& t : blocks[b]) {
            if (t.length == 0) {
                coded.push_back({t.value, 0, 0, 0, -1, 0});
                mainFreq[t.value]++;
                continue;
            }
            int ps;
            uint32_t offsetBits = 0, aligned = 0;
            int offsetExtra = 0;
            // Offset slot 0 is set aside for "same offset as before", which is why the search for
            // other offsets begins at slot 1.
            if (t.value == repeat) {
                ps = 0;
            } else {
                ps = lzxSlot(t.value, 1, 31);
                offsetExtra = lzxExtra(ps);
                offsetBits = t.value - lzxBases()[ps];
                // In type 3 the low three offset bits get a Huffman code of their own. Offset 117
                // lies in slot 13 (base 96, 5 extra bits) and leaves 21, binary 10101: `aligned`
                // is 5, and the 2 above it goes out raw in two bits.
                if (type == 3 && offsetExtra >= 3) {
                    aligned = offsetBits & 7;
                    offsetBits >>= 3;
                    alignedFreq[aligned]++;
                }
            }
            repeat = t.value;
            // Lengths count from 3, so slots 0 to 15 reach the maximum of 258. A length of 20 is
            // 17, slot 8 with 1 left over, and its symbol is 512 plus the offset slot.
            const int ls = lzxSlot(t.length - 3, 0, 15);
            const uint32_t symbol = 256 + (uint32_t)(ls * 32 + ps);
            coded.push_back({symbol, offsetBits, aligned, t.length - 3 - lzxBases()[ls], offsetExtra, lzxExtra(ls)});
            mainFreq[symbol]++;
        }

        // A block that keeps the previous code must find all its symbols in it.
        if (type == 1)
            for (size_t s = 0; s < 768; s++)
                if (mainFreq[s] && !mainLengths[s])
                    type = 2;
        if (type == 1 && b == 0)
            type = 2;
        // The type is settled before any bit of the block goes out. Going from 1 back to 2 leaves
        // the coded tokens valid, because only type 3 splits the offsets.
        bits.put((uint32_t)type, 3);
        std::vector<unsigned char> alignedLengths;
        std::vector<uint32_t> alignedCodes;
        if (type == 3) {
            // Every one of the eight frequencies started at 1, so each pattern has a code even if
            // this block lacks it. The limit of 7 lets a length fit the three bits below.
            alignedLengths = huffmanLengths(std::vector<uint64_t>(alignedFreq.begin(), alignedFreq.end()), 7);
            alignedCodes = canonicalCodes(alignedLengths);
            for (unsigned char l : alignedLengths)
                bits.put(l, 3);
        }
        // 24 bits with the high byte first, so a block has to stay below 16 MiB.
        const uint32_t size = (uint32_t)blockBytes[b];
        bits.put(size >> 16 & 0xFF, 8);
        bits.put(size >> 8 & 0xFF, 8);
        bits.put(size & 0xFF, 8);
        // Type 1 sends no lengths and keeps mainLengths, mainCodes and `previous` as the last
        // block with a code left them.
        if (type != 1) {
            mainLengths = huffmanLengths(mainFreq, 16);
            // The lengths as differences from the previous block's, in two
            // passes through a small code; runs of zeros and of equal
            // values use the run symbols.
            for (int pass = 0; pass < 2; pass++) {
                // The first pass covers the literals, the second the match symbols, each with its
                // own small code. In the first pass the run lengths start one higher.
                const int extra = pass == 0 ? 1 : 0;
                const int first = pass == 0 ? 0 : 256, last = pass == 0 ? 256 : 768;
                struct Op
                {
                    // `symbol` is a difference (0 to 16), a run of zeros (17 or 18) or a run of
                    // equal lengths (19). `second` is the difference that follows a 19, or -1.
                    int symbol, runBits, runCount, second;
                };
                std::vector<Op> ops;
                int k = first;
                while (k < last) {
                    int run = 1;
                    // Runs stop at the pass's end, since the next pass has another code.
                    while (k + run < last && mainLengths[k + run] == mainLengths[k])
                        run++;
                    const int v = mainLengths[k];
                    if (v == 0 && run >= 19 + extra) {
                        // Long runs of zeros: 20 to 51 in the first pass with 5 count bits, 19 to
                        // 82 in the second with 6. What is left of a longer run is taken up by the
                        // next turn of the loop.
                        const int n = std::min(run, 19 + extra + (1 << (6 - extra)) - 1);
                        ops.push_back({18, 6 - extra, n - 19 - extra, -1});
                        k += n;
                    } else if (v == 0 && run >= 3 + extra) {
                        // 4 to 19 zeros in the first pass, 3 to 18 in the second.
                        const int n = std::min(run, 3 + extra + 15);
                        ops.push_back({17, 4, n - 3 - extra, -1});
                        k += n;
                    } else if (run >= 3 + extra) {
                        // One bit chooses between two run lengths, 4 or 5 in the first pass and 3
                        // or 4 in the second. The difference is taken at the run's first symbol
                        // only and gives the length for the whole run.
                        const int n = std::min(run, 4 + extra);
                        ops.push_back({19, 1, n - 3 - extra, (previous[k] - v + 17) % 17});
                        k += n;
                    } else {
                        // Lengths run from 0 to 16, so differences are kept modulo 17. Going from
                        // 5 to 7 is sent as 15.
                        ops.push_back({(previous[k] - v + 17) % 17, 0, 0, -1});
                        k++;
                    }
                }
                std::vector<uint64_t> preFreq(20, 0);
                for (const Op& op : ops) {
                    preFreq[op.symbol]++;
                    // The difference after a 19 is written with the same code, so it has to be
                    // counted as well.
                    if (op.second >= 0)
                        preFreq[op.second]++;
                }
                // The limit of 15 fits the four bits each of these lengths is stored in.
                const std::vector<unsigned char> preLengths = huffmanLengths(preFreq, 15);
                const std::vector<uint32_t> preCodes = canonicalCodes(preLengths);
                for (unsigned char l : preLengths)
                    bits.put(l, 4);
                // For each entry the order is the symbol, the raw run count, then the difference.
                for (const Op& op : ops) {
                    bits.code(preCodes[op.symbol], preLengths[op.symbol]);
                    if (op.symbol >= 17)
                        bits.put((uint32_t)op.runCount, op.runBits);
                    if (op.second >= 0)
                        bits.code(preCodes[op.second], preLengths[op.second]);
                }
            }
            // Replaced only after both passes, because both still compare with the old lengths.
            previous = mainLengths;
            mainCodes = canonicalCodes(mainLengths);
        }
        for (const Coded& c : coded) {
            bits.code(mainCodes[c.symbol], mainLengths[c.symbol]);
            if (c.offsetExtra < 0)
                continue;
            // The same condition as when the token was split; here the upper offset bits go first
            // and the coded low three after them. The length bits come last in either case.
            if (type == 3 && c.offsetExtra >= 3) {
                bits.put(c.offsetBits, c.offsetExtra - 3);
                bits.code(alignedCodes[c.aligned], alignedLengths[c.aligned]);
            } else {
                bits.put(c.offsetBits, c.offsetExtra);
            }
            bits.put(c.lengthBits, c.lengthExtra);
        }
    }
    return bits.finish();
}

// The value is inverted on the way in and out, so the result for one piece can be passed as `crc`
// to go on with the next. Empty data gives back the value passed in.
inline uint32_t crc32Of(const Bytes& data, uint32_t crc = 0)
{
    crc = ~crc;
    for (unsigned char b : data) {
        crc ^= b;
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A file of the archive, unpacked. The length of its name has to fit in one byte.
struct LzxMember
{
    std::string name;
    Bytes data;
};

// Members whose data is packed as a single stream, with the settings for packing it.
struct LzxGroup
{
    std::vector<LzxMember> members;
    int packMode = 2;   // 0 stored, 2 compressed; others are written stored
    std::vector<int> blockTypes = {2, 3, 1};
    size_t blockSize = 30000;
    // Spoils only the header's check value; the packed data and the data's own CRC stay right.
    bool badHeaderCrc = false;   // on the group's first entry
};

// An LZX archive of the groups (a group of several members is merged).
inline Bytes writeLzx(const std::vector<LzxGroup>& groups)
{
    Bytes out = {'L', 'Z', 'X', 0, 0x0C, 0, 0x0A, 0x04, 0, 0};
    for (const LzxGroup& g : groups) {
        // The members are joined before packing, so a match in one may copy from another before
        // it.
        Bytes all;
        for (const LzxMember& m : g.members)
            all.insert(all.end(), m.data.begin(), m.data.end());
        const Bytes packed = g.packMode == 2 ? packLzx(all, g.blockTypes, g.blockSize) : all;
        for (size_t k = 0; k < g.members.size(); k++) {
            const LzxMember& m = g.members[k];
            // Starts out all zero, which the header CRC below depends on: it is taken while its
            // own four bytes at 26 are still 0.
            unsigned char h[31] = {};
            h[0] = 0x0F;
            const uint32_t unpacked = (uint32_t)m.data.size();
            // Only the last member of a group states the packed size; those before it carry 0. Its
            // header is also the one directly in front of the data.
            const uint32_t packedLength = k + 1 == g.members.size() ? (uint32_t)packed.size() : 0;
            for (int b = 0; b < 4; b++) {
                h[2 + b] = (unsigned char)(unpacked >> (8 * b));
                h[6 + b] = (unsigned char)(packedLength >> (8 * b));
            }
            h[10] = 0x0A;
            h[11] = (unsigned char)g.packMode;
            h[12] = 1;
            const unsigned char date[7] = {0x0A, 0, 0, 0x68, 0x5C, 0x3A, 0x83};
            std::memcpy(h + 15, date, 7);
            // Taken over this member's unpacked bytes alone, even when the group is merged.
            const uint32_t dataCrc = crc32Of(m.data);
            for (int b = 0; b < 4; b++)
                h[22 + b] = (unsigned char)(dataCrc >> (8 * b));
            h[30] = (unsigned char)m.name.size();
            Bytes entry(h, h + 31);
            entry.insert(entry.end(), m.name.begin(), m.name.end());
            // Covers header and name, so every other field must be in place before this line.
            uint32_t crc = crc32Of(entry);
            if (g.badHeaderCrc && k == 0)
                crc ^= 1;
            for (int b = 0; b < 4; b++)
                entry[26 + b] = (unsigned char)(crc >> (8 * b));
            out.insert(out.end(), entry.begin(), entry.end());
        }
        // One stream for each group, after all its headers.
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

} // namespace zt_pack

namespace zt_pack {

// ---- LHA ----

// Bits most significant first, as the LHA decoders read them.
class MsbBits
{
public:
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--) {
            // Each new bit pushes the earlier ones up, so the first bit written ends as the byte's
            // highest.
            acc = (unsigned char)(acc << 1 | ((value >> i) & 1));
            if (++filled == 8) {
                out.push_back(acc);
                acc = 0;
                filled = 0;
            }
        }
    }
    Bytes finish()
    {
        // Moves a partly filled byte up to its high end: the bits 101 alone become 0xA0.
        if (filled)
            out.push_back((unsigned char)(acc << (8 - filled)));
        filled = 0;
        return out;
    }

private:
    Bytes out;
    unsigned char acc = 0;
    int filled = 0;
};

// What lhaParse hands to the packers of the different methods, which differ in how they write it.
struct LhaToken
{
    uint32_t length;   // 0 for a literal
    uint32_t value;    // the byte, or the distance (1 = the previous byte)
};

// Greedy parse shared by the LHA methods. Distances stay at or below window - 1, and matches
// shorter than minLength are broken up into literals, one position at a time.
inline std::vector<LhaToken> lhaParse(const Bytes& data, size_t window, size_t minLength, size_t maxLength)
{
    std::vector<LhaToken> tokens;
    MatchFinder finder(data, window - 1, 16);
    size_t i = 0;
    while (i < data.size()) {
        size_t distance = 0;
        const size_t len = finder.find(i, maxLength, distance, [&](size_t) { return window - 1; });
        if (len >= minLength) {
            tokens.push_back({(uint32_t)len, (uint32_t)distance});
            // The match's first position is already in the finder; the others are added here.
            for (size_t k = 1; k < len; k++)
                finder.skip(i + k);
            i += len;
        } else {
            tokens.push_back({0, data[i++]});
        }
    }
    return tokens;
}

// -lzs-: a flag bit, then 8 bits of literal or 11 bits of window position
// and 4 bits of length (2 to 17). The window starts as spaces.
inline Bytes packLzsAt(const Bytes& data)
{
    MsbBits bits;
    // Number of bytes a decoder has produced so far, needed because this method names window
    // positions and not distances.
    size_t at = 0;
    for (const LhaToken& t : lhaParse(data, 2048, 2, 17)) {
        if (t.length == 0) {
            bits.put(1, 1);
            bits.put(t.value, 8);
            at++;
            continue;
        }
        // At output position 10, a distance of 3 points to 7. The stored position is 17 less,
        // modulo 2048: 2038.
        const uint32_t source = (uint32_t)(at - t.value) & 0x7FF;
        bits.put(0, 1);
        bits.put((source - 17) & 0x7FF, 11);
        bits.put(t.length - 2, 4);
        at += t.length;
    }
    return bits.finish();
}

// -lz5-: flag bytes (bit 0 first, 1 a literal), literals, and matches of two
// bytes: the window position's low 8 bits, then its high 4 bits and the
// length - 3. The window starts with the preset pattern, which `preset`
// matches point into.
inline Bytes packLz5(const Bytes& data, bool preset = false)
{
    Bytes out;
    // Index of the current flag byte. An index stays good when `out` grows, a pointer would not.
    size_t flagAt = 0;
    // Number of the next free bit in that flag byte; at 0 a new byte is opened.
    int flags = 0;
    size_t at = 0;
    auto item = [&](bool literal, std::initializer_list<unsigned char> bytes) {
        // The flag byte is put in place before the first of its eight items and its bits are set
        // as they arrive. Bits of items that never come stay 0.
        if (flags == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        if (literal)
            out[flagAt] |= (unsigned char)(1u << flags);
        out.insert(out.end(), bytes);
        flags = (flags + 1) % 8;
    };
    size_t start = 0;
    if (preset && data.size() >= 13) {
        // 13 copies of the byte value v sit at 18 + 13 v in the preset window.
        const unsigned v = data[0];
        bool same = true;
        for (size_t k = 0; k < 13; k++)
            same = same && data[k] == v;
        if (same) {
            // The position is stored less 18, which cancels the pattern's own offset. For v = 100
            // it is 1300, or 0x514, giving the bytes 0x14 and 0x5A: high position bits 5, length
            // 13 - 3.
            const uint32_t pos = (18 + 13 * v - 18) & 0xFFF;
            item(false, {(unsigned char)(pos & 0xFF), (unsigned char)((pos >> 4 & 0xF0) | (13 - 3))});
            // These 13 bytes are out already, so positions go on from 13 while the parse below
            // starts on the data after them.
            at = 13;
            start = 13;
        }
    }
    // Parsed on its own, so no later match points into the 13 bytes taken from the pattern.
    const Bytes rest(data.begin() + (long)start, data.end());
    for (const LhaToken& t : lhaParse(rest, 4096, 3, 18)) {
        if (t.length == 0) {
            item(true, {(unsigned char)t.value});
            at++;
            continue;
        }
        const uint32_t source = (uint32_t)(at - t.value) & 0xFFF;
        // At position 20 with distance 4 the source is 16 and the stored position 4094, or 0xFFE.
        // A length of 3 then gives the bytes 0xFE and 0xF0.
        const uint32_t pos = (source - 18) & 0xFFF;
        item(false, {(unsigned char)(pos & 0xFF), (unsigned char)((pos >> 4 & 0xF0) | (t.length - 3))});
        at += t.length;
    }
    return out;
}

// A symbol of length 0 writes nothing, so callers pass only symbols that were counted when the
// code was built.
inline void putCode(MsbBits& bits, const std::vector<uint32_t>& codes, const std::vector<unsigned char>& lengths,
                    size_t symbol)
{
    bits.put(codes[symbol], lengths[symbol]);
}

// -lh4- and -lh5- (also the static blocks' shape of -lh6-/-lh7-): blocks of
// up to `blockSymbols` symbols with three stored code tables.
inline Bytes packLh5(const Bytes& data, int dictionaryBits = 13, size_t blockSymbols = 16000)
{
    // The distance stays below the window size, and the longest match, 256, becomes symbol 509,
    // the last of the 510.
    const std::vector<LhaToken> tokens = lhaParse(data, (size_t)1 << dictionaryBits, 3, 256);
    MsbBits bits;
    for (size_t first = 0; first < tokens.size(); first += blockSymbols) {
        const size_t last = std::min(tokens.size(), first + blockSymbols);
        std::vector<uint64_t> cFreq(510, 0), pFreq(14, 0);
        // Positions are coded by the bit length of distance - 1. For 5 the slot is 3, and the two
        // bits below the leading one follow raw. 14 slots are enough for windows of up to 13 bits.
        auto pSlot = [](uint32_t d) {
            int j = 0;
            while ((1u << j) <= d)
                j++;
            return j;   // 0 for d = 0, else bit length of d
        };
        for (size_t k = first; k < last; k++) {
            const LhaToken& t = tokens[k];
            if (t.length == 0) {
                cFreq[t.value]++;
            } else {
                cFreq[t.length - 3 + 256]++;
                pFreq[pSlot(t.value - 1)]++;
            }
        }
        // The count has 16 bits, so blockSymbols must not exceed 65535.
        bits.put((uint32_t)((last - first) & 0xFFFF), 16);

        // How many different symbols occur decides the form of each table: with more than one a
        // code is stored, otherwise just the symbol's number, and its uses then take no bits.
        size_t usedC = 0, usedP = 0;
        for (uint64_t f : cFreq)
            usedC += f != 0;
        for (uint64_t f : pFreq)
            usedP += f != 0;
        std::vector<unsigned char> cLen(510, 0), pLen(14, 0);
        std::vector<uint32_t> cCode(510, 0), pCode(14, 0);
        if (usedC > 1) {
            cLen = huffmanLengths(cFreq, 16);
            cCode = canonicalCodes(cLen);
        }
        if (usedP > 1) {
            pLen = huffmanLengths(pFreq, 16);
            pCode = canonicalCodes(pLen);
        }

        // The code-length code for the literal/length lengths.
        auto lengthsWithRuns = [&](std::vector<std::pair<int, int>>& ops) {
            // Trailing zero lengths are not stored; the trimmed count goes out in front of the
            // table.
            size_t n = 510;
            while (n > 0 && cLen[n - 1] == 0)
                n--;
            size_t k = 0;
            while (k < n) {
                if (cLen[k] != 0) {
                    // Values 0 to 2 stand for zeros, so a length is moved up by 2. The limit of 16
                    // gives 18, the last of the 19 symbols.
                    ops.push_back({cLen[k] + 2, -1});
                    k++;
                    continue;
                }
                size_t run = 0;
                while (k + run < n && cLen[k + run] == 0)
                    run++;
                // Three forms for zeros: symbol 2 with a 9-bit count for 20 to 531, symbol 1 with
                // a 4-bit count for 3 to 18, and symbol 0 for a single one. A run of 19 becomes 18
                // and one more.
                if (run >= 20) {
                    const size_t r = std::min<size_t>(run, 20 + 511);
                    ops.push_back({2, (int)(r - 20)});
                    k += r;
                } else if (run >= 3) {
                    const size_t r = std::min<size_t>(run, 18);
                    ops.push_back({1, (int)(r - 3)});
                    k += r;
                } else {
                    ops.push_back({0, -1});
                    k++;
                }
            }
            return n;
        };
        std::vector<std::pair<int, int>> ops;
        const size_t cCount = usedC > 1 ? lengthsWithRuns(ops) : 0;
        std::vector<uint64_t> tFreq(19, 0);
        for (const auto& op : ops)
            tFreq[op.first]++;
        size_t usedT = 0;
        for (uint64_t f : tFreq)
            usedT += f != 0;
        std::vector<unsigned char> tLen(19, 0);
        std::vector<uint32_t> tCode(19, 0);
        // Stores the lengths of a small code, for the code-length code and for the position code.
        // They differ in the width of the count and in `special`, the number of entries after
        // which skipped zeros are told.
        auto putPtLengths = [&](const std::vector<unsigned char>& lens, int nbit, int special) {
            size_t n = lens.size();
            while (n > 0 && lens[n - 1] == 0)
                n--;
            bits.put((uint32_t)n, nbit);
            for (size_t i = 0; i < n; i++) {
                const int c = lens[i];
                // Lengths up to 6 take three bits. From 7 on, three ones are followed by a further
                // one for each step above 7 and a closing zero, so 9 is 111, 11, 0.
                if (c < 7) {
                    bits.put((uint32_t)c, 3);
                } else {
                    bits.put(7, 3);
                    for (int k = 7; k < c; k++)
                        bits.put(1, 1);
                    bits.put(0, 1);
                }
                if ((int)i + 1 == special) {
                    // Up to three zeros follow, told in 2 bits.
                    size_t z = 0;
                    while (z < 3 && i + 1 + z < n && lens[i + 1 + z] == 0)
                        z++;
                    bits.put((uint32_t)z, 2);
                    // The zeros just told are not written again as lengths.
                    i += z;
                }
            }
        };
        if (cCount == 0 || usedT <= 1) {
            // The code-length code of one symbol, read with no bits.
            int only = 0;
            for (int s = 0; s < 19; s++)
                if (tFreq[s])
                    only = s;
            // A count of 0 announces that a single symbol number follows in place of a table. If
            // the literal/length table is itself a single symbol, this one is never used and 0 is
            // written.
            bits.put(0, 5);
            bits.put((uint32_t)only, 5);
        } else {
            tLen = huffmanLengths(tFreq, 16);
            tCode = canonicalCodes(tLen);
            putPtLengths(tLen, 5, 3);
        }
        if (cCount == 0) {
            size_t only = 0;
            for (size_t s = 0; s < 510; s++)
                if (cFreq[s])
                    only = s;
            // The same short form for a block made of one repeated literal/length symbol.
            bits.put(0, 9);
            bits.put((uint32_t)only, 9);
        } else {
            bits.put((uint32_t)cCount, 9);
            for (const auto& op : ops) {
                // With only one kind of entry its code takes no bits, but the run counts after it
                // are still written.
                if (usedT > 1)
                    putCode(bits, tCode, tLen, (size_t)op.first);
                if (op.first == 1)
                    bits.put((uint32_t)op.second, 4);
                else if (op.first == 2)
                    bits.put((uint32_t)op.second, 9);
            }
        }
        if (usedP <= 1) {
            // Also the case of a block without matches, where slot 0 is written as a placeholder.
            int only = 0;
            for (int s = 0; s < 14; s++)
                if (pFreq[s])
                    only = s;
            bits.put(0, 4);
            bits.put((uint32_t)only, 4);
        } else {
            putPtLengths(pLen, 4, -1);
        }

        for (size_t k = first; k < last; k++) {
            const LhaToken& t = tokens[k];
            const size_t c = t.length == 0 ? t.value : t.length - 3 + 256;
            if (usedC > 1)
                putCode(bits, cCode, cLen, c);
            if (t.length == 0)
                continue;
            const uint32_t d = t.value - 1;
            const int j = pSlot(d);
            if (usedP > 1)
                putCode(bits, pCode, pLen, (size_t)j);
            // The slot implies the leading bit, so only those below it are sent. Slots 0 and 1
            // stand for one value each and need none.
            if (j > 1)
                bits.put(d - (1u << (j - 1)), j - 1);
        }
    }
    return bits.finish();
}

// -lh3-: blocks with the literal/length lengths stored one by one and the
// ready-made position code (or stored position lengths).
inline Bytes packLh3(const Bytes& data, bool storedPositions = false)
{
    // The longest match is 287 because symbol 285 carries eight extra bits from a length of 32 up.
    const std::vector<LhaToken> tokens = lhaParse(data, 8192, 3, 287);
    // Ready-made position lengths (row 1).
    std::vector<unsigned char> pLen(128);
    {
        // The first number is the starting length; each later one is an index at which the length
        // grows by one, and the 1 given twice makes it grow by two. Slot 0 gets 2 bits, slots 1
        // and 2 get 4, slots 3 to 5 get 5, and those from 78 on get 9. The closing 0 no longer
        // matches any index.
        const int row[] = {2, 1, 1, 3, 6, 13, 31, 78, 0};
        int j = row[0];
        const int* t = row + 1;
        for (int i = 0; i < 128; i++) {
            while (*t == i) {
                j++;
                t++;
            }
            pLen[i] = (unsigned char)j;
        }
    }
    MsbBits bits;
    const size_t blockSymbols = 20000;
    for (size_t first = 0; first < tokens.size(); first += blockSymbols) {
        const size_t last = std::min(tokens.size(), first + blockSymbols);
        std::vector<uint64_t> cFreq(286, 0), pFreq(128, 0);
        for (size_t k = first; k < last; k++) {
            const LhaToken& t = tokens[k];
            if (t.length == 0)
                cFreq[t.value]++;
            else {
                // Lengths 3 to 31 have symbols 256 to 284, and everything longer shares 285.
                cFreq[std::min<uint32_t>(t.length + 253, 285)]++;
                pFreq[(t.value - 1) >> 6]++;
            }
        }
        cFreq[0]++, cFreq[1]++;   // at least two codes, never three of length 1
        cFreq[2] += 2;
        const std::vector<unsigned char> cLen = huffmanLengths(cFreq, 16);
        const std::vector<uint32_t> cCode = canonicalCodes(cLen);
        std::vector<unsigned char> pl = pLen;
        if (storedPositions) {
            // Adding one gives every slot a code, used or not. The limit of 15 fits the four bits
            // per stored length.
            for (uint64_t& f : pFreq)
                f++;
            pl = huffmanLengths(pFreq, 15);
        }
        const std::vector<uint32_t> pCode = canonicalCodes(pl);
        bits.put((uint32_t)((last - first) & 0xFFFF), 16);
        // A length is a 1 bit and its value less one in four bits, which covers 1 to 16; an unused
        // symbol is a single 0 bit.
        for (int s = 0; s < 286; s++) {
            if (cLen[s]) {
                bits.put(1, 1);
                bits.put(cLen[s] - 1u, 4);
            } else {
                bits.put(0, 1);
            }
        }
        // Tells the decoder which of the two position codes applies to this block.
        bits.put(storedPositions ? 1 : 0, 1);
        if (storedPositions)
            for (int s = 0; s < 128; s++)
                bits.put(pl[s], 4);
        for (size_t k = first; k < last; k++) {
            const LhaToken& t = tokens[k];
            if (t.length == 0) {
                putCode(bits, cCode, cLen, t.value);
                continue;
            }
            if (t.length + 253 >= 285) {
                putCode(bits, cCode, cLen, 285);
                bits.put(t.length + 253 - 285, 8);
            } else {
                putCode(bits, cCode, cLen, t.length + 253);
            }
            // The upper seven bits of distance - 1 are coded and the lower six sent raw. A
            // distance of 200 gives 199: slot 3, then 7.
            const uint32_t d = t.value - 1;
            putCode(bits, pCode, pl, d >> 6);
            bits.put(d & 63, 6);
        }
    }
    return bits.finish();
}

// Starts from 0 and is not inverted at the end, unlike crc32Of, so empty data gives 0.
inline uint16_t crc16Of(const Bytes& data)
{
    uint16_t crc = 0;
    for (unsigned char b : data) {
        crc ^= b;
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (uint16_t)(0xA001 ^ (crc >> 1)) : (uint16_t)(crc >> 1);
    }
    return crc;
}

// Describes a member field by field, so that a test can also make the header disagree with the
// data. `packed` is taken as given and must suit `method`; lhaPacked fills in both.
struct LhaMember
{
    std::string name;
    Bytes data;        // unpacked
    Bytes packed;      // as stored after the header
    std::string method = "-lh0-";
    int level = 0;
    uint16_t unixMode = 0;     // with a 'U' system id when not 0
    // Applies to levels 0 and 1; the level 2 header written here has no checksum byte.
    bool badChecksum = false;
    int64_t claimUnpacked = -1;   // an unpacked size other than the data's
};

// One member with its header of level 0, 1 or 2.
inline Bytes lhaMember(const LhaMember& m)
{
    // Any value from 0 up replaces the true size, 0 included. The CRC is still that of the real
    // data.
    const uint32_t unpacked = m.claimUnpacked >= 0 ? (uint32_t)m.claimUnpacked : (uint32_t)m.data.size();
    const uint16_t crc = crc16Of(m.data);
    Bytes h;
    auto le16 = [&](uint32_t v) {
        h.push_back((unsigned char)v);
        h.push_back((unsigned char)(v >> 8));
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    const unsigned char sys = m.unixMode ? 'U' : 'M';
    if (m.level == 2) {
        Bytes ext;
        auto extHeader = [&](unsigned char type, const Bytes& body) {
            // The size counts its own two bytes and the type byte besides the body.
            const uint32_t size = (uint32_t)body.size() + 3;
            ext.push_back((unsigned char)size);
            ext.push_back((unsigned char)(size >> 8));
            ext.push_back(type);
            ext.insert(ext.end(), body.begin(), body.end());
        };
        extHeader(1, Bytes(m.name.begin(), m.name.end()));
        if (m.unixMode)
            extHeader(0x50, Bytes{(unsigned char)m.unixMode, (unsigned char)(m.unixMode >> 8)});
        // A size of 0 ends the chain of extended headers.
        ext.push_back(0);
        ext.push_back(0);
        // The fixed fields up to the system id take 24 bytes, these two size bytes among them. The
        // total spans the whole header but not the packed data.
        const uint32_t total = 24 + (uint32_t)ext.size();
        le16(total);
        h.insert(h.end(), m.method.begin(), m.method.end());
        le32((uint32_t)m.packed.size());
        le32(unpacked);
        le32(0x5A000000);
        h.push_back(0x20);
        h.push_back(2);
        le16(crc);
        h.push_back(sys);
        h.insert(h.end(), ext.begin(), ext.end());
    } else {
        const uint32_t N = (uint32_t)m.name.size();
        Bytes ext;
        if (m.level == 1 && m.unixMode) {
            // Only the length of this is used: its 5 bytes equal the type, the mode and the next
            // size written after the base header.
            ext = {5, 0, 0x50, (unsigned char)m.unixMode, (unsigned char)(m.unixMode >> 8)};
        }
        h.push_back(0);   // L, below
        h.push_back(0);   // checksum, below
        h.insert(h.end(), m.method.begin(), m.method.end());
        // At level 1 the extended headers count as part of the packed size, so a reader can skip
        // both at once.
        le32((uint32_t)m.packed.size() + (uint32_t)ext.size());
        le32(unpacked);
        le32(0x5A000000);
        h.push_back(0x20);
        h.push_back((unsigned char)m.level);
        h.push_back((unsigned char)N);
        h.insert(h.end(), m.name.begin(), m.name.end());
        le16(crc);
        if (m.level == 1) {
            h.push_back(sys);
            // The first extended header's size ends the base header.
            le16(ext.empty() ? 0 : 5);
            if (!ext.empty()) {
                // The link: type, mode, then the next size (0).
                h.push_back(0x50);
                h.push_back((unsigned char)m.unixMode);
                h.push_back((unsigned char)(m.unixMode >> 8));
                h.push_back(0);
                h.push_back(0);
            }
        } else if (m.unixMode) {
            h.push_back(sys);
            h.push_back(0);   // extension version
            le32(0x5A000000);
            le16(m.unixMode);
            le16(1000);
            le16(1000);
        }
        // Bytes after the first two. At level 1 the fixed fields come to 25 and the extended
        // header stays outside; at level 0 everything written belongs to it. It is stored in one
        // byte, which limits the name's length.
        const uint32_t baseLength = m.level == 1 ? 25 + N : (uint32_t)h.size() - 2;
        h[0] = (unsigned char)baseLength;
        unsigned sum = 0;
        // Adds up the base header from byte 2 on and keeps the low eight bits, so it has to come
        // after all other fields.
        for (uint32_t i = 2; i < baseLength + 2; i++)
            sum += h[i];
        h[1] = (unsigned char)(sum + (m.badChecksum ? 1 : 0));
    }
    h.insert(h.end(), m.packed.begin(), m.packed.end());
    return h;
}

// An archive of members and the closing zero byte.
inline Bytes writeLha(const std::vector<LhaMember>& members)
{
    Bytes out;
    for (const LhaMember& m : members) {
        const Bytes b = lhaMember(m);
        out.insert(out.end(), b.begin(), b.end());
    }
    // Stands where the next member's header size would be.
    out.push_back(0);
    return out;
}

// A member packed with `method` from its data.
inline LhaMember lhaPacked(const std::string& name, const Bytes& data, const std::string& method, int level = 0)
{
    LhaMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.level = level;
    // Stored methods take the data unchanged. The packers for -lh5- and -lh4- differ only in the
    // window, 8192 and 4096 bytes. A method not listed here leaves `packed` empty.
    if (method == "-lh0-" || method == "-lz4-")
        m.packed = data;
    else if (method == "-lh5-")
        m.packed = packLh5(data, 13);
    else if (method == "-lh4-")
        m.packed = packLh5(data, 12);
    else if (method == "-lh3-")
        m.packed = packLh3(data);
    else if (method == "-lzs-")
        m.packed = packLzsAt(data);
    else if (method == "-lz5-")
        m.packed = packLz5(data);
    return m;
}

} // namespace zt_pack
