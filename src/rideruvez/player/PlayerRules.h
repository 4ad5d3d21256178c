// The arithmetic that the standard and the Impulse-style player share:
// values in, values out, so that each player applies it to its own channel
// records.
#pragma once

#include "module/BasicTypes.h"
#include "module/Effects.h"
#include "player/PlayerSTD.h"
#include "module/XModule.h"

namespace PlayerRules {

// Envelope points come from files: an index outside the points in use reads
// the first or the last of them.
inline zp_sint32 envPoint(const TEnvelope* e, zp_sint32 i)
{
    const zp_sint32 last = e->num ? e->num - 1 : 0;
    return i < 0 ? 0 : (i > last ? last : i);
}

inline zp_sint32 envX(const TEnvelope* e, zp_sint32 i)
{
    return e->env[envPoint(e, i)][0];
}

inline zp_sint32 envY(const TEnvelope* e, zp_sint32 i)
{
    return e->env[envPoint(e, i)][1];
}

// The type bits in force: none without points; a sustain, sustain-loop or
// loop point beyond the points switches that part off.
inline zp_ubyte envType(const TEnvelope* e)
{
    if (e->num == 0)
        return 0;
    zp_ubyte type = e->type;
    if (e->sustain >= e->num)
        type &= ~(2 | 0x10);
    if (e->sustainEnd >= e->num)
        type &= ~0x10;
    if (e->loops >= e->num || e->loope >= e->num)
        type &= ~(4 | 8);
    return type;
}

// What the effects of a cell tell the reading of its note.
struct TCellEffects
{
    zp_sint32 note;       // the cell's, 121 (key-off) for 0x14 with operand 0
    bool porta;           // tone portamento (0x03, 0x05)
    bool delayed;         // note delay (0x3D) with a non-zero operand
    bool finetuneGiven;   // 0x35 sets the finetune ...
    zp_sint32 finetune;   // ... to this
};

// Reads the effects of a cell into a channel's `eff` and `eop`; under
// FastTracker 2 a delayed empty cell plays the channel's last note.
template <class Channel>
TCellEffects readCellEffects(Channel& chn, const zp_ubyte* cell, zp_sint32 numEffects, bool ft2)
{
    TCellEffects fx = {cell[0], false, false, false, 0};
    for (zp_sint32 s = 0; s < numEffects; s++) {
        const zp_ubyte effect = cell[2 + s * 2];
        const zp_ubyte operand = cell[3 + s * 2];
        chn.eff[s] = effect;
        chn.eop[s] = operand;
        switch (effect) {
        case Effects::KeyOff:
            if (operand == 0)
                fx.note = Notes::KeyOff;
            break;
        case Effects::TonePortamento:
        case Effects::TonePortamentoVolumeSlide:
            fx.porta = true;
            break;
        case Effects::SetFinetune:
            fx.finetuneGiven = true;
            fx.finetune = XModule::modfinetunes[(ft2 ? operand - 8 : operand) & 15];
            break;
        case Effects::NoteDelay:
            if (operand) {
                fx.delayed = true;
                if (ft2 && fx.note == 0)
                    fx.note = chn.lastNote;
            }
            break;
        default:
            break;
        }
    }
    return fx;
}

inline zp_sint32 clamp255(zp_sint32 v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The vibrato and tremolo wave at a position, scaled by the depth.
inline zp_sint32 waveValue(zp_ubyte position, zp_ubyte depth, zp_sint32 shift)
{
    const zp_sint32 value = (PlayerSTD::vibtab[position & 31] * depth) >> shift;
    return (position & 32) ? -value : value;
}

// Volume change of the multi retrigger, by the high nibble of its memory.
inline zp_sint32 retriggerVolume(zp_sint32 vol, zp_sint32 kind)
{
    switch (kind) {
    case 0x1: return vol - 4;
    case 0x2: return vol - 8;
    case 0x3: return vol - 16;
    case 0x4: return vol - 32;
    case 0x5: return vol - 64;
    case 0x6: return 2 * vol / 3;
    case 0x7: return vol >> 1;
    case 0x9: return vol + 4;
    case 0xA: return vol + 8;
    case 0xB: return vol + 16;
    case 0xC: return vol + 32;
    case 0xD: return vol + 64;
    case 0xE: return (3 * vol) >> 1;
    case 0xF: return vol * 2;
    default: return vol;
    }
}

// The tick part of 0x1E by its high nibble: A and B move the main volume,
// 2 and 1 the panning, up and down by the low nibble.
inline void perTickSlide(zp_ubyte operand, zp_sint32& mainVolume, zp_sint32& pan)
{
    switch (operand >> 4) {
    case 0xA: mainVolume = clamp255(mainVolume + (operand & 15)); break;
    case 0xB: mainVolume = clamp255(mainVolume - (operand & 15)); break;
    case 0x2: pan = clamp255(pan + (operand & 15)); break;
    case 0x1: pan = clamp255(pan - (operand & 15)); break;
    default: break;
    }
}

// One tick of a tempo slide: 0x0y lowers the BPM by y, 0x1y raises it by y,
// within 32..255.
inline zp_sint32 tempoSlide(zp_sint32 bpm, zp_ubyte operand)
{
    const zp_sint32 y = operand & 15;
    const zp_sint32 next = (operand >> 4) ? bpm + y : bpm - y;
    return next < 32 ? 32 : (next > 255 ? 255 : next);
}

// Counts a retrigger's ticks: true when the sample starts again, with the
// counter back at 0 and the interval taken anew.
inline bool retriggerDue(zp_sint32& counter, zp_ubyte& max, zp_ubyte interval)
{
    if (counter < max) {
        counter++;
        return false;
    }
    counter = 0;
    max = interval;
    return true;
}

// The row part of the multi retrigger (0x1B) on its memory and a channel's
// counters of the slot.
template <class Channel>
void multiRetriggerRow(Channel& chn, zp_sint32 slot, zp_ubyte& mem, zp_ubyte operand, bool ft2)
{
    if (operand & 15)
        mem = (zp_ubyte)((mem & 0xF0) | (operand & 15));
    if (operand >> 4)
        mem = (zp_ubyte)((mem & 0x0F) | (operand & 0xF0));
    chn.retrigmaxRxx[slot] = mem & 15;
    if (ft2 && chn.volumeSetThisRow) {
        chn.retrigcounterRxx[slot] = -1;
        chn.volumeSetThisRow = false;
    }
    if (chn.cellNote != 0 && chn.noteValid)
        chn.retrigcounterRxx[slot]++;
}

// The tremor's state on a tick: on for high nibble + 1 ticks, then off for
// low nibble + 1.
inline bool tremorOn(zp_ubyte mem, zp_ubyte counter)
{
    const zp_sint32 on = (mem >> 4) + 1, off = (mem & 15) + 1;
    return (counter % (on + off)) < on;
}

// The note an arpeggio plays on a tick (FastTracker 2 counts its steps
// back from the row's end); with HeaderFlags::ArpeggioNoteLimit not above 96.
inline zp_sint32 arpeggioNote(zp_sint32 note, zp_sint32 relnote, zp_ubyte mem, zp_sint32 ticker,
                              zp_sint32 tickSpeed, bool ft2, zp_uint32 headerFlags)
{
    zp_sint32 step;
    if (ft2) {
        if (ticker == 0) {
            step = 0;
        } else {
            zp_sint32 m = (ticker - tickSpeed) % 3;
            if (m < 0)
                m += 3;
            static const zp_sint32 order[3] = {0, 2, 1};
            step = order[m];
        }
    } else {
        step = ticker % 3;
    }
    zp_sint32 n = note;
    if (step == 1)
        n += mem >> 4;
    else if (step == 2)
        n += mem & 15;
    if ((headerFlags & HeaderFlags::ArpeggioNoteLimit) && n + relnote >= 97)
        n = 97 - relnote;
    return n;
}

// The note of the Oktalyzer arpeggios (0x56 to 0x58) on a tick.
inline zp_sint32 oktalyzerArpeggioNote(zp_sint32 note, zp_sint32 effect, zp_ubyte operand, zp_sint32 ticker)
{
    const zp_sint32 lo = operand & 15, hi = operand >> 4;
    zp_sint32 n = note;
    if (effect == Effects::OktalyzerArpeggio1) {
        switch (ticker % 3) {
        case 0: n -= hi; break;
        case 2: n += lo; break;
        default: break;
        }
    } else if (effect == Effects::OktalyzerArpeggio2) {
        switch (ticker % 4) {
        case 1: n += lo; break;
        case 3: n -= hi; break;
        default: break;
        }
    } else if (ticker % 3 != 2) {
        n += lo;
    }
    return n;
}

// The note after a transposition (0x54 down, 0x55 up), held to 36..72.
inline zp_sint32 transposedNote(zp_sint32 note, zp_sint32 effect, zp_ubyte operand)
{
    if (effect == Effects::TransposeDown) {
        if (operand < note) {
            note -= operand;
            if (note < 36)
                note = 36;
        }
    } else if (note < 120 - operand) {
        note += operand;
        if (note > 72)
            note = 72;
    }
    return note;
}

// The fine forms of a ScreamTracker-style slide memory: xF and Fy with both
// nibbles non-zero (F0 and 0F are not fine).
inline bool isFineSlide(zp_ubyte m)
{
    const zp_sint32 hi = m >> 4, lo = m & 15;
    return (lo == 15 && hi != 0) || (hi == 15 && lo != 0);
}

// The row part of a fine ScreamTracker-style slide: xF up by x units, Fy
// down by y units (xF first), else 0.
inline zp_sint32 fineSlideAmount(zp_ubyte m, zp_sint32 unit)
{
    const zp_sint32 hi = m >> 4, lo = m & 15;
    if (lo == 15 && hi != 0)
        return hi * unit;
    if (hi == 15 && lo != 0)
        return -lo * unit;
    return 0;
}

// The tick part of a ScreamTracker-style slide: F0 and 0F by 60, fine forms
// nothing (they belong to the row), else up by the high or down by the low
// nibble, 4 a step.
inline zp_sint32 slideTickAmount(zp_ubyte m)
{
    const zp_sint32 hi = m >> 4, lo = m & 15;
    if (m == 0xF0)
        return 60;
    if (m == 0x0F)
        return -60;
    if (isFineSlide(m))
        return 0;
    if (hi)
        return hi * 4;
    return -lo * 4;
}

// Effect 0x15 on a volume envelope state: the points around the position,
// the last point when it lies beyond them, then into the loop when the
// position is the loop end.
template <class Envelope>
void setEnvelopePosition(Envelope& env, zp_sint32 position)
{
    const TEnvelope* e = env.envstruc;
    if (!e || e->num == 0)
        return;
    const zp_sint32 num = e->num;
    bool found = false;
    for (zp_sint32 i = 0; i + 1 < num; i++) {
        if (e->env[i][0] <= position && position < e->env[i + 1][0]) {
            env.a = i;
            env.b = i + 1;
            env.step = position;
            found = true;
            break;
        }
    }
    if (!found) {
        env.a = num - 1;
        env.b = num;
        env.step = e->env[num - 1][0];
        if (env.step < position)
            return;
    }
    if ((e->type & 4) && e->loops < num && e->loope < num && env.step == e->env[e->loope][0]) {
        env.a = e->loops;
        env.step = e->env[e->loops][0];
        env.b = e->loops + 1;
    }
}

} // namespace PlayerRules
