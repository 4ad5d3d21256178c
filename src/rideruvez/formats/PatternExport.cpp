/*
 * Turns pattern cells with any number of effect slots into XM's five-byte cells (note, instrument,
 * volume column, effect, operand) and packs them for the file. convertPattern first brings the
 * shared TWorkBuffers to the point where the pattern is first played, by replaying the orders
 * before it, then runs each slot through convertEffect and spreads the results over the volume and
 * effect columns. That state holds the per-channel effect memories and the tracked tempo, speed
 * and global volume, so slots must be converted in playing order. The instrument note offsets in
 * it are set by the caller beforehand and survive each reset. The packed form comes from
 * packPattern, and sort is a separate helper for index lists.
 */
#include "formats/PatternExport.h"

#include <cstring>
#include <vector>

namespace {

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline void setOut(zp_ubyte& e, zp_ubyte& o, int effect, int operand)
{
    e = (zp_ubyte)effect;
    o = (zp_ubyte)operand;
}

// A BPM as written: scaled by the tempo reference unless that is neutral.
inline int scaledBpm(int bpm, int tempoFactor)
{
    // The lower limit is more than a range check: XM reads an Fxx operand below 32 as a speed. For
    // example, 100 BPM with a factor of 150 gives 120.
    return tempoFactor == 125 ? bpm : clampInt(bpm * tempoFactor / 125, 32, 255);
}

// One converted effect on its way to a cell. The placed mark tells, once both columns are filled,
// which pairs found no room.
struct Pair
{
    zp_ubyte effect, operand;
    bool placed;
};

// The XM volume-column byte of a converted pair, or -1 when it has none.
int volumeForm(const Pair& p, bool firstOfList)
{
    // Each byte returned is 0x10 or higher, which lets the caller use 0 for an empty volume
    // column. Only the upper nibble fits for some effects: panning 0x80 becomes 0xC8, and so would
    // 0x8F.
    const int o = p.operand, x = o >> 4, y = o & 0x0F;
    switch (p.effect) {
    case 0x0C:
        return 0x10 + o;
    case 0x0A:
        if (o == 0)
            return 0x60;
        return y ? 0x60 + y : 0x70 + x;
    case 0x0E:
        if (x == 0xA)
            return 0x90 + y;
        if (x == 0xB)
            return 0x80 + y;
        return -1;
    case 0x04:
        // The column holds either vibrato speed or depth, not both. 0x30 becomes 0xA3 and 0x05
        // becomes 0xB5, but 0x35 has to go to the effect column.
        if (x && y)
            return -1;
        return o < 16 ? 0xB0 + o : 0xA0 + x;
    case 0x08:
        return 0xC0 + x;
    case 0x19:
        if (o == 0)
            return 0xD0;
        return y ? 0xD0 + y : 0xE0 + x;
    case 0x03:
        // Tone portamento has steps of 16 here, so 0x35 would shrink to 0xF3. The first pair of a
        // cell refuses that loss, as the effect column is still free for it; a later pair accepts
        // it rather than being dropped.
        if (firstOfList && y)
            return -1;
        return 0xF0 + x;
    default:
        return -1;
    }
}

// Pairs that may not be lost when their cell is full: they steer the song.
bool isCarried(const Pair& p)
{
    // Position jump, pattern break, speed or tempo, and pattern delay (0xEE0 to 0xEEF). Losing one
    // of these would change the course or the timing of the whole song, not just one note.
    return p.effect == 0x0B || p.effect == 0x0D || p.effect == 0x0F ||
           (p.effect == 0x0E && p.operand >= 0xE0 && p.operand <= 0xEF);
}

// What replaying an earlier order does to the state: the memories and the
// tracked tempo, speed and global volume, without output.
void replaySlot(zp_ubyte effect, zp_ubyte operand, int channel, TWorkBuffers& state)
{
    zp_ubyte e, o;
    switch (effect) {
    case 0x1C:
        if (operand)
            state.speed = operand;
        break;
    case 0x0F:
    case 0x10:
    case 0x16:
    case 0x20:
    case 0x43:
    case 0x44:
    case 0x47:
    case 0x48:
    case 0x45:
    case 0x46:
    case 0x49:
    case 0x52:
    case 0x59:
        // Calls the real conversion and throws its output away, so that replay and output share
        // one set of rules for memories and tracked values.
        convertEffect(effect, operand, e, o, channel, state, true);
        break;
    default:
        break;
    }
}

// The state as the song starts: the tempo slides and the global volume slides
// count from the song's own tempo and speed.
void startOfSong(const XModule* module, TWorkBuffers& state)
{
    state.clearBuffers();
    state.bpm = module->header.bpm;
    state.speed = module->header.tempo;
}

// Walks the orders before lastPosition from the top, each pattern in full, row by row and channel
// by channel. Jumps and breaks are not followed. Order entries at or above the pattern count, and
// patterns without data, are skipped. The caller must have reset the state with startOfSong.
void replayOrders(const XModule* module, int lastPosition, TWorkBuffers& state)
{
    for (int p = 0; p < lastPosition; p++) {
        const int index = module->header.ord[p];
        if (index >= module->header.patnum)
            continue;
        const TXMPattern& pat = module->phead[index];
        if (!pat.patdata)
            continue;
        const int slots = pat.effnum;
        const int cellSize = 2 * (slots + 1);
        for (int r = 0; r < pat.rows; r++) {
            for (int c = 0; c < pat.channum; c++) {
                const zp_ubyte* cell = pat.patdata + (r * pat.channum + c) * cellSize;
                if (cell[0])
                    state.lastNote[c] = cell[0];
                if (cell[1])
                    state.lastInstrument[c] = cell[1];
                for (int s = 0; s < slots; s++)
                    replaySlot(cell[2 + s * 2], cell[3 + s * 2], c, state);
            }
        }
    }
}

} // namespace

TWorkBuffers::TWorkBuffers()
{
    // Cleared here and not in clearBuffers: the exporter computes the offsets once before the
    // patterns, and convertPattern resets the rest of the state repeatedly. Moving this line there
    // would lose the note shifts.
    memset(insNoteOffset, 0, sizeof(insNoteOffset));
    clearBuffers();
}

void TWorkBuffers::clearBuffers()
{
    memset(arpeggioMemory, 0, sizeof(arpeggioMemory));
    memset(volumeSlideMemory, 0, sizeof(volumeSlideMemory));
    memset(globalVolumeSlideMemory, 0, sizeof(globalVolumeSlideMemory));
    memset(portaMemory, 0, sizeof(portaMemory));
    memset(tempoSlideMemory, 0, sizeof(tempoSlideMemory));
    memset(lastInstrument, 0, sizeof(lastInstrument));
    memset(lastNote, 0, sizeof(lastNote));
    // Neutral defaults: full XM volume, and a tempo factor of 125, which leaves a BPM unscaled.
    // Tempo and speed are replaced by the song's own values in startOfSong.
    globalVolume = 64;
    bpm = 125;
    tempoFactor = 125;
    speed = 6;
}

// Translates one effect and updates the state as a side effect. Both outputs start at 0, so an
// effect without an XM counterpart, or one whose memory is still empty, leaves an empty pair.
// Volumes of 0 to 255 are scaled to XM's 0 to 64, so 128 becomes 32.
void convertEffect(zp_ubyte effect, zp_ubyte operand, zp_ubyte& outEffect, zp_ubyte& outOperand,
                   int channel, TWorkBuffers& state, bool impulseTracker)
{
    outEffect = outOperand = 0;
    const int ch = channel & 0xFF;
    const int op = operand;

    switch (effect) {
    case 0x0C:
        setOut(outEffect, outOperand, 0x0C, op * 64 / 255);
        return;
    case 0x0F:
        if (op < 32) {
            setOut(outEffect, outOperand, 0x0F, op);
        } else {
            // The state keeps the BPM unscaled; only the written operand has the tempo factor
            // applied. Storing the scaled value would apply the factor again at the next change.
            state.bpm = op;
            setOut(outEffect, outOperand, 0x0F, scaledBpm(op, state.tempoFactor));
        }
        return;
    case 0x10: {
        const int v = op * 64 / 255;
        state.globalVolume = v;
        setOut(outEffect, outOperand, 0x10, v);
        return;
    }
    case 0x14:
    case 0x51:
        setOut(outEffect, outOperand, 0x14, op);
        return;
    case 0x15:
    case 0x19:
    case 0x1B:
    case 0x1D:
        setOut(outEffect, outOperand, effect, op);
        return;
    case 0x16: {
        if (op >= 32) {
            state.bpm = op;
            setOut(outEffect, outOperand, 0x0F, scaledBpm(op, state.tempoFactor));
            return;
        }
        if (!impulseTracker)
            return;
        int m = op;
        if (m == 0)
            m = state.tempoSlideMemory[ch];
        else
            state.tempoSlideMemory[ch] = (zp_ubyte)m;
        if (m == 0)
            return;
        // XM has no tempo slide, so the value reached at the end of the row is written as a plain
        // BPM. The slide counts on every tick but the first: from 120 BPM at speed 6, operand 0x12
        // gives 120 + 2 * 5 = 130. A zero upper nibble slides down instead.
        const int x = m >> 4, y = m & 0x0F;
        if (x) {
            state.bpm += y * (state.speed - 1);
            if (state.bpm > 255)
                state.bpm = 255;
        } else {
            state.bpm -= y * (state.speed - 1);
            if (state.bpm < 32)
                state.bpm = 32;
        }
        setOut(outEffect, outOperand, 0x0F, state.bpm);
        return;
    }
    case 0x1C:
        if (op) {
            state.speed = op;
            // Capped at 31 because 32 and above would set the tempo. The tracked speed keeps the
            // full value.
            setOut(outEffect, outOperand, 0x0F, op < 31 ? op : 31);
        }
        return;
    case 0x1F:
        setOut(outEffect, outOperand, 0x09, op);
        return;
    case 0x20: {
        // The remembered operand is written out, as XM takes effect 0 with operand 0 for an empty
        // column and would play no arpeggio.
        int m = op;
        if (m == 0)
            m = state.arpeggioMemory[ch];
        if (m == 0)
            return;
        state.arpeggioMemory[ch] = (zp_ubyte)m;
        setOut(outEffect, outOperand, 0x00, m);
        return;
    }
    case 0x2B:
        setOut(outEffect, outOperand, 0x0B, op);
        return;
    case 0x41:
        setOut(outEffect, outOperand, 0x21, op < 16 ? 0x10 + op : 0x1F);
        return;
    case 0x42:
        setOut(outEffect, outOperand, 0x21, op < 16 ? 0x20 + op : 0x2F);
        return;
    case 0x43:
    case 0x44:
    case 0x47:
    case 0x48: {
        // The four slides share one memory per channel, so a zero operand repeats the last value
        // whichever of them set it. The value picks the form: below 0xE0 a normal slide, 0xE0 to
        // 0xEF an extra fine one through effect 0x21, and from 0xF0 a fine one through 0x0E.
        if (op)
            state.portaMemory[ch] = (zp_ubyte)op;
        const int m = state.portaMemory[ch];
        if (m == 0)
            return;
        const bool up = effect == 0x43 || effect == 0x47;
        const int y = m & 0x0F;
        if (m < 0xE0) {
            setOut(outEffect, outOperand, up ? 0x01 : 0x02, m);
        } else if (m < 0xF0) {
            // The first pair moves in halved steps, the Scream Tracker pair in whole ones.
            const int step = (effect == 0x43 || effect == 0x44) ? y / 2 : y;
            setOut(outEffect, outOperand, 0x21, (up ? 0x10 : 0x20) + step);
        } else {
            setOut(outEffect, outOperand, 0x0E, (up ? 0x10 : 0x20) + y);
        }
        return;
    }
    case 0x45:
    case 0x46: {
        if (op)
            state.volumeSlideMemory[ch] = (zp_ubyte)op;
        const int m = state.volumeSlideMemory[ch];
        if (m == 0)
            return;
        const bool up = effect == 0x45;
        const int y = m & 0x0F;
        if (m < 0xE0) {
            // Steps are four times finer than in XM and capped at one nibble: 0x20 becomes 8,
            // written as 0x80 for up and 0x08 for down.
            const int v = m / 4 < 15 ? m / 4 : 15;
            setOut(outEffect, outOperand, 0x0A, up ? v * 16 : v);
        } else if (m < 0xF0) {
            setOut(outEffect, outOperand, 0x0E, (up ? 0xA0 : 0xB0) + y / 4);
        } else {
            setOut(outEffect, outOperand, 0x0E, (up ? 0xA0 : 0xB0) + y);
        }
        return;
    }
    case 0x49: {
        // Uses the same memory as 0x45 and 0x46, so a zero operand here can repeat a value set by
        // those.
        if (op)
            state.volumeSlideMemory[ch] = (zp_ubyte)op;
        const int m = state.volumeSlideMemory[ch];
        if (m == 0)
            return;
        const int x = m >> 4, y = m & 0x0F;
        // A nibble of 0xF marks a fine slide unless the other nibble is 0: 0x4F becomes fine up
        // 0xA4, 0xF4 fine down 0xB4, while 0x0F and 0xF0 are normal slides by 15. The order of the
        // tests matters, since 0xFF must end up as fine up. With two other non-zero nibbles, up
        // wins.
        if (y == 0xF && x == 0)
            setOut(outEffect, outOperand, 0x0A, 0x0F);
        else if (y == 0xF)
            setOut(outEffect, outOperand, 0x0E, 0xA0 + x);
        else if (x == 0xF && y == 0)
            setOut(outEffect, outOperand, 0x0A, 0xF0);
        else if (x == 0xF)
            setOut(outEffect, outOperand, 0x0E, 0xB0 + y);
        else if (y == 0)
            setOut(outEffect, outOperand, 0x0A, x * 16);
        else if (x == 0)
            setOut(outEffect, outOperand, 0x0A, y);
        else
            setOut(outEffect, outOperand, 0x0A, x * 16);
        return;
    }
    case 0x4B:
        setOut(outEffect, outOperand, 0x0E, 0xA0 + (op / 4 < 15 ? op / 4 : 15));
        return;
    case 0x4C:
        setOut(outEffect, outOperand, 0x0E, 0xB0 + (op / 4 < 15 ? op / 4 : 15));
        return;
    case 0x4D:
        setOut(outEffect, outOperand, 0x01, op / 4);
        return;
    case 0x4E:
        setOut(outEffect, outOperand, 0x02, op / 4);
        return;
    case 0x52:
        // Later BPM changes go through scaledBpm with this factor. The tracked BPM stays as it
        // was, so that successive factors do not multiply up.
        state.tempoFactor = op;
        if (op != 125)
            setOut(outEffect, outOperand, 0x0F, clampInt(op * state.bpm / 125, 32, 255));
        return;
    case 0x59: {
        if (op)
            state.globalVolumeSlideMemory[ch] = (zp_ubyte)op;
        const int m = state.globalVolumeSlideMemory[ch];
        if (m == 0)
            return;
        const int x = m >> 4, y = m & 0x0F;
        // A slide acts on every tick but the first. The tracked volume has to follow the normal
        // slides too, because the fine ones below are computed from it.
        const int ticks = state.speed - 1;
        int& gv = state.globalVolume;
        if (y == 0xF && x == 0) {
            setOut(outEffect, outOperand, 0x11, 0x0F);
            gv -= 15 * ticks;
        } else if (y == 0xF) {
            // XM has no fine global volume slide, so the result is written as an absolute volume:
            // from 40, operand 0x4F gives 44. This is why the volume must be tracked through the
            // orders played before.
            gv = clampInt(gv + x, 0, 64);
            setOut(outEffect, outOperand, 0x10, gv);
        } else if (x == 0xF && y == 0) {
            setOut(outEffect, outOperand, 0x11, 0xF0);
            gv += 15 * ticks;
        } else if (x == 0xF) {
            gv = clampInt(gv - y, 0, 64);
            setOut(outEffect, outOperand, 0x10, gv);
        } else if (y == 0) {
            setOut(outEffect, outOperand, 0x11, x * 16);
            gv += x * ticks;
        } else if (x == 0) {
            setOut(outEffect, outOperand, 0x11, y);
            gv -= y * ticks;
        } else {
            setOut(outEffect, outOperand, 0x11, x * 16);
            gv += x * ticks;
        }
        gv = clampInt(gv, 0, 64);
        return;
    }
    case 0x70:
        // Tempo 0 leaves the tempo as it is (both peers play it so); it is
        // never XM's stop command.
        if ((op >> 4) == 0xF && (op & 0x0F))
            setOut(outEffect, outOperand, 0x0F, op & 0x0F);
        return;
    default:
        break;
    }

    // These numbers mean the same in XM; those that need scaling or tracking have returned from
    // the switch already.
    if (effect >= 0x01 && effect <= 0x11) {
        setOut(outEffect, outOperand, effect, op);
        return;
    }
    // The sixteen numbers map to XM's extended commands: 0x3A with operand 5 becomes 0x0E with
    // 0xA5.
    if (effect >= 0x30 && effect <= 0x3F)
        setOut(outEffect, outOperand, 0x0E, ((effect - 0x30) << 4) + (op & 0x0F));
}

// Fills rows * channels cells of five bytes. The caller must zero them first: nothing is written
// for a pattern without data or for output channels the pattern lacks. The result is 0 in either
// case.
zp_sint32 convertPattern(const XModule* module, const TXMPattern* pattern, zp_ubyte* out, int channels,
                         TWorkBuffers& state)
{
    if (!pattern || !pattern->patdata || !out)
        return 0;

    // The pattern is found by its address among the module's own, then by its first place in the
    // order list; the state is rebuilt up to there. A pattern played at several places is
    // converted for the first one. If it is not in the order list, the state is left as the
    // previous conversion ended.
    if (module && module->header.ordnum) {
        int index = -1;
        for (int i = 0; i < 256 && index < 0; i++)
            if (&module->phead[i] == pattern)
                index = i;
        if (index >= 0) {
            const int ordnum = module->header.ordnum < 256 ? module->header.ordnum : 256;
            if (module->header.ord[0] == index) {
                startOfSong(module, state);
            } else {
                for (int p = 1; p < ordnum; p++) {
                    if (module->header.ord[p] == index) {
                        startOfSong(module, state);
                        replayOrders(module, p, state);
                        break;
                    }
                }
            }
        }
    }

    const bool impulseTracker = module && module->type == XModule::ModuleTypeIT;
    const bool plm = module && module->type == XModule::ModuleTypePLM;
    const bool mtm = module && module->type == XModule::ModuleTypeMTM;
    const bool s3mInstruments = module && (module->header.flags & HeaderFlags::AutoModeST3Instruments);

    const int slots = pattern->effnum;
    const int cellSize = 2 * (slots + 1);
    const int srcChannels = pattern->channum;
    const int usedChannels = srcChannels < channels ? srcChannels : channels;

    // Pairs carried over from a full cell. The list lives outside both loops, so a pair left by
    // the last channel is tried again in the first cell of the next row.
    std::vector<Pair> carry, list;
    carry.reserve(8);
    list.reserve(slots + 8);

    for (int r = 0; r < pattern->rows; r++) {
        int jumpChannel = -1, jumpRow = 0;

        for (int c = 0; c < usedChannels; c++) {
            const zp_ubyte* src = pattern->patdata + (r * srcChannels + c) * cellSize;
            zp_ubyte* dst = out + (r * channels + c) * 5;

            const int n = src[0], ins = src[1];
            if (n)
                state.lastNote[c] = (zp_ubyte)n;
            if (ins)
                state.lastInstrument[c] = (zp_ubyte)ins;
            // A note without an instrument number is shifted by the offset of the channel's last
            // instrument, matching how the exporter worked out the note range.
            const int counting = ins ? ins : state.lastInstrument[c];

            int note = 0;
            if (n == 121 || n == 122) {
                // 97 is XM's key-off. Ordinary notes have to land in 1 to 96 after the shift;
                // others are left out, so they cannot be mistaken for it.
                note = 97;
            } else if (n >= 1 && n <= 120) {
                note = n + (counting ? state.insNoteOffset[counting - 1] : 0);
                if (note < 1 || note > 96)
                    note = 0;
            }
            dst[0] = (zp_ubyte)note;
            dst[1] = (zp_ubyte)ins;

            if (slots == 1) {
                dst[2] = 0;
                convertEffect(src[2], src[3], dst[3], dst[4], c, state, impulseTracker);
            } else if (slots >= 2) {
                list.clear();
                // All slots are converted before any is placed, in slot order, so the memories
                // advance even for pairs that later find no room. Carried pairs go last and give
                // way to the cell's own.
                for (int s = 0; s < slots; s++) {
                    Pair p = {0, 0, false};
                    convertEffect(src[2 + s * 2], src[3 + s * 2], p.effect, p.operand, c, state, impulseTracker);
                    list.push_back(p);
                }
                for (Pair p : carry) {
                    p.placed = false;
                    list.push_back(p);
                }

                // Tone portamento or vibrato without operand plus a volume
                // slide fit one XM command: 5xy or 6xy.
                if (list.size() >= 3) {
                    // With two pairs this is not needed, as each gets a column. With more, 0x03
                    // with operand 0 next to 0x0A with 0x04 becomes 0x05 with 0x04, and the
                    // emptied slide frees its place.
                    for (Pair& p : list) {
                        if ((p.effect != 0x03 && p.effect != 0x04) || p.operand != 0)
                            continue;
                        bool merged = false;
                        for (Pair& v : list) {
                            if (v.effect == 0x0A && v.operand) {
                                p.operand = v.operand;
                                v.effect = v.operand = 0;
                                merged = true;
                            }
                        }
                        if (merged)
                            p.effect = p.effect == 0x03 ? 0x05 : 0x06;
                    }
                }

                int vol = 0, eff = 0, oper = 0;
                for (size_t k = 0; k < list.size(); k++) {
                    Pair& p = list[k];
                    // The first pair prefers the volume column, leaving the effect column to the
                    // next one. Later pairs try the effect column first and then the volume
                    // column. So a volume followed by a speed fills both, and a third pair stays
                    // unplaced.
                    if (k == 0) {
                        const int v = volumeForm(p, true);
                        if (v >= 0)
                            vol = v;
                        else {
                            eff = p.effect;
                            oper = p.operand;
                        }
                        p.placed = true;
                        continue;
                    }
                    if (p.effect == 0 && p.operand == 0) {
                        p.placed = true;
                        continue;
                    }
                    if (eff == 0 && oper == 0) {
                        eff = p.effect;
                        oper = p.operand;
                        p.placed = true;
                    } else if (vol == 0) {
                        const int v = volumeForm(p, false);
                        if (v >= 0) {
                            vol = v;
                            p.placed = true;
                        }
                    }
                }
                carry.clear();
                for (const Pair& p : list)
                    if (!p.placed && isCarried(p))
                        carry.push_back(p);

                dst[2] = (zp_ubyte)vol;
                dst[3] = (zp_ubyte)eff;
                dst[4] = (zp_ubyte)oper;
            }

            if (plm && slots && dst[3] == 0x0B) {
                // The jump's target row is the operand of the slot after it, wrapping round to the
                // first. It is only noted here, since the break needs another channel and the
                // effects of the whole row must be known first.
                for (int s = 0; s < slots; s++) {
                    if (src[2 + s * 2] == 0x2B) {
                        const int next = (s + 1) % slots;
                        jumpChannel = c;
                        jumpRow = src[3 + next * 2];
                        break;
                    }
                }
            }

            // Writes the sample's own volume where an instrument number stands without a note and
            // nothing else claimed the volume column; a volume of 255 becomes 0x50. It has to
            // follow the column placement above for that test to work.
            if (module && s3mInstruments && ins && dst[0] == 0 && dst[2] == 0) {
                const TXMInstrument& instr = module->instr[ins - 1];
                const int sample = instr.snum[0];
                if (instr.samp && sample >= 0 && sample < 4096)
                    dst[2] = (zp_ubyte)(0x10 + module->smp[sample].vol * 64 / 255);
            }
            // An XM sample offset acts on a note being started, so the channel's last note is
            // repeated.
            if (mtm && dst[3] == 0x09 && dst[0] == 0)
                dst[0] = state.lastNote[c];
        }

        if (jumpChannel >= 0) {
            // XM reads the break row as two decimal digits, so row 37 is written as 0x37.
            const int bcd = ((jumpRow / 10) << 4) + jumpRow % 10;
            zp_ubyte* row = out + r * channels * 5;
            for (int c = 0; c < usedChannels; c++) {
                zp_ubyte* cell = row + c * 5;
                if (cell[3] != 0 || c == jumpChannel)
                    continue;
                zp_ubyte* jump = row + jumpChannel * 5;
                // Keeps the jump in a lower channel than the break. If the chosen cell lies to the
                // left, the jump moves there and the break takes the jump's old cell.
                if (c < jumpChannel) {
                    cell[3] = jump[3];
                    cell[4] = jump[4];
                    jump[3] = 0x0D;
                    jump[4] = (zp_ubyte)bcd;
                } else {
                    cell[3] = 0x0D;
                    cell[4] = (zp_ubyte)bcd;
                }
                break;
            }
        }
    }
    return 0;
}

// Returns the number of bytes written, 0 for an empty size. The output needs room for five bytes
// per cell: a full cell is copied as it is, and one with a gap takes a mask and at most four
// values.
zp_sint32 packPattern(const zp_ubyte* cells, zp_ubyte* out, int rows, int channels)
{
    if (rows <= 0 || channels <= 0)
        return 0;
    zp_ubyte* o = out;
    const int count = rows * channels;
    for (int i = 0; i < count; i++) {
        const zp_ubyte* cell = cells + i * 5;
        if (cell[0] && cell[1] && cell[2] && cell[3] && cell[4]) {
            memcpy(o, cell, 5);
            o += 5;
            continue;
        }
        // Bit n of the mask says that byte n follows, and 0x80 marks the byte as a mask. Note 49
        // with instrument 1 alone packs to 0x83, 0x31, 0x01. Full cells need no mask because they
        // begin with a note, which stays below 0x80. A blank cell is just 0x80.
        zp_ubyte* mask = o++;
        *mask = 0x80;
        for (int b = 0; b < 5; b++) {
            if (cell[b]) {
                *mask |= (zp_ubyte)(1 << b);
                *o++ = cell[b];
            }
        }
    }
    return (zp_sint32)(o - out);
}

// Sorts ascending in place; last is the index of the final item, not one past it. An empty or
// single-item range returns at once.
void sort(short* items, int first, int last)
{
    while (first < last) {
        const short pivot = items[first + (last - first) / 2];
        int i = first, j = last;
        while (i <= j) {
            // The strict comparisons stop at items equal to the pivot, which keeps both scans
            // inside the range without bounds checks.
            while (items[i] < pivot)
                i++;
            while (items[j] > pivot)
                j--;
            if (i <= j) {
                const short t = items[i];
                items[i] = items[j];
                items[j] = t;
                i++;
                j--;
            }
        }
        // Recurse into the smaller side, loop over the larger one.
        if (j - first < last - i) {
            sort(items, first, j);
            first = i;
        } else {
            sort(items, i, last);
            last = j;
        }
    }
}
