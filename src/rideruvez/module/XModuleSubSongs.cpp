// Sub-song search, song message lines and the header text queries of XModule.
#include "module/XModule.h"

#include <cstring>
#include <new>

namespace {

// Wraps the flag table of the search, one byte for each row of each order position. Rows are keyed
// by position and not by pattern, so a pattern listed twice is tracked separately at each place.
struct Walk
{
    const XModule& module;
    int ordnum;
    zp_ubyte* visited;

    bool patternExists(int position) const
    {
        const int p = module.header.ord[position];
        if (p >= module.header.patnum || p >= 256)
            return false;
        const TXMPattern& pat = module.phead[p];
        return pat.patdata && pat.rows > 0;
    }
    int rowsAt(int position) const
    {
        if (!patternExists(position))
            return 0;
        const int rows = module.phead[module.header.ord[position]].rows;
        // Capped because each position owns exactly 256 flags: row 256 of position 2 would land on
        // row 0 of position 3.
        return rows < 256 ? rows : 256;
    }
    zp_ubyte& seen(int position, int row) { return visited[position * 256 + row]; }
    void markAll(int position) { memset(visited + position * 256, 1, 256); }
    // Wraps to 0 after the last position, so a walk ends by meeting a flagged row and not by
    // running off the list.
    int nextPosition(int position) const { return position + 1 < ordnum ? position + 1 : 0; }
};

} // namespace

// Walks the song from position 0, then again from each untouched position that holds a note, and
// merges the stretches found. The early returns leave the previous table and count as they were.
void XModule::buildSubSongTable()
{
    if (!moduleLoaded)
        return;
    const int ordnum = header.ordnum < 256 ? header.ordnum : 256;
    if (ordnum == 0)
        return;

    zp_ubyte* table = new (std::nothrow) zp_ubyte[(size_t)ordnum * 256];
    if (!table)
        return;
    memset(table, 0, (size_t)ordnum * 256);
    Walk w{*this, ordnum, table};

    int first[256], last[256];
    int count = 0;
    int a = 0, r = 0, h = -1, start = 0;

    for (;;) {
        // Play from (a, r) until a row comes round again or the song stops.
        for (;;) {
            // A missing pattern is skipped, but its flags are set first: an order list holding
            // nothing else would otherwise keep the walk circling forever.
            if (!w.patternExists(a)) {
                if (w.seen(a, 0))
                    break;
                w.markAll(a);
                a = w.nextPosition(a);
                r = 0;
                continue;
            }
            if (w.seen(a, r))
                break;
            w.seen(a, r) = 1;

            const TXMPattern& pat = phead[header.ord[a]];
            const int slots = pat.effnum;
            const int cellSize = 2 * (slots + 1);
            int jumpOrder = -1, jumpRow = 0, breakRow = -1;
            bool stop = false;
            // A cell is two bytes followed by effect and operand pairs. With 2 effect slots and 4
            // channels it takes 6 bytes, so row 3 starts at 3 * 4 * 6 = 72.
            const zp_ubyte* row = pat.patdata + (size_t)r * pat.channum * cellSize;
            // Later channels overwrite what earlier ones set, so the last jump and the last break
            // in the row win.
            for (int c = 0; c < pat.channum; c++) {
                const zp_ubyte* cell = row + c * cellSize;
                bool stopNow = false;
                for (int s = 0; s < slots; s++) {
                    const int e = cell[2 + s * 2], op = cell[3 + s * 2];
                    if (e == 11) {
                        jumpOrder = op;
                        jumpRow = 0;
                    } else if (e == 43 || (e == 30 && op != 255)) {
                        jumpOrder = op;
                        // The target row is the operand of the following slot; the last slot wraps
                        // round to slot 0.
                        jumpRow = cell[3 + ((s + 1) % slots) * 2];
                    } else if (e == 13) {
                        // The operand holds two decimal digits, one per nibble: 0x32 gives 3 * 10
                        // + 2 = row 32.
                        breakRow = (op >> 4) * 10 + (op & 0x0F);
                    } else if (e == 15 && op == 0) {
                        stopNow = true;
                        break;
                    } else if (e == 30 && op == 255) {
                        stop = true;
                    }
                }
                if (stopNow) {
                    stop = true;
                    break;
                }
            }
            if (stop)
                break;

            int na, nr;
            if (jumpOrder >= 0) {
                // A jump past the order list stays at the current position. A break in the same
                // row overrides the jump's row but not its position.
                na = jumpOrder < ordnum ? jumpOrder : a;
                nr = breakRow >= 0 ? breakRow : jumpRow;
            } else if (breakRow >= 0) {
                na = w.nextPosition(a);
                nr = breakRow;
            } else {
                na = a;
                nr = r + 1;
            }
            if (a > h)
                h = a;
            // With 64 rows, nr is 64 after row 63, which leads to row 0 of the following position.
            // A break or jump to a row the target lacks is handled the same way.
            if (nr < w.rowsAt(na)) {
                a = na;
                r = nr;
            } else {
                a = w.nextPosition(na);
                r = 0;
            }
        }

        first[count] = start;
        // Only the first walk can leave h below start, as it begins with h at -1; the stretch is
        // then 0 to 0.
        last[count] = h < start ? start : h;
        if (++count >= 256)
            break;

        // Next start: the first position nobody played whose pattern has a note.
        int found = -1;
        for (int p = 0; p < ordnum && found < 0; p++) {
            if (!w.patternExists(p))
                continue;
            const int rows = w.rowsAt(p);
            bool untouched = true;
            for (int k = 0; k < rows && untouched; k++)
                untouched = !w.seen(p, k);
            if (!untouched)
                continue;
            const TXMPattern& pat = phead[header.ord[p]];
            const int cellSize = 2 * (pat.effnum + 1);
            const size_t cells = (size_t)pat.rows * pat.channum;
            bool hasNote = false;
            for (size_t k = 0; k < cells && !hasNote; k++)
                hasNote = pat.patdata[k * cellSize] != 0;
            // A pattern without notes is flagged whole, so later searches pass over it and a walk
            // that reaches it stops there.
            if (hasNote)
                found = p;
            else
                w.markAll(p);
        }
        if (found < 0)
            break;
        start = a = h = found;
        r = 0;
    }
    delete[] table;

    // Merge overlapping stretches.
    bool removed[256] = {};
    for (int i = 0; i < count; i++) {
        if (removed[i])
            continue;
        int f = first[i], g = last[i];
        for (int j = 0; j < count; j++) {
            if (j == i || removed[j])
                continue;
            const int l = first[j], m = last[j];
            // Stretches 0-5 and 2-3 leave 0-5, and 0-5 with 3-8 become 0-8. If j encloses i on
            // both sides nothing happens yet; i is dropped when j has its own turn.
            if (l >= f && m <= g) {
                removed[j] = true;
            } else if (l >= f && l <= g) {
                removed[j] = true;
                g = m;
            } else if (l < f && m >= f && m <= g) {
                removed[j] = true;
                f = l;
            }
        }
        first[i] = f;
        last[i] = g;
    }

    numSubSongs = 0;
    for (int i = 0; i < count; i++) {
        if (removed[i])
            continue;
        subSongPositions[numSubSongs][0] = (zp_ubyte)first[i];
        subSongPositions[numSubSongs][1] = (zp_ubyte)last[i];
        numSubSongs++;
    }
    // A single stretch counts as no sub-songs, so both position getters then return 0 for every
    // index.
    if (numSubSongs == 1)
        numSubSongs = 0;
}

// An index out of range gives 0, which is also a valid position, so check the index against the
// count first.
int XModule::getSubSongPosStart(int index) const
{
    if (index < 0 || index >= numSubSongs)
        return 0;
    return subSongPositions[index][0];
}

int XModule::getSubSongPosEnd(int index) const
{
    if (index < 0 || index >= numSubSongs)
        return 0;
    return subSongPositions[index][1];
}

namespace {

// Length of the line at p: up to a carriage return, a zero or the buffer's end.
int lineLength(const char* p, const char* end)
{
    int n = 0;
    while (p + n < end && p[n] && p[n] != 13)
        n++;
    return n;
}

} // namespace

// Puts the cursor on the first line. Call it before getNextSongMessageLineLength, and read each
// line with getSongMessageLine in between.
int XModule::getFirstSongMessageLineLength()
{
    if (!message || !messageSize || !message[0])
        return -1;
    messageCursor = message;
    return lineLength(messageCursor, message + messageSize);
}

int XModule::getNextSongMessageLineLength()
{
    if (!message || !messageSize)
        return -1;
    const char* end = message + messageSize;
    if (!messageCursor || messageCursor < message || messageCursor >= end)
        return -1;
    const char* p = messageCursor + lineLength(messageCursor, end);
    // Only a carriage return leads to another line. Otherwise the cursor stays put, so the last
    // line can still be read after -1. "ab", a return and "cd" give 2, 2 and -1.
    if (p >= end || *p != 13)
        return -1;
    messageCursor = (char*)p + 1;
    return lineLength(messageCursor, end);
}

// Copies the line at the cursor without moving it. The caller's buffer needs the reported length
// plus one byte for the closing zero.
void XModule::getSongMessageLine(char* line)
{
    int n = 0;
    if (message && messageCursor && messageCursor >= message && messageCursor < message + messageSize) {
        n = lineLength(messageCursor, message + messageSize);
        memcpy(line, messageCursor, n);
    }
    line[n] = 0;
}

void XModule::getTitle(char* text, bool filter) const
{
    if (!moduleLoaded) {
        // 32 characters and a zero, so the caller must supply at least 33 bytes; getSignature
        // needs 18 for its 17.
        memset(text, 0, 33);
        return;
    }
    convertStr(text, header.name, 32, filter);
}

void XModule::getTracker(char* text, bool filter) const
{
    if (!moduleLoaded) {
        memset(text, 0, 33);
        return;
    }
    convertStr(text, header.tracker, 32, filter);
}

void XModule::getSignature(char* text, bool filter) const
{
    if (!moduleLoaded) {
        memset(text, 0, 18);
        return;
    }
    convertStr(text, header.sig, 17, filter);
}
