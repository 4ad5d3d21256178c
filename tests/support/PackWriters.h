// Small packers for the archive tests and benchmarks: they write what no
// installed tool writes (PowerPacker data, LZX archives, LHA members of the
// older methods). Each is checked against an outside decoder in the tests
// before our decoders are checked against it.
#pragma once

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
        if (i + 3 <= d.size()) {
            const unsigned h = hash(i);
            long p = head[h];
            for (size_t n = 0; p >= 0 && n < chain && i - (size_t)p <= window; n++, p = prev[(size_t)p]) {
                size_t len = 0;
                const size_t most = d.size() - i < maxLength ? d.size() - i : maxLength;
                while (len < most && d[(size_t)p + len] == d[i + len])
                    len++;
                while (len > best && i - (size_t)p > limit(len))
                    len--;
                if (len > best) {
                    best = len;
                    distance = i - (size_t)p;
                }
            }
            prev[i] = head[h];
            head[h] = (long)i;
        }
        return best;
    }
    void skip(size_t i)
    {
        if (i + 3 <= d.size()) {
            const unsigned h = hash(i);
            prev[i] = head[h];
            head[h] = (long)i;
        }
    }

private:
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
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            bits.push_back((value >> i) & 1);
    }
    std::vector<unsigned char> bits;
};

struct PPOptions
{
    unsigned char table[4] = {9, 10, 12, 13};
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
    for (int i = 0; i < options.skipBits; i++)
        out.bits.push_back((unsigned char)(i * 7 % 3 == 0));
    const unsigned char* t = options.table;
    auto limit = [&](size_t len) -> size_t {
        const int width = len == 2 ? t[0] : len == 3 ? t[1] : len == 4 ? t[2] : t[3];
        return (size_t)1 << width;
    };
    MatchFinder finder(r, (size_t)1 << t[3], 8);
    std::vector<unsigned char> literals;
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
        if (literals.empty())
            out.put(1, 1);
        else
            flushLiterals();
        const uint32_t offset = (uint32_t)(distance - 1);
        if (len < 5) {
            out.put((uint32_t)(len - 2), 2);
            out.put(offset, t[len - 2]);
        } else {
            out.put(3, 2);
            const bool shortOffset = offset < 128;
            out.put(shortOffset ? 0 : 1, 1);
            out.put(offset, shortOffset ? 7 : t[3]);
            size_t rest = len - 5;
            while (rest >= 7) {
                out.put(7, 3);
                rest -= 7;
            }
            out.put((uint32_t)rest, 3);
        }
        for (size_t k = 1; k < len; k++)
            finder.skip(i + k);
        i += len;
    }
    if (!literals.empty())
        flushLiterals();

    // The stream: a multiple of 4 bytes, its unread first bytes zero.
    size_t bytes = (out.bits.size() + 7) / 8;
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
    tail[0] = (unsigned char)(data.size() >> 16);
    tail[1] = (unsigned char)(data.size() >> 8);
    tail[2] = (unsigned char)data.size();
    tail[3] = (unsigned char)options.skipBits;
    return file;
}

} // namespace zt_pack
