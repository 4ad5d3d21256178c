/*
 * Parses LHA headers and unpacks members into memory. ExtractFile walks the archive: get_header
 * yields a member's sizes, method and data start, decodeMember copies stored data or runs Decoder,
 * and the CRC and the notifier decide whether the walk ends there. Decoder reads bits through a
 * 16-bit window, turns them into literals or matches by the member's method, and builds the output
 * in a ring buffer that is flushed when full. Bytes come from a StreamerBase, which for files
 * reads ahead in blocks.
 */
#include "lha/unlha.h"

#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstring>
#include <new>

namespace {

const zp_uint32 MaxUnpacked = 67108864;   // 64 MiB, the header's own bound
const int HeaderBufferSize = 4096;

// Static-Huffman sizes.
const int NC = 510;          // literal/length symbols
const int NT = 19;           // code-length symbols
const int NPT = 128;         // small-table lengths kept
const int TreeNodes = 2 * NC - 1;
const int CBIT = 9;

// Adaptive-Huffman sizes.
const int N_CHAR = 314;
const int TREESIZE_C = N_CHAR * 2;
const int TREESIZE_P = 128 * 2;
// Both adaptive trees share the same arrays: literals and lengths from index 0, positions from
// ROOT_P = 628.
const int TREESIZE = TREESIZE_C + TREESIZE_P;
const int ROOT_C = 0;
const int ROOT_P = TREESIZE_C;

// Each row starts with the length of symbol 0, then lists the symbols at which the length grows by
// one. Row 0 gives symbol 0 three bits, 1 to 3 four, 4 to 11 five, up to eight bits from 48 on. In
// row 1 the repeated 1 raises the length twice, from 2 to 4.
const int fixedLengths[2][16] = {{3, 1, 4, 12, 24, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                 {2, 1, 1, 3, 6, 13, 31, 78, 0, 0, 0, 0, 0, 0, 0, 0}};

struct MethodInfo
{
    const char* id;
    int dictionaryBits;
};

// The index is the method number Decoder switches on, in the same order as CLhaArchive::methods.
// Entries 0 and 8 are stored data and use no dictionary.
const MethodInfo methodTable[] = {{"-lh0-", 13}, {"-lh1-", 12}, {"-lh2-", 13}, {"-lh3-", 13}, {"-lh4-", 12},
                                  {"-lh5-", 13}, {"-lzs-", 11}, {"-lz5-", 12}, {"-lz4-", 13}};
const int NumMethods = 9;

int findMethod(const char* id)
{
    for (int i = 0; i < NumMethods; i++)
        if (std::memcmp(methodTable[i].id, id, 5) == 0)
            return i;
    return -1;
}

// The CRC-16 of LHA headers: polynomial 0x8005 taken bit-reversed, starting
// at 0. Eight bytes a step through eight tables: byte by byte it would cost
// more than decoding a stored member.
struct Crc16Tables
{
    // t[k][n] is the CRC of byte n followed by k zero bytes, so the lookups for eight bytes can be
    // combined by XOR.
    zp_uword t[8][256];
    Crc16Tables()
    {
        for (unsigned n = 0; n < 256; n++) {
            unsigned c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xA001 ^ (c >> 1) : c >> 1;
            t[0][n] = (zp_uword)c;
        }
        for (int k = 1; k < 8; k++)
            for (unsigned n = 0; n < 256; n++)
                t[k][n] = (zp_uword)((t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF]);
    }
};

zp_uword crc16(const zp_ubyte* d, zp_uint32 length)
{
    static const Crc16Tables tables;
    const auto& t = tables.t;
    zp_uint32 crc = 0;
    for (; length >= 8; d += 8, length -= 8) {
        const zp_uint32 lo = crc ^ (d[0] | d[1] << 8);
        crc = t[7][lo & 0xFF] ^ t[6][lo >> 8] ^ t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^ t[2][d[5]] ^ t[1][d[6]] ^
              t[0][d[7]];
    }
    for (; length > 0; d++, length--)
        crc = t[0][(crc ^ *d) & 0xFF] ^ (crc >> 8);
    return (zp_uword)crc;
}

} // namespace

const char* const CLhaArchive::methods[] = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-",
                                            "-lh5-", "-lzs-", "-lz5-", "-lz4-", nullptr};

// The decoder state and tables of one archive, reused member after member.
struct CLhaArchive::Decoder
{
    Decoder(StreamerBase& s, zp_uint32 length) : streamer(s), archiveLength(length) {}

    StreamerBase& streamer;
    zp_uint32 archiveLength;

    // Bit reader.
    zp_uword bitbuf = 0;
    zp_ubyte subbitbuf = 0;
    zp_ubyte bitcount = 0;
    _LzInterfacing lz = {};
    zp_uint32 count = 0;          // decoded bytes
    zp_sint32 compsize = 0;       // packed bytes left
    // Compared with bitLimit after each symbol, because fetch supplies zeros past the end instead
    // of failing.
    uint64_t bitsTaken = 0;       // bits the decoder has used
    uint64_t bitLimit = 0;        // bits the member's packed data holds
    bool corrupt = false;

    zp_uword blocksize = 0;
    int np = 0;
    zp_uword dicsiz = 0;
    zp_uword dicbit = 0;
    zp_uword loc = 0;
    zp_ubyte* outputEnd = nullptr;

    // Children of the nodes for codes longer than a table's index. Node numbers begin at the
    // symbol count, so the small table's nodes (below 2 * 128) and those of c_table (from 286 or
    // 510) do not collide.
    zp_uword left[TreeNodes];
    zp_uword right[TreeNodes];
    zp_ubyte c_len[NC];
    zp_ubyte pt_len[NPT];
    zp_uword c_table[4096];
    zp_uword pt_table[256];

    // Adaptive trees.
    int n_max = 0;
    zp_uword total_p = 0;
    int avail = 0;
    zp_uint32 n1 = 0;
    int most_p = 0;
    zp_uint32 nn = 0;
    zp_uint32 nextcount = 0;
    // For an inner node, the higher index of its two children, the other being one less; for a
    // leaf, the complement of its symbol, hence negative.
    short child[TREESIZE];
    short parent[TREESIZE];
    // Number of the run of nodes with equal freq that a node belongs to; edge holds the lowest
    // index of that run.
    short block[TREESIZE];
    short edge[TREESIZE];
    short stock[TREESIZE];
    short s_node[TREESIZE];
    // Within a tree, counts fall or stay equal as the index rises; swap_inc and reconst preserve
    // this order.
    zp_uword freq[TREESIZE];
    zp_uword maxmatch = 0;

    // LZSS.
    int flag = 0;
    int flagcnt = 0;
    int matchpos = 0;

    std::unique_ptr<zp_ubyte[]> text;

    // ---- bit reader ----

    zp_ubyte fetch()
    {
        if (compsize == 0)
            return 0;
        compsize--;
        if (lz.position >= archiveLength)
            return 0;
        return streamer.get(lz.position++);
    }

    // Drops n bits from the top of bitbuf and refills it from below, fetching a byte when the
    // current one is used up. From the empty state, fillbuf(16) loads bytes B0 and B1 as B0 << 8 |
    // B1.
    void fillbuf(int n)
    {
        bitsTaken += (uint64_t)n;
        while (n > bitcount) {
            n -= bitcount;
            bitbuf = (zp_uword)((bitbuf << bitcount) + (subbitbuf >> (8 - bitcount)));
            subbitbuf = fetch();
            bitcount = 8;
        }
        bitcount = (zp_ubyte)(bitcount - n);
        bitbuf = (zp_uword)((bitbuf << n) + (subbitbuf >> (8 - n)));
        subbitbuf = (zp_ubyte)(subbitbuf << n);
    }

    zp_uword getbits(int n)
    {
        // decode_p_st1 asks for 0 bits when its symbol is 1.
        if (n == 0)
            return 0;
        const zp_uword x = (zp_uword)(bitbuf >> (16 - n));
        fillbuf(n);
        return x;
    }

    void init_getbits()
    {
        bitbuf = 0;
        subbitbuf = 0;
        bitcount = 0;
        fillbuf(16);
        bitsTaken = 0;   // the first window holds bits not yet used
    }

    // ---- tables ----

    bool make_table(int nchar, const zp_ubyte* bitlen, int tablebits, zp_uword* table)
    {
        // Codes are canonical: within a length they rise with the symbol. start[i] is the first
        // code of length i, aligned to 16 bits. Lengths 1, 2, 2 give start[1] = 0, start[2] =
        // 0x8000 and start[3] = 0x10000, so the codes are 0, 10 and 11.
        zp_uint32 count[17] = {}, weight[17], start[18];
        for (int i = 0; i < nchar; i++) {
            if (bitlen[i] > 16)
                return false;
            count[bitlen[i]]++;
        }
        start[1] = 0;
        for (int i = 1; i <= 16; i++)
            start[i + 1] = start[i] + (count[i] << (16 - i));
        if (start[17] == 0)
            return true;   // no code at all: the table stays
        // The codes must fill the 16-bit space exactly, which leaves no window value without a
        // symbol and keeps the indices below inside the table. A lone 1-bit code sums to 0x8000
        // and is rejected.
        if (start[17] != 1u << 16)
            return false;

        const int m = 16 - tablebits;
        // Short codes switch to units of table entries: with 12 index bits, a 3-bit code covers 1
        // << 9 = 512 entries. Longer codes stay in 16-bit units.
        for (int i = 1; i <= tablebits; i++) {
            start[i] >>= m;
            weight[i] = 1u << (tablebits - i);
        }
        for (int i = tablebits + 1; i <= 16; i++)
            weight[i] = 1u << (16 - i);
        // Entries from the first long code on receive tree nodes.
        const zp_uint32 tableSize = 1u << tablebits;
        for (zp_uint32 i = start[tablebits + 1] >> m; i < tableSize; i++)
            table[i] = 0;

        // Nodes are numbered from nchar, so a value below the symbol count is a symbol and 0 can
        // mean that no node exists yet.
        int avail = nchar;
        for (int ch = 0; ch < nchar; ch++) {
            const int len = bitlen[ch];
            if (len == 0)
                continue;
            const zp_uint32 k = start[len];
            const zp_uint32 nextcode = k + weight[len];
            if (len <= tablebits) {
                for (zp_uint32 i = k; i < nextcode; i++)
                    table[i] = (zp_uword)ch;
            } else {
                zp_uword* p = &table[k >> m];
                // The bits that did not fit the table index move up to bit 15 and steer the
                // descent, one node per bit.
                zp_uint32 code = k << tablebits;
                for (int i = len - tablebits; i > 0; i--) {
                    if (*p == 0) {
                        if (avail >= TreeNodes)
                            return false;
                        right[avail] = left[avail] = 0;
                        *p = (zp_uword)avail++;
                    }
                    if (*p >= TreeNodes)
                        return false;
                    p = (code & 0x8000) ? &right[*p] : &left[*p];
                    code <<= 1;
                }
                *p = (zp_uword)ch;
            }
            start[len] = nextcode;
        }
        return true;
    }

    // Follows the overflow tree from the window bit `mask` down, at most
    // `steps` times; a walk that does not reach a symbol marks the data
    // corrupt.
    zp_uint32 walk(zp_uint32 j, zp_uint32 symbols, zp_uword mask, int steps)
    {
        while (j >= symbols) {
            if (steps-- == 0 || mask == 0 || j >= (zp_uint32)TreeNodes) {
                corrupt = true;
                return 0;
            }
            j = (bitbuf & mask) ? right[j] : left[j];
            mask = (zp_uword)(mask >> 1);
        }
        return j;
    }

    // Reads the code lengths of a small alphabet into pt_len and builds pt_table; nbit is the
    // width of the length count. An i_special of -1 turns off the zero run.
    bool read_pt_len(int nn, int nbit, int i_special)
    {
        const int n = getbits(nbit);
        if (n == 0) {
            const int c = getbits(nbit);
            if (c >= nn)
                return false;
            for (int i = 0; i < nn; i++)
                pt_len[i] = 0;
            // A count of 0 names a single symbol. It fills the table with length 0, so decoding it
            // uses no bits.
            for (int i = 0; i < 256; i++)
                pt_table[i] = (zp_uword)c;
            return true;
        }
        int i = 0;
        while (i < n) {
            // Lengths 0 to 6 take three bits. From 7 on, 111 is followed by a one for each step
            // above 7 and a closing zero, so 8 is 11110: five bits, which is c - 3.
            int c = bitbuf >> 13;
            if (c == 7) {
                zp_uword mask = 1 << 12;
                while (mask & bitbuf) {
                    mask >>= 1;
                    c++;
                }
            }
            fillbuf(c < 7 ? 3 : c - 3);
            if (i < NPT)
                pt_len[i] = (zp_ubyte)c;
            i++;
            if (i == i_special) {
                for (int z = getbits(2); z > 0; z--, i++)
                    if (i < NPT)
                        pt_len[i] = 0;
            }
        }
        for (; i < nn; i++)
            pt_len[i] = 0;
        return make_table(nn, pt_len, 8, pt_table);
    }

    bool read_c_len()
    {
        const int n = getbits(CBIT);
        if (n == 0) {
            const int c = getbits(CBIT);
            if (c >= NC)
                return false;
            for (int i = 0; i < NC; i++)
                c_len[i] = 0;
            for (int i = 0; i < 4096; i++)
                c_table[i] = (zp_uword)c;
            return true;
        }
        int i = 0;
        while (i < n) {
            // The window is just peeked at, so the walk starts at bit 7, right below the 8 index
            // bits; the fillbuf that follows drops the whole code.
            zp_uint32 c = walk(pt_table[bitbuf >> 8], NT, 1 << 7, 8);
            if (corrupt)
                return false;
            fillbuf(pt_len[c]);
            // Symbol 0 is one zero length, 1 a run of 3 to 18 and 2 a run of 20 to 531; from 3 on,
            // the symbol less 2 is the length.
            if (c <= 2) {
                int run;
                if (c == 0)
                    run = 1;
                else if (c == 1)
                    run = getbits(4) + 3;
                else
                    run = getbits(CBIT) + 20;
                for (; run > 0; run--, i++)
                    if (i < NC)
                        c_len[i] = 0;
            } else {
                if (i < NC)
                    c_len[i] = (zp_ubyte)(c - 2);
                i++;
            }
        }
        for (; i < NC; i++)
            c_len[i] = 0;
        return make_table(NC, c_len, 12, c_table);
    }

    // A symbol through a 12-bit (or 8-bit) table whose long codes continue
    // in the tree.
    zp_uint32 decodeWith(const zp_uword* table, const zp_ubyte* lengths, zp_uint32 symbols, int tablebits)
    {
        zp_uint32 j = table[bitbuf >> (16 - tablebits)];
        if (j < symbols) {
            fillbuf(lengths[j]);
            return j;
        }
        fillbuf(tablebits);
        j = walk(j, symbols, 0x8000, 16 - tablebits);
        // A symbol reached through the tree needs a code of at least tablebits bits, or the count
        // passed to fillbuf would be negative. This fails when make_table kept an old table
        // because the new lengths were all zero.
        if (corrupt || lengths[j] < tablebits) {
            corrupt = true;
            return 0;
        }
        fillbuf(lengths[j] - tablebits);
        return j;
    }

    // ---- -lh4- and -lh5- ----

    void decode_start_st1()
    {
        init_getbits();
        blocksize = 0;
    }

    zp_uint32 decode_c_st1()
    {
        if (blocksize == 0) {
            blocksize = getbits(16);
            // The order matters: the first call builds the code-length code in pt_table,
            // read_c_len decodes with it, and the last call overwrites it with the position code.
            if (!read_pt_len(NT, 5, 3) || !read_c_len() || !read_pt_len(np, 4, -1)) {
                corrupt = true;
                return 0;
            }
        }
        blocksize--;
        return decodeWith(c_table, c_len, NC, 12);
    }

    zp_uint32 decode_p_st1()
    {
        // Symbol j is the bit length of the distance: 0 and 1 stand for themselves, and j = 3
        // means 4 plus two more bits, 4 to 7. With np = 14 the largest distance is 4096 + 4095 =
        // 8191.
        zp_uint32 j = decodeWith(pt_table, pt_len, (zp_uint32)np, 8);
        if (j != 0)
            j = (1u << (j - 1)) + getbits((int)j - 1);
        return j;
    }

    // ---- -lh3- (and the position code of -lh1-) ----

    void decode_start_st0()
    {
        np = 128;
        init_getbits();
        blocksize = 0;
    }

    // Expands a fixedLengths row into np code lengths. The inner loop handles a symbol listed
    // twice; the zeros ending a row match no later symbol.
    void ready_made(int row)
    {
        const int* tbl = fixedLengths[row];
        int j = *tbl++;
        for (int i = 0; i < np; i++) {
            while (*tbl == i) {
                j++;
                tbl++;
            }
            pt_len[i] = (zp_ubyte)j;
        }
    }

    bool read_tree_c()
    {
        int i = 0;
        while (i < N_CHAR - 28) {   // 286 symbols
            c_len[i] = getbits(1) ? (zp_ubyte)(getbits(4) + 1) : 0;
            // Three 1-bit codes cannot coexist, so this start serves as a marker: the next nine
            // bits name the block's single symbol, which then takes no bits.
            if (++i == 3 && c_len[0] == 1 && c_len[1] == 1 && c_len[2] == 1) {
                const int c = getbits(CBIT);
                if (c >= 286)
                    return false;
                for (int k = 0; k < 286; k++)
                    c_len[k] = 0;
                for (int k = 0; k < 4096; k++)
                    c_table[k] = (zp_uword)c;
                return true;
            }
        }
        return make_table(286, c_len, 12, c_table);
    }

    void read_tree_p()
    {
        int i = 0;
        while (i < 128) {
            pt_len[i] = (zp_ubyte)getbits(4);
            if (++i == 3 && pt_len[0] == 1 && pt_len[1] == 1 && pt_len[2] == 1) {
                const int c = getbits(7);
                for (int k = 0; k < 128; k++)
                    pt_len[k] = 0;
                for (int k = 0; k < 256; k++)
                    pt_table[k] = (zp_uword)c;
                return;
            }
        }
    }

    zp_uint32 decode_c_st0()
    {
        if (blocksize == 0) {
            blocksize = getbits(16);
            if (!read_tree_c()) {
                corrupt = true;
                return 0;
            }
            if (getbits(1))
                read_tree_p();
            else
                ready_made(1);
            // After the single-symbol form of read_tree_p all lengths are zero; make_table then
            // returns true and leaves the filled pt_table alone.
            if (!make_table(128, pt_len, 8, pt_table)) {
                corrupt = true;
                return 0;
            }
        }
        blocksize--;
        zp_uint32 j = decodeWith(c_table, c_len, 286, 12);
        // The 8 extra bits extend 285 to at most 540; decode subtracts 253, giving lengths from 32
        // up.
        if (j == 285)
            j += getbits(8);
        return j;
    }

    zp_uint32 decode_p_st0()
    {
        // The code gives the upper bits and six plain bits follow: j = 2 and then 5 make 133.
        const zp_uint32 j = decodeWith(pt_table, pt_len, (zp_uint32)np, 8);
        return (j << 6) + getbits(6);
    }

    // ---- -lh1- and -lh2- ----

    zp_uint32 nextStock()
    {
        if (avail >= TREESIZE) {
            corrupt = true;
            return 0;
        }
        return (zp_uint32)stock[avail++];
    }

    void start_c_dyn()
    {
        // The escape (a symbol followed by 8 more length bits) exists only
        // where the symbols cannot reach the longest match themselves.
        n1 = (zp_uint32)maxmatch + 253 < (zp_uint32)n_max ? 512 : (zp_uint32)(n_max - 1);
        // Every block number is distinct, also past the literal tree's share.
        for (int i = 0; i < TREESIZE; i++) {
            stock[i] = (short)i;
            block[i] = 0;
        }
        // Leaves take the upper indices with a count of 1 each, symbol 0 last: with 314 symbols it
        // sits at 626 and symbol 313 at 313.
        int j = n_max * 2 - 2;
        for (int i = 0; i < n_max; i++, j--) {
            freq[j] = 1;
            child[j] = (short)~i;
            s_node[i] = (short)j;
            block[j] = 1;
        }
        avail = 2;
        edge[1] = (short)(n_max - 1);
        int i = n_max * 2 - 2;
        // Inner nodes are made downwards from the pairs i and i - 1. A node whose count equals
        // that of node j + 1 joins its block and, as the lowest index so far, becomes the edge.
        while (j >= 0) {
            const zp_uword f = freq[j] = (zp_uword)(freq[i] + freq[i - 1]);
            child[j] = (short)i;
            parent[i] = parent[i - 1] = (short)j;
            if (f == freq[j + 1])
                edge[block[j] = block[j + 1]] = (short)j;
            else
                edge[block[j] = (short)nextStock()] = (short)j;
            i -= 2;
            j--;
        }
    }

    void start_p_dyn()
    {
        // The position tree begins as one leaf for group 0, which walkDynamic returns without
        // using a bit.
        freq[ROOT_P] = 1;
        child[ROOT_P] = (short)~N_CHAR;
        s_node[N_CHAR] = ROOT_P;
        edge[block[ROOT_P] = (short)nextStock()] = ROOT_P;
        most_p = ROOT_P;
        total_p = 0;
        nn = 1u << dicbit;
        nextcount = 64;
    }

    void decode_start_fix()
    {
        n_max = 314;
        maxmatch = 60;
        init_getbits();
        np = 1 << (12 - 6);
        start_c_dyn();
        ready_made(0);
        make_table(np, pt_len, 8, pt_table);
    }

    void decode_start_dyn()
    {
        n_max = 286;
        maxmatch = 256;
        init_getbits();
        start_c_dyn();
        start_p_dyn();
    }

    // Halves a tree's counts and rebuilds it in place over [start, end): leaves are gathered at
    // the front, nodes are laid out from the back by count, then links and blocks are made anew.
    void reconst(int start, int end)
    {
        int j = start;
        short b = 0;
        for (int i = start; i < end; i++) {
            const short k = child[i];
            if (k < 0) {
                // Rounding up keeps a count of 1 from dropping to 0.
                freq[j] = (zp_uword)((freq[i] + 1) / 2);
                child[j] = k;
                j++;
            }
            b = block[i];
            if (edge[b] == i && avail > 0)
                stock[--avail] = b;
        }
        j--;
        int i = end - 1;
        int l = end - 2;
        while (i >= start) {
            while (i >= l && j >= start) {
                freq[i] = freq[j];
                child[i] = child[j];
                i--;
                j--;
            }
            const zp_uword f = (zp_uword)(freq[l] + freq[l + 1]);
            // Leaves whose count does not exceed f go behind the new node, which keeps the order:
            // with leaves 9, 4, 2 left and f = 4, the 4 and the 2 move first.
            int k = start;
            while (k < end && f < freq[k])
                k++;
            while (j >= k) {
                freq[i] = freq[j];
                child[i] = child[j];
                i--;
                j--;
            }
            freq[i] = f;
            child[i] = (short)(l + 1);
            i--;
            l -= 2;
        }
        zp_uword f = 0;
        for (int n = start; n < end; n++) {
            const short c = child[n];
            if (c < 0)
                s_node[~c] = (short)n;
            else
                parent[c] = parent[c - 1] = (short)n;
            const zp_uword g = freq[n];
            if (g == f && n > start)
                block[n] = b;
            else
                edge[b = block[n] = (short)nextStock()] = (short)n;
            f = g;
        }
    }

    // Adds 1 to the count of p and returns the parent of the node's final place. To keep the
    // order, p first changes places with the edge of its block: with counts 5, 3, 3, 3 at 10 to
    // 13, raising 13 swaps it with 11, whose count becomes 4, and the edge moves to 12.
    int swap_inc(int p)
    {
        const short b = block[p];
        const int q = edge[b];
        bool adjust = false;
        if (q != p) {
            const short r = child[p], s = child[q];
            child[p] = s;
            child[q] = r;
            if (r >= 0)
                parent[r] = parent[r - 1] = (short)q;
            else
                s_node[~r] = (short)q;
            if (s >= 0)
                parent[s] = parent[s - 1] = (short)p;
            else
                s_node[~s] = (short)p;
            p = q;
            adjust = true;
        } else if (b == block[p + 1]) {
            adjust = true;
        }
        if (adjust) {
            // The raised node leaves the front of its old block, then joins the block before it if
            // the counts now match, or opens a new one.
            edge[b]++;
            if (++freq[p] == freq[p - 1])
                block[p] = block[p - 1];
            else
                edge[block[p] = (short)nextStock()] = (short)p;
        } else if (++freq[p] == freq[p - 1]) {
            // The node was alone in its block, so on joining its neighbour the old number is free
            // again.
            if (avail > 0)
                stock[--avail] = b;
            block[p] = block[p - 1];
        }
        return parent[p];
    }

    void update_c(int p)
    {
        if (freq[ROOT_C] == 0x8000)
            reconst(0, n_max * 2 - 1);
        freq[ROOT_C]++;
        int q = s_node[p];
        for (int steps = 0; q != ROOT_C && !corrupt; steps++) {
            if (steps > TREESIZE_C) {
                corrupt = true;
                break;
            }
            q = swap_inc(q);
        }
    }

    void update_p(int p)
    {
        // total_p stands in for the root's count. Once the tree has split, freq[ROOT_P] holds
        // 0xFFFF, a value no other count reaches, so swap_inc's comparison with the preceding node
        // cannot match the root.
        if (total_p == 0x8000) {
            reconst(ROOT_P, most_p + 1);
            total_p = freq[ROOT_P];
            freq[ROOT_P] = 0xFFFF;
        }
        int q = s_node[p + N_CHAR];
        for (int steps = 0; q != ROOT_P && !corrupt; steps++) {
            if (steps > TREESIZE_P) {
                corrupt = true;
                break;
            }
            q = swap_inc(q);
        }
        total_p++;
    }

    // Adds a leaf for position group p by splitting the last node: its leaf moves to r, the new
    // leaf goes to q with count 0, and the old slot becomes their parent. update_p then raises the
    // new count to 1.
    void make_new_node(int p)
    {
        const int r = most_p + 1;
        const int q = r + 1;
        if (q >= TREESIZE) {
            corrupt = true;
            return;
        }
        s_node[~(child[r] = child[most_p])] = (short)r;
        child[q] = (short)~(p + N_CHAR);
        child[most_p] = (short)q;
        freq[r] = freq[most_p];
        freq[q] = 0;
        block[r] = block[most_p];
        if (most_p == ROOT_P) {
            freq[ROOT_P] = 0xFFFF;
            // The old leaf stays in this block but now sits at r, so the edge moves on from the
            // root.
            edge[block[ROOT_P]]++;
        }
        parent[r] = parent[q] = (short)most_p;
        edge[block[q] = (short)nextStock()] = s_node[p + N_CHAR] = (short)(most_p = q);
        update_p(p);
    }

    // Walks an adaptive tree from `c` with the bits of the window.
    int walkDynamic(int c)
    {
        // A 1 bit picks the child at c - 1, a 0 bit the one at c. The walk ends on a negative
        // value, the complement of a symbol. An unset link of 0 ends it too, and the callers
        // reject that because ~0 is negative.
        zp_uword buf = bitbuf;
        int cnt = 0;
        int steps = 0;
        while (c > 0) {
            if (++steps > TREESIZE) {
                corrupt = true;
                return 0;
            }
            c = child[c - ((buf & 0x8000) ? 1 : 0)];
            buf = (zp_uword)(buf << 1);
            if (++cnt == 16) {
                fillbuf(16);
                buf = bitbuf;
                cnt = 0;
            }
        }
        fillbuf(cnt);
        return c;
    }

    zp_uint32 decode_c_dyn()
    {
        const int c = ~walkDynamic(child[ROOT_C]);
        if (corrupt || c < 0 || c >= n_max) {
            corrupt = true;
            return 0;
        }
        // The tree changes after each symbol, so the codes match only if the packing side made the
        // same updates in the same order.
        update_c(c);
        zp_uint32 symbol = (zp_uint32)c;
        if (symbol == n1)
            symbol += getbits(8);
        return symbol;
    }

    zp_uint32 decode_p_dyn()
    {
        // Every 64 bytes of output bring another group of distances within reach, so its leaf is
        // added first: past 64 bytes group 1, past 128 group 2. At nn, the window size, growth
        // stops.
        while (count > nextcount) {
            make_new_node((int)(nextcount / 64));
            if (corrupt)
                return 0;
            if ((nextcount += 64) >= nn)
                nextcount = 0xFFFFFFFF;
        }
        const int c = ~walkDynamic(child[ROOT_P]) - N_CHAR;
        if (corrupt || c < 0 || c >= 128) {
            corrupt = true;
            return 0;
        }
        update_p(c);
        return ((zp_uint32)c << 6) + getbits(6);
    }

    // ---- -lzs- and -lz5- ----

    zp_uint32 decode_c_lzs()
    {
        if (getbits(1))
            return getbits(8);
        matchpos = getbits(11);
        return getbits(4) + 0x100;
    }

    // Turns the stored window position into a distance: decode computes loc - p - 1, which comes
    // out as matchpos + 17 within the 2048-byte window.
    zp_uint32 decode_p_lzs() { return (zp_uint32)(loc - matchpos - 18) & 0x7FF; }

    zp_ubyte getByteLz5()
    {
        // These bytes bypass the bit reader, so they are counted here for the limit check in
        // decode.
        bitsTaken += 8;
        return lz.position < archiveLength ? streamer.get(lz.position++) : 0;
    }

    void decode_start_lz5()
    {
        // Matches may refer to this preset window: runs of 13 of each byte value, all values
        // rising, then falling, then zeros and spaces. It starts at 18 because decode_p_lz5 maps
        // matchpos 0 there.
        flagcnt = 0;
        zp_ubyte* t = text.get();
        for (int i = 0; i < 256; i++)
            std::memset(t + i * 13 + 18, i, 13);
        for (int i = 0; i < 256; i++)
            t[256 * 13 + 18 + i] = (zp_ubyte)i;
        for (int i = 0; i < 256; i++)
            t[256 * 13 + 256 + 18 + i] = (zp_ubyte)(255 - i);
        std::memset(t + 256 * 13 + 512 + 18, 0, 128);
        std::memset(t + 256 * 13 + 512 + 128 + 18, ' ', 128 - 18);
    }

    zp_uint32 decode_c_lz5()
    {
        if (flagcnt == 0) {
            flagcnt = 8;
            flag = getByteLz5();
        }
        flagcnt--;
        zp_uint32 c = getByteLz5();
        // A clear flag bit means a match in two bytes: 0x34 and 0xA2 give position 0xA34 and
        // length code 0x102, that is 5 bytes.
        if ((flag & 1) == 0) {
            matchpos = (int)c;
            c = getByteLz5();
            matchpos += (int)(c & 0xF0) << 4;
            c = (c & 0x0F) + 0x100;
        }
        flag >>= 1;
        return c;
    }

    zp_uint32 decode_p_lz5() { return (zp_uint32)(loc - matchpos - 19) & 0xFFF; }

    // ---- the window loop ----

    void flush(zp_uint32 n)
    {
        // The last match may run past the member's size; the surplus is dropped here.
        const zp_uint32 room = (zp_uint32)(outputEnd - lz.output);
        if (n > room)
            n = room;
        std::memcpy(lz.output, text.get(), n);
        lz.output += n;
    }

    zp_uint32 decode_c()
    {
        switch (lz.method) {
        case 3:
            return decode_c_st0();
        case 4:
        case 5:
            return decode_c_st1();
        case 6:
            return decode_c_lzs();
        case 7:
            return decode_c_lz5();
        default:
            return decode_c_dyn();
        }
    }

    zp_uint32 decode_p()
    {
        switch (lz.method) {
        case 2:
            return decode_p_dyn();
        case 4:
        case 5:
            return decode_p_st1();
        case 6:
            return decode_p_lzs();
        case 7:
            return decode_p_lz5();
        default:
            return decode_p_st0();
        }
    }

    // Decodes the member into lz.output; false when it did not come out
    // whole (tables rejected, or bits needed past its packed data).
    bool decode(zp_uint32 available)
    {
        dicbit = (zp_uword)lz.dictionaryBits;
        dicsiz = (zp_uword)(1u << dicbit);
        compsize = (zp_sint32)lz.packedSize;
        // The bits there are: the packed size, cut at the archive's end.
        bitLimit = (uint64_t)(lz.packedSize < available ? lz.packedSize : available) * 8;
        text.reset(new (std::nothrow) zp_ubyte[dicsiz]);
        if (!text)
            return false;
        // Matches can reach back before the first output byte and then read spaces, or the preset
        // text of -lz5-.
        std::memset(text.get(), ' ', dicsiz);
        corrupt = false;
        bitsTaken = 0;
        outputEnd = lz.output + lz.unpackedSize;
        // Tables start empty for every member, never from the one before.
        std::memset(left, 0, sizeof left);
        std::memset(right, 0, sizeof right);
        std::memset(c_len, 0, sizeof c_len);
        std::memset(pt_len, 0, sizeof pt_len);
        std::memset(c_table, 0, sizeof c_table);
        std::memset(pt_table, 0, sizeof pt_table);
        std::memset(child, 0, sizeof child);
        std::memset(parent, 0, sizeof parent);
        std::memset(block, 0, sizeof block);
        std::memset(edge, 0, sizeof edge);
        std::memset(s_node, 0, sizeof s_node);
        std::memset(freq, 0, sizeof freq);

        switch (lz.method) {
        case 2:
            decode_start_dyn();
            break;
        case 3:
            decode_start_st0();
            break;
        case 4:
        case 5:
            np = 14;
            decode_start_st1();
            break;
        case 6:
            init_getbits();
            break;
        case 7:
            decode_start_lz5();
            break;
        default:
            decode_start_fix();
            break;
        }
        // Match symbols start at 256, which stands for length 3, or 2 with -lzs-.
        const zp_uint32 lengthOffset = lz.method == 6 ? 254 : 253;
        const zp_uint32 mask = dicsiz - 1u;
        zp_ubyte* t = text.get();
        count = 0;
        loc = 0;
        // Each pass adds at least one byte to count, so the loop ends even when a code takes no
        // bits.
        while (count < lz.unpackedSize) {
            const zp_uint32 c = decode_c();
            // Zeros supplied past the end still decode to some symbol, so this test comes before
            // the symbol is used.
            if (corrupt || bitsTaken > bitLimit)
                return false;
            if (c < 256) {
                t[loc++] = (zp_ubyte)c;
                if (loc == dicsiz) {
                    flush(dicsiz);
                    loc = 0;
                }
                count++;
                continue;
            }
            const zp_uint32 length = c - lengthOffset;
            const zp_uint32 p = decode_p();
            if (corrupt || bitsTaken > bitLimit)
                return false;
            // p = 0 is the byte just written; the mask wraps the index, as dicsiz is a power of
            // two.
            zp_uint32 source = (zp_uint32)(loc - p - 1) & mask;
            count += length;
            // Copying goes byte by byte because source and target may overlap: with p = 0 and
            // length 4 the previous byte is repeated four times.
            for (zp_uint32 k = 0; k < length; k++) {
                t[loc++] = t[source];
                source = (source + 1) & mask;
                if (loc == dicsiz) {
                    flush(dicsiz);
                    loc = 0;
                }
            }
        }
        if (loc != 0)
            flush(loc);
        text.reset();
        return true;
    }
};

CLhaArchive::CLhaArchive(StreamerBase& s, zp_uint32 length, const IDNotifier* n)
    : streamer(s), archiveLength(length), notifier(n), position(0), memberLength(0)
{
}

CLhaArchive::~CLhaArchive() {}

// Clips the request at the archive's end and advances pos by the clipped amount. The product is
// formed in 64 bits so that it cannot wrap.
zp_uint32 CLhaArchive::lharead(void* destination, zp_uint32 size, zp_uint32 count, zp_uint32& pos)
{
    const uint64_t want = (uint64_t)size * count;
    const uint64_t left = pos < archiveLength ? archiveLength - pos : 0;
    const zp_uint32 n = (zp_uint32)(want < left ? want : left);
    if (n < 1 || !destination)
        return 0;
    streamer.read(destination, pos, n);
    pos += n;
    return n;
}

bool CLhaArchive::IsArchive()
{
    zp_uint32 at = 0;
    LzHeader h;
    if (!get_header(at, h))
        return false;
    // The walk takes a header on little evidence; a file is called an
    // archive only on all of it, or the first bytes of many an ordinary
    // file would pass.
    const bool methodId = h.method[0] == '-' && h.method[1] == 'l' && h.method[4] == '-';
    const bool levelValid = h.level <= 2;
    const bool fits = (uint64_t)at + h.packedSize <= archiveLength;
    return methodId && levelValid && (h.level == 2 || h.checksumMatches) && fits;
}

bool CLhaArchive::readExtendedHeaders(zp_ubyte* buf, zp_uint32 L, zp_uint32 tailEnd, zp_uint32& pos,
                                      LzHeader& h, zp_uint32& extendedTotal)
{
    extendedTotal = 0;
    // Levels other than 2 read each link from the archive behind the base
    // header, whose last two bytes are the first size word; level 2 holds
    // the chain inside its L bytes, right after the tail.
    const bool inside = h.level == 2;
    zp_uint32 at = inside ? tailEnd : L;   // offset of the current size word
    const zp_uint32 end = inside ? L : HeaderBufferSize;
    for (;;) {
        if (at + 2 > end)
            return false;
        const zp_uint32 S = LittleEndian::GET_WORD(buf + at);
        if (S == 0)
            return true;
        // A link holds its type byte and the next size word at least.
        if (S < 3 || at + 2 + S > end)
            return false;
        if (!inside && lharead(buf + at + 2, 1, S, pos) < S)
            return false;
        const zp_ubyte type = buf[at + 2];
        const zp_ubyte* data = buf + at + 3;
        if (type == 0x01 && S > 258)
            return false;
        if (type == 0x02 && S > 1026)
            return false;
        if (type == 0x50 && h.systemId == 'U' && S >= 5)
            h.unixMode = LittleEndian::GET_WORD(data);
        extendedTotal += S;
        // S covers the type byte, the data and the next size word: from at = 30 with S = 5, the
        // next size word is at 35.
        at += S;
    }
}

// Reads one header at pos and leaves pos at the member's data. False, for the end or an unusable
// header, ends the walk in ExtractFile; pos may have moved by then.
bool CLhaArchive::get_header(zp_uint32& pos, LzHeader& h)
{
    std::memset(&h, 0, sizeof h);
    if (pos >= archiveLength)
        return false;
    zp_ubyte buf[HeaderBufferSize + 8];
    std::memset(buf, 0, sizeof buf);
    if (lharead(buf, 1, 1, pos) != 1)
        return false;
    const zp_uint32 L = buf[0];
    if (L == 0)
        return false;
    if (L > 1 && lharead(buf + 1, 1, L - 1, pos) < L - 1)
        return false;
    // A header of 20 bytes or fewer has its level byte among the two read
    // next, so it is read as level 0 or 1.
    const bool level2 = L > 20 && buf[20] == 2;
    // Outside level 2, L leaves out the length and checksum bytes, so the header is L + 2 bytes
    // long.
    if (!level2 && lharead(buf + L, 1, 2, pos) < 2)
        return false;

    h.headerLength = (zp_ubyte)L;
    std::memcpy(h.method, buf + 2, 5);
    h.packedSize = LittleEndian::GET_DWORD(buf + 7);
    if (h.packedSize > archiveLength)
        return false;
    h.unpackedSize = LittleEndian::GET_DWORD(buf + 11);
    if (h.unpackedSize > MaxUnpacked)
        return false;
    h.timeStamp = (zp_sint32)LittleEndian::GET_DWORD(buf + 15);
    h.attribute = buf[19];
    h.level = buf[20];
    if (h.level == 2 && !level2)
        return false;

    zp_uint32 N = 0;
    zp_uint32 cursor;
    if (h.level != 2) {
        zp_uint32 sum = 0;
        // The sum covers the bytes behind the checksum, modulo 256. A mismatch is tolerated here
        // if level and sizes look plausible, while IsArchive insists on a match for levels 0 and
        // 1.
        for (zp_uint32 i = 2; i < L + 2; i++)
            sum += buf[i];
        h.checksumMatches = (sum & 0xFF) == buf[1];
        if (!h.checksumMatches && (h.level >= 4 || (zp_sint32)h.unpackedSize < (zp_sint32)h.packedSize))
            return false;
        N = buf[21];
        if (N > L)
            return false;
        const zp_uint32 nameLength = N < 255 ? N : 255;
        std::memcpy(h.name, buf + 22, nameLength);
        cursor = 22 + N;
    } else {
        cursor = 21;
    }
    // A regular file, readable and writable by all: a member that states no mode passes the file
    // type test in ExtractFile.
    h.unixMode = 0x81B6;
    // L without the name tells which fields follow: 20 none, 22 the CRC, 24 or more the CRC and a
    // system id. Level 2 gets here with N = 0.
    const zp_uint32 R = L - N;
    if (R == 22 || R >= 24) {
        h.crc = LittleEndian::GET_WORD(buf + cursor);
        h.hasCrc = true;
        cursor += 2;
    } else if (R != 20) {
        return false;
    }
    if (R >= 24)
        h.systemId = buf[cursor++];

    if (h.level == 0) {
        // A Unix extension: version, time stamp, mode, user and group ids,
        // taken only where the header holds them.
        if (h.systemId == 'U' && cursor + 7 <= L + 2) {
            h.extensionVersion = buf[cursor];
            h.unixTimeStamp = (zp_sint32)LittleEndian::GET_DWORD(buf + cursor + 1);
            h.unixMode = LittleEndian::GET_WORD(buf + cursor + 5);
        }
        return true;
    }

    zp_uint32 extendedTotal = 0;
    if (!readExtendedHeaders(buf, L, cursor, pos, h, extendedTotal))
        return false;
    if (h.level != 2) {
        // The stored packed size counts the extended headers.
        if (extendedTotal > h.packedSize)
            return false;
        // With 1000 stored and a chain of 30 bytes, 970 bytes of member data follow.
        h.packedSize -= extendedTotal;
    }
    return true;
}

bool CLhaArchive::decodeMember(zp_uint32 memberStart, const LzHeader& h, int method)
{
    zp_ubyte* out = memberBuffer.get();
    const zp_uint32 available = memberStart < archiveLength ? archiveLength - memberStart : 0;
    if (method == 0 || method == 8) {
        // Stored: the packed data must hold the whole member.
        if (h.packedSize < memberLength || available < memberLength)
            return false;
        return streamer.read(out, memberStart, memberLength) == memberLength;
    }
    // Created when the first packed member turns up, then reused; archives of stored members do
    // without it.
    if (!decoder) {
        decoder.reset(new (std::nothrow) Decoder(streamer, archiveLength));
        if (!decoder)
            return false;
    }
    Decoder& d = *decoder;
    d.lz.position = memberStart;
    d.lz.output = out;
    d.lz.unpackedSize = memberLength;
    d.lz.packedSize = h.packedSize;
    d.lz.method = method;
    d.lz.dictionaryBits = methodTable[method].dictionaryBits;
    const bool whole = d.decode(available);
    d.text.reset();
    return whole;
}

// Walks the members from position. With a notifier, the first member it accepts stays in
// memberBuffer and ends the walk; without one, each decoded member replaces the one before and the
// last remains.
bool CLhaArchive::ExtractFile()
{
    bool accepted = false;
    for (;;) {
        const zp_uint32 headerStart = position;
        LzHeader h;
        if (!get_header(position, h))
            break;
        const zp_uint32 memberStart = position;
        const int method = findMethod(h.method);
        if ((h.unixMode & 0xF000) == 0x8000 && method >= 0) {
            // Each member gets a buffer of its own size.
            memberBuffer.reset();
            memberLength = 0;
            // The budget is charged with the stated size before anything is allocated, and it runs
            // on across members.
            if (!budget.take(h.unpackedSize))
                break;
            memberBuffer.reset(new (std::nothrow) zp_ubyte[h.unpackedSize ? h.unpackedSize : 1]);
            if (memberBuffer) {
                memberLength = h.unpackedSize;
                if (!decodeMember(memberStart, h, method) ||
                    (h.hasCrc && crc16(memberBuffer.get(), memberLength) != h.crc)) {
                    // A damaged member ends the walk: what it held is
                    // unknown, so no later member may stand in for it.
                    memberBuffer.reset();
                    memberLength = 0;
                    break;
                }
            }
            if (notifier && memberBuffer && memberLength != 0 &&
                notifier->identify(memberBuffer.get(), memberLength)) {
                accepted = true;
                break;
            }
            if (notifier) {
                memberBuffer.reset();
                memberLength = 0;
            }
        }
        const uint64_t next = (uint64_t)memberStart + h.packedSize;
        if (next <= headerStart || next > archiveLength)
            break;
        position = (zp_uint32)next;
    }
    if (notifier)
        return accepted;
    return memberBuffer != nullptr;
}

// Decodes a block without a header by method number, through a temporary archive over the given
// memory. out must have room for unpackedSize bytes and is written only on success.
bool CLhaArchive::decodeRaw(int method, const zp_ubyte* packed, zp_uint32 packedSize, zp_ubyte* out,
                            zp_uint32 unpackedSize)
{
    class MemoryStreamer : public StreamerBase
    {
    public:
        MemoryStreamer(const zp_ubyte* d, zp_uint32 n) : data(d), size(n) {}
        zp_ubyte get(zp_uint32 offset) override { return offset < size ? data[offset] : 0; }
        zp_uint32 read(void* destination, zp_uint32 offset, zp_uint32 length) override
        {
            if (offset >= size)
                return 0;
            const zp_uint32 n = length < size - offset ? length : size - offset;
            std::memcpy(destination, data + offset, n);
            return n;
        }

    private:
        const zp_ubyte* data;
        zp_uint32 size;
    };
    if (method < 0 || method >= NumMethods || unpackedSize > MaxUnpacked)
        return false;
    MemoryStreamer source(packed, packedSize);
    CLhaArchive archive(source, packedSize, nullptr);
    archive.memberBuffer.reset(new (std::nothrow) zp_ubyte[unpackedSize ? unpackedSize : 1]);
    if (!archive.memberBuffer)
        return false;
    archive.memberLength = unpackedSize;
    LzHeader h;
    std::memset(&h, 0, sizeof h);
    h.packedSize = packedSize;
    h.unpackedSize = unpackedSize;
    if (!archive.decodeMember(0, h, method))
        return false;
    std::memcpy(out, archive.memberBuffer.get(), unpackedSize);
    return true;
}

XMFileStreamer::XMFileStreamer(XMFile& f) : file(f), cachedPosition(f.pos()), cacheStart(0), cacheLength(0) {}

zp_ubyte XMFileStreamer::get(zp_uint32 offset)
{
    // An offset below cacheStart wraps to a large number, so one comparison tests both ends of the
    // block.
    if (offset - cacheStart < cacheLength)
        return cache[offset - cacheStart];
    if (offset != cachedPosition && file.seek(offset) != 0)
        return 0;
    const int n = file.read(cache, 1, CacheSize);
    cacheStart = offset;
    // A failed read leaves the cache empty, so the next call reads again.
    cacheLength = n > 0 ? (zp_uint32)n : 0;
    cachedPosition = file.pos();
    return cacheLength > 0 ? cache[0] : 0;
}

zp_uint32 XMFileStreamer::read(void* destination, zp_uint32 offset, zp_uint32 length)
{
    zp_ubyte* out = static_cast<zp_ubyte*>(destination);
    zp_uint32 done = 0;
    // Whatever the block read ahead already holds.
    while (done < length && offset + done - cacheStart < cacheLength) {
        out[done] = cache[offset + done - cacheStart];
        done++;
    }
    if (done == length)
        return done;
    // The rest goes straight to the destination, and the cached block stays valid for its own
    // range.
    if (offset + done != cachedPosition && file.seek(offset + done) != 0)
        return done;
    const int n = file.read(out + done, 1, (int)(length - done));
    cachedPosition = file.pos();
    return done + (n > 0 ? (zp_uint32)n : 0);
}

bool ModuleIdentifyNotifier::identify(const zp_ubyte* buffer, zp_uint32 length) const
{
    zp_ubyte head[XModule::IdentifyBufferSize];
    // A member shorter than the buffer is examined with zero padding, but its real length is
    // passed on.
    std::memset(head, 0, sizeof head);
    std::memcpy(head, buffer, length < sizeof head ? length : sizeof head);
    return XModule::identifyModule(head, length) != nullptr;
}
