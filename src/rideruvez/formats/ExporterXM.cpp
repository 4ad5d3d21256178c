// XModule::saveExtendedModule: the song as an XM file of version 0x0104.
#include "mixer/OutputBlock.h"
#include "formats/PatternExport.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstring>
#include <vector>

namespace {

// The most sample headers one written instrument may get. The slot layout leans on the same
// number: the literal 16 in idx * 16 has to stay equal to this limit.
const int maxXMSamples = 16;

// Judges the name after convertStr has been over it, so what counts is what that conversion
// leaves. The buffer has one byte more than the 32 characters asked for, as room for the
// terminator.
bool nameIsEmpty(const char* name, bool filter)
{
    char text[33];
    XModule::convertStr(text, name, 32, filter);
    return text[0] == 0;
}

bool sampleHasData(const TXMSample& s)
{
    return s.sample && s.samplen;
}

// Delta-coded sample values, written in pieces so that big samples need no
// copy of their own.
void writeDeltaSample(XMFile& f, TXMSample& smp)
{
    const bool is16 = (smp.type & 0x10) != 0;
    const unsigned int n = smp.samplen;
    zp_ubyte chunk[8192];
    size_t fill = 0;
    // The running value lives outside the chunk handling, so the delta chain continues unbroken
    // across a flush. Resetting it per chunk would make a reader's sum jump every 8190 bytes.
    int last = 0;
    for (unsigned int i = 0; i < n; i++) {
        const int v = smp.getSampleValue(i);
        const int d = v - last;
        last = v;
        // Deltas wrap at the sample width. For 8-bit values 100 and then -100, d is -200 and is
        // stored as 56; a reader adds 100 + 56 = 156, which is -100 again as a signed byte. For
        // 16-bit samples the low byte goes first.
        chunk[fill++] = (zp_ubyte)(d & 0xFF);
        if (is16)
            chunk[fill++] = (zp_ubyte)((d >> 8) & 0xFF);
        // Flushes while two bytes are still free, so the next value, which takes one or two bytes,
        // fits without a check of its own.
        if (fill >= sizeof(chunk) - 2) {
            f.write(chunk, 1, (int)fill);
            fill = 0;
        }
    }
    if (fill)
        f.write(chunk, 1, (int)fill);
}

void writeEnvelope(OutputBlock& b, const TEnvelope* env)
{
    if (!env) {
        // An envelope block has a fixed size: 12 points of two 16-bit words are 48 bytes. A
        // missing envelope must still fill it, or the fields after it would move.
        b.zeros(48);
        return;
    }
    const int n = env->num;
    // Step between picked points in 1/256 units, used only for envelopes of more than 12 points.
    // With 24 points the step is 512, so k = 0..11 picks points 0, 2, 4 up to 22. Shorter
    // envelopes are copied point by point, and the count byte written by the caller tells how many
    // of the 12 are valid.
    const int step = n * 256 / 12;
    for (int k = 0; k < 12; k++) {
        const int p = n <= 12 ? k : (k * step) >> 8;
        b.word(env->env[p][0]);
        b.word(env->env[p][1] / 4);
    }
}

// The envelope a listed sample names, or null when the index is out of range.
const TEnvelope* findEnvelope(const TEnvelope* envs, unsigned int used, unsigned int declared, int index)
{
    if (!envs || index <= 0)
        return nullptr;
    // Samples name their envelope counting from 1, with 0 for none, so index 1 is envs[0]. The
    // result must be below both the declared and the used count, since it becomes a pointer into
    // the array.
    const unsigned int i = (unsigned int)index - 1;
    if (i >= declared || i >= used)
        return nullptr;
    return &envs[i];
}

} // namespace

// Returns the index of the last used pattern plus one, not a count of used ones: blank patterns in
// between stay, because the order list refers to patterns by number. A pattern is used if it holds
// a non-zero byte or if the order list names it. Pattern 0 is not examined; the caller turns a
// result of 0 into 1.
zp_sint32 XModule::getNumUsedPatterns()
{
    int result = 0;
    const int count = header.patnum < 256 ? header.patnum : 256;
    const int ordnum = header.ordnum < 256 ? header.ordnum : 256;
    for (int i = 1; i < count; i++) {
        const TXMPattern& p = phead[i];
        if (!p.patdata)
            continue;
        bool used = false;
        const size_t size = (size_t)p.rows * p.channum * 2 * (p.effnum + 1);
        for (size_t b = 0; b < size && !used; b++)
            used = p.patdata[b] != 0;
        for (int o = 0; o < ordnum && !used; o++)
            used = header.ord[o] == i;
        if (used)
            result = i + 1;
    }
    return result;
}

// Searches from the end and stops at the first instrument that has a name or reaches a sample with
// a name or data, so gaps below it keep their numbers. Instrument 0 is not examined, and 0 comes
// back when nothing else is used; the caller raises that to 1.
zp_sint32 XModule::getNumUsedInstruments()
{
    const int count = header.insnum < 256 ? header.insnum : 256;
    for (int i = count - 1; i >= 1; i--) {
        const TXMInstrument& ins = instr[i];
        if (!nameIsEmpty(ins.name, false))
            return i + 1;
        if (!ins.samp)
            continue;
        for (int n = 0; n < 120; n++) {
            const int s = ins.snum[n];
            if (s < 0 || s >= 4096)
                continue;
            if (!nameIsEmpty(smp[s].name, false) || sampleHasData(smp[s]))
                return i + 1;
        }
    }
    return 0;
}

zp_sint32 XModule::saveExtendedModule(const char* fileName)
{
    TWorkBuffers state;
    state.bpm = header.bpm;
    state.speed = header.tempo;

    int numPatterns = getNumUsedPatterns();
    if (numPatterns == 0)
        numPatterns = 1;
    int numInstruments = getNumUsedInstruments();
    if (numInstruments == 0)
        numInstruments = 1;

    XMFile f(fileName, true);
    if (!f.isOpen())
        return -1;

    // Rounds an odd channel count up to an even one: 5 becomes 6, while 6 stays 6. The added
    // channel stays blank, because the cells are zeroed before conversion.
    const int channels = (header.channum + 1) & ~1;

    // Header.
    OutputBlock b;
    b.text("Extended Module: ", 17);
    {
        char name[33];
        convertStr(name, header.name, 32, true);
        if (strlen(name) > 20) {
            // A title too long for the 20-byte field first loses its leading blanks, so that more
            // of the visible text survives the cut.
            const char* p = name;
            while (*p && (signed char)*p < 33)
                p++;
            char out[20] = {};
            const size_t n = strlen(p);
            memcpy(out, p, n < 20 ? n : 20);
            b.text(out, 20);
        } else {
            b.text(header.name, 20);
        }
    }
    header.whitespace = 0x1A;
    b.byte(0x1A);
    b.text("ZarvoTracker        ", 20);
    header.ver = 0x0104;
    // The size counts from its own field on: 4 bytes for itself, eight 16-bit words and the
    // 256-byte order list, 4 + 16 + 256 = 276. This and the two assignments above also change the
    // module in memory, not just the file.
    header.hdrsize = 276;
    b.word(0x0104);
    b.dword(276);
    b.word(header.ordnum);
    b.word(header.restart);
    b.word(channels);
    b.word(numPatterns);
    b.word(numInstruments);
    b.word(header.freqtab);
    b.word(header.tempo);
    b.word(header.bpm);
    b.text((const char*)header.ord, 256);
    b.writeTo(f);

    // Instruments whose notes reach above the XM range are shifted down,
    // their samples' relative notes up, when their lowest note allows it.
    {
        int lowest[256], highest[256];
        for (int k = 0; k < 256; k++) {
            lowest[k] = 121;
            highest[k] = 0;
        }
        // The instrument last seen on each channel, since a note may come without an instrument
        // number. It carries over from one pattern to the next in pattern order.
        int lastIns[256] = {};
        for (int p = 0; p < numPatterns; p++) {
            const TXMPattern& pat = phead[p];
            if (!pat.patdata)
                continue;
            const int chans = pat.channum < header.channum ? pat.channum : header.channum;
            const int cellSize = 2 * (pat.effnum + 1);
            for (int r = 0; r < pat.rows; r++) {
                for (int c = 0; c < chans; c++) {
                    const zp_ubyte* cell = pat.patdata + (r * pat.channum + c) * cellSize;
                    if (cell[1])
                        lastIns[c] = cell[1];
                    const int note = cell[0];
                    const int ins = lastIns[c];
                    if (!ins || note < 1 || note > 120)
                        continue;
                    if (note < lowest[ins - 1])
                        lowest[ins - 1] = note;
                    if (note > highest[ins - 1])
                        highest[ins - 1] = note;
                }
            }
        }
        for (int k = 0; k < numInstruments; k++) {
            const int h = highest[k];
            // The shift is made only if the lowest note stays at 1 or above. With notes from 5 to
            // 98 the offset is -2, giving 3 to 96; with a lowest note of 2 nothing is shifted. It
            // has to be known before the patterns are converted, because convertPattern adds it to
            // the notes and the sample headers below subtract it again.
            if (h > 96 && h - 96 < lowest[k])
                state.insNoteOffset[k] = -(h - 96);
        }
    }

    // Patterns.
    {
        std::vector<zp_ubyte> cells, packed;
        for (int p = 0; p < numPatterns; p++) {
            const TXMPattern& pat = phead[p];
            const int rows = pat.rows ? pat.rows : 1;
            // Zeroing matters: convertPattern returns without touching the cells when a pattern
            // has no data, and it leaves surplus channels alone. The packed buffer can be equally
            // large because packPattern needs at most 5 bytes per cell.
            cells.assign((size_t)rows * channels * 5, 0);
            packed.resize(cells.size());
            convertPattern(this, &pat, cells.data(), channels, state);
            const int size = packPattern(cells.data(), packed.data(), rows, channels);
            b.dword(9);
            b.byte(0);
            b.word(rows);
            b.word(size);
            b.writeTo(f);
            if (size)
                f.write(packed.data(), 1, size);
        }
    }

    // Instruments with their sample headers and data.
    const bool slotLayout = type == ModuleTypeXM && header.smpnum == 16 * header.insnum;
    for (int idx = 0; idx < numInstruments; idx++) {
        TXMInstrument& ins = instr[idx];

        short list[120];
        int count = 0;
        zp_ubyte noteMap[96] = {};

        if (ins.samp) {
            // In this layout instrument idx owns the 16 sample slots from idx * 16 on. Empty slots
            // before the last used one are listed too, so each sample keeps its position within
            // the instrument.
            if (slotLayout) {
                int last = -1;
                for (int j = 0; j < maxXMSamples; j++) {
                    const TXMSample& s = smp[idx * 16 + j];
                    if (!nameIsEmpty(s.name, true) || s.samplen)
                        last = j;
                }
                for (int j = 0; j <= last; j++)
                    list[count++] = (short)(idx * 16 + j);
            } else {
                // Otherwise the samples are gathered from the note table, each one once, and only
                // from the 96 notes XM can map.
                for (int n = 0; n < 96; n++) {
                    const int s = ins.snum[n];
                    if (s < 0 || s >= 4096 || !sampleHasData(smp[s]))
                        continue;
                    bool seen = false;
                    for (int k = 0; k < count && !seen; k++)
                        seen = list[k] == s;
                    if (!seen)
                        list[count++] = (short)s;
                }
                if (count > 1)
                    sort(list, 0, count - 1);
                if (count > maxXMSamples) {
                    // Keep the samples that most notes play (the lower index
                    // on a tie); notes of the others take a kept sample of the
                    // nearest note.
                    int uses[120] = {};
                    for (int n = 0; n < 96; n++)
                        for (int k = 0; k < count; k++)
                            if (ins.snum[n] == list[k])
                                uses[k]++;
                    bool keep[120] = {};
                    // Each round takes the most played sample not yet kept. There are more than 16
                    // candidates here, so best is found in every round. The compaction afterwards
                    // keeps the ascending order.
                    for (int kept = 0; kept < maxXMSamples; kept++) {
                        int best = -1;
                        for (int k = 0; k < count; k++)
                            if (!keep[k] && (best < 0 || uses[k] > uses[best]))
                                best = k;
                        keep[best] = true;
                    }
                    int w = 0;
                    for (int k = 0; k < count; k++)
                        if (keep[k])
                            list[w++] = list[k];
                    count = w;
                }
            }
        }

        auto position = [&](int s) {
            for (int k = 0; k < count; k++)
                if (list[k] == s)
                    return k;
            return -1;
        };

        // Without samples the instrument header ends after the sample count: 4 + 22 + 1 + 2 = 29
        // bytes.
        if (count == 0) {
            b.dword(29);
            b.text(ins.name, 22);
            b.byte(0);
            b.word(0);
            b.writeTo(f);
            continue;
        }

        for (int n = 0; n < 96; n++) {
            int pos = position(ins.snum[n]);
            if (pos < 0 && !slotLayout && ins.snum[n] >= 0 && ins.snum[n] < 4096 && sampleHasData(smp[ins.snum[n]])) {
                // Looks outwards from the note, the lower neighbour before the upper one at each
                // distance. This applies only to notes whose sample has data but was dropped from
                // the list; others without a position get 0.
                for (int d = 1; d < 96 && pos < 0; d++) {
                    if (n - d >= 0)
                        pos = position(ins.snum[n - d]);
                    if (pos < 0 && n + d < 96)
                        pos = position(ins.snum[n + d]);
                }
            }
            noteMap[n] = (zp_ubyte)(pos < 0 ? 0 : pos);
        }

        TXMSample& first = smp[list[0]];
        const TEnvelope* venv = nullptr;
        const TEnvelope* penv = nullptr;
        // XM keeps envelopes per instrument, while here samples name them. The first listed sample
        // with a non-zero envelope number decides, even if that number turns out to be out of
        // range.
        for (int k = 0; k < count; k++) {
            if (smp[list[k]].venvnum) {
                venv = findEnvelope(venvs, numVEnvs, header.volenvnum, smp[list[k]].venvnum);
                break;
            }
        }
        for (int k = 0; k < count; k++) {
            if (smp[list[k]].penvnum) {
                penv = findEnvelope(penvs, numPEnvs, header.panenvnum, smp[list[k]].penvnum);
                break;
            }
        }

        b.dword(263);
        b.text(ins.name, 22);
        b.byte(0);
        b.word(count);
        b.dword(40);
        b.text((const char*)noteMap, 96);
        writeEnvelope(b, venv);
        writeEnvelope(b, penv);
        b.byte(venv ? (venv->num < 12 ? venv->num : 12) : 0);
        b.byte(penv ? (penv->num < 12 ? penv->num : 12) : 0);
        b.byte(venv ? venv->sustain : 0);
        b.byte(venv ? venv->loops : 0);
        b.byte(venv ? venv->loope : 0);
        b.byte(penv ? penv->sustain : 0);
        b.byte(penv ? penv->loops : 0);
        b.byte(penv ? penv->loope : 0);
        b.byte(venv ? venv->type : 0);
        b.byte(penv ? penv->type : 0);
        b.byte(first.vibtype);
        b.byte(first.vibsweep);
        b.byte(first.vibdepth / 2);
        b.byte(first.vibrate);
        b.word(((ins.flags & TXMInstrument::OwnFadeout) ? ins.volfade : first.volfade) / 2);
        b.word(0);
        b.zeros(20);

        // All headers come first and then all sample data, both in list order, which is how a
        // reader matches them. Lengths and loop points are counted in values here but in bytes in
        // the file, hence the doubling for 16-bit samples.
        for (int k = 0; k < count; k++) {
            const TXMSample& s = smp[list[k]];
            const bool hasData = s.sample != nullptr;
            const zp_uint32 scale = (s.type & 0x10) ? 2 : 1;

            // Makes up for the note shift: an offset of -2 lowers the written notes by 2 and
            // raises the relative note by 2, so the pitch stays the same unless the clamp steps
            // in.
            int rel = header.relnoteshift + s.relnote - state.insNoteOffset[idx];
            rel = rel < -96 ? -96 : (rel > 95 ? 95 : rel);
            signed char relnote = (signed char)rel;
            signed char finetune = s.finetune;
            if (s.freqadjust) {
                long long c4 = XModule::getc4spd(relnote, finetune);
                // The adjustment is a fraction in 1/32768 units: 16384 raises the rate by half.
                // The new rate is then split back into a relative note and finetune.
                c4 += c4 * s.freqadjust / 32768;
                XModule::convertc4spd((unsigned int)(c4 > 0 ? c4 : 0), &finetune, &relnote);
            }

            b.dword(hasData ? s.samplen * scale : 0);
            b.dword(s.loopstart * scale);
            b.dword(s.looplen * scale);
            b.byte(s.vol * 64 / 255);
            b.byte((zp_ubyte)finetune);
            // With both loop bits set, only bit 1 is kept, as XM knows loop types 0, 1 and 2. Bit
            // 4, the 16-bit mark, passes through either way.
            b.byte((s.type & 3) == 3 ? (s.type & 0x12) : (s.type & 0x13));
            b.byte((s.flags & TXMSample::TakesPanning) ? s.pan : 128);
            b.byte((zp_ubyte)relnote);
            b.byte(0);
            b.text(s.name, 22);
        }
        b.writeTo(f);

        for (int k = 0; k < count; k++) {
            TXMSample& s = smp[list[k]];
            if (s.sample)
                writeDeltaSample(f, s);
        }
    }

    return f.close() ? 0 : -1;
}
