// Impulse-style player: reading a row into notes and voices, the five
// envelopes, auto-vibrato, fade-out, and the final period, frequency,
// volume, panning and filter of every voice.
#include "player/PlayerIT.h"

#include <cstdlib>

#include "module/Effects.h"
#include "player/PlayerRules.h"
#include "module/XModule.h"

// The highest frequency handed to the mixer: what the linear table gives for
// the shortest period.
static constexpr zp_sint32 MaxFrequency = 34254848;

// Envelopes come from files: point indices stay inside the points in use,
// and a sustain, sustain-loop or loop point beyond them switches that part
// off (PlayerRules).
using PlayerRules::clamp255;
using PlayerRules::envType;
using PlayerRules::envX;
using PlayerRules::envY;

// An envelope that fails this test changes nothing: getenvval() then returns the caller's neutral
// value, and a key-off treats the state as one without that envelope.
static inline bool envActive(const PlayerIT::TPrEnv& env)
{
    return env.envstruc && env.enabled && env.envstruc->num > 0;
}

// Saturates at plus or minus 0x7FFFFFFF, so the 64-bit sums of getFinalPeriod() cannot wrap round
// to the opposite sign when narrowed.
static inline zp_sint32 clampInt(int64_t v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : (zp_sint32)v);
}

// --- channel operations -------------------------------------------------------

void PlayerIT::TModuleChannel::incVol(zp_sint32 d)
{
    // Only the upper end is limited here and only the lower end in decVol(), so both expect a step
    // of 0 or more.
    TChnState* s = chnstat();
    s->vol = s->vol + d > 255 ? 255 : s->vol + d;
}

void PlayerIT::TModuleChannel::decVol(zp_sint32 d)
{
    TChnState* s = chnstat();
    s->vol = s->vol - d < 0 ? 0 : s->vol - d;
}

// Makes the present volume the base for tremolo and tremor and drops their temporary volume. It
// has to follow a direct change of vol, as in readRow(), or those effects would go on from the old
// level.
void PlayerIT::TModuleChannel::adjustTremoloTremorVol()
{
    TChnState* s = chnstat();
    s->tremoloBaseVol = s->tremorBaseVol = s->vol;
    s->useTremVol = false;
    s->tremVol = 0;
}

// Moves the period towards destPer from either side and stops exactly on it. With per 100, destPer
// 110 and a step of 16, the sum 116 is cut back to 110. The step must not be negative.
void PlayerIT::TModuleChannel::slideToPer(zp_sint32 d)
{
    TChnState* s = chnstat();
    if (s->per < destPer) {
        s->per += d;
        if (s->per > destPer)
            s->per = destPer;
    } else if (s->per > destPer) {
        s->per -= d;
        if (s->per < destPer)
            s->per = destPer;
    }
}

// --- records of a state ---------------------------------------------------------

const TXMInstrument* PlayerIT::instrumentOf(const TChnState& s) const
{
    // Instrument numbers count from 1 and 0 means none, so the result may be null and callers have
    // to test it. Sample numbers in sampleOf() count from 0, with -1 for none.
    if (s.ins < 1 || s.ins > module->header.insnum || s.ins > XModule::MAXINSTRUMENTS)
        return nullptr;
    return &module->instr[s.ins - 1];
}

const TXMSample* PlayerIT::sampleOf(const TChnState& s) const
{
    return (s.smp >= 0 && s.smp < XModule::MAXSAMPLES) ? &module->smp[s.smp] : nullptr;
}

// The answer selects the stepping rule in prenvelope(), where an Impulse-style envelope stays one
// tick longer on the end of a segment.
bool PlayerIT::impulseStyle(const TChnState& s) const
{
    const TXMInstrument* ins = instrumentOf(s);
    return ins && (ins->flags & InsEnvelopes);
}

// Did the volume envelope end for good: at its last point, past any sustain
// loop, with no loop to come (and, when asked, at a value of 0)?
bool PlayerIT::volumeEnvelopeEnded(const TChnState& s, bool requireZero) const
{
    const TEnvelope* e = s.venv.envstruc;
    if (!e || e->num == 0)
        return false;
    const zp_ubyte type = envType(e);
    // prenvelope() leaves b on the last point and step at or beyond its position, so this
    // condition stays true once the end is reached.
    const bool atEnd = envX(e, s.venv.b) <= s.venv.step && s.venv.b >= e->num - 1;
    if (!atEnd)
        return false;
    if (requireZero && envY(e, s.venv.b) != 0)
        return false;
    // The sustain loop runs as long as the key is held, so the envelope cannot count as ended
    // before the release.
    if ((type & 0x10) && s.keyon)
        return false;
    // This is the loop rule of prenvelope() seen from the other side: after the release a loop
    // stops if it is tied to the key (bit 8) or if its end is also the sustain point. Change the
    // two together, or a fade could start while the envelope still loops.
    const bool released = !s.keyon;
    const bool noLoop = !(type & 4) ||
                        (released && ((type & 0xC) == 0xC || ((type & 6) == 6 && e->sustain == e->loope)));
    return noLoop;
}

// Releases the key. With InsImpulseFade the fade starts at once if there is no active volume
// envelope or if that envelope loops; otherwise update() starts it when the envelope has ended.
// Without that flag a state lacking an active volume envelope goes silent immediately, and one
// that has it fades in update() because keyon is false.
void PlayerIT::handleNoteOFF(TChnState& s)
{
    if (const TXMInstrument* ins = instrumentOf(s)) {
        if (ins->flags & InsImpulseFade) {
            if (!envActive(s.venv) || (envType(s.venv.envstruc) & 4))
                s.fading = true;
        } else if (!envActive(s.venv)) {
            s.vol = s.tremoloBaseVol = s.tremVol = s.tremorBaseVol = 0;
            s.useTremVol = false;
        }
    }
    s.keyon = false;
}

// --- envelopes ------------------------------------------------------------------

const TEnvelope* PlayerIT::envelopeFrom(zp_sint32 list, zp_uint32 number) const
{
    // Envelope numbers in instruments and samples count from 1, so 0 means no envelope and the
    // list is indexed with number - 1.
    if (number == 0)
        return nullptr;
    // Every other list number names the pitch/filter list.
    if (list < XModule::EnvelopeListVolume || list > XModule::EnvelopeListVibrato)
        list = XModule::EnvelopeListPitchFilter;
    return module->getEnvelope(list, number - 1);
}

void PlayerIT::triggerEnvelope(TPrEnv& env, const TEnvelope* e)
{
    // The same envelope keeps its on switch (effect 0x1E may have changed it).
    if (env.envstruc != e)
        env.enabled = e && (e->type & 1);
    env.envstruc = e;
    // The points a and b enclose the current segment and step is the position on the time axis.
    // Playback starts on the segment from point 0 to point 1.
    env.a = 0;
    env.b = 1;
    env.step = 0;
    env.bpmCounter = 0;
    // An envelope with a speed is advanced by updateBPMIndependent() at the rate worked out here.
    // One with speed 0 is advanced once per tick by update() and needs no rate.
    if (e && e->speed)
        env.bpmAdder = getbpmrate(e->speed);
}

void PlayerIT::triggerEnvelopes(TModuleChannel* chn)
{
    // The numbers come from the instrument if it carries envelopes, otherwise from the sample. The
    // index k serves as position in both number arrays, position in envs and list number for
    // envelopeFrom(), so the order volume, panning, frequency, vibrato, pitch/filter must be the
    // same everywhere.
    TChnState* st = chn->chnstat();
    const TXMInstrument* ins = instrumentOf(*st);
    zp_uword numbers[5] = {0, 0, 0, 0, 0};
    if (ins && (ins->flags & InsEnvelopes)) {
        const zp_uword n[5] = {ins->venvnum, ins->penvnum, ins->fenvnum, ins->vibenvnum, ins->pfenvnum};
        for (int k = 0; k < 5; k++)
            numbers[k] = n[k];
    } else if (const TXMSample* s = sampleOf(*st)) {
        const zp_uword n[5] = {s->venvnum, s->penvnum, s->fenvnum, s->vibenvnum, s->pfenvnum};
        for (int k = 0; k < 5; k++)
            numbers[k] = n[k];
    }
    TPrEnv* envs[5] = {&st->venv, &st->penv, &st->fenv, &st->vibenv, &st->pfenv};
    for (int k = 0; k < 5; k++)
        triggerEnvelope(*envs[k], envelopeFrom(k, numbers[k]));
}

void PlayerIT::triggerAutovibrato(TModuleChannel* chn)
{
    TChnState* st = chn->chnstat();
    const TXMSample* s = sampleOf(*st);
    if (!s)
        return;
    if (s->vibdepth && s->vibrate) {
        // The low seven bits hold the waveform plus one, so that 0 can mean off, and the top bit
        // selects the Impulse-style calculation. A vibtype of 2 with ITAutoVibrato gives 0x83.
        st->avibused = (zp_ubyte)(((s->vibtype + 1) & 0x7F) | ((s->flags & TXMSample::ITAutoVibrato) ? 0x80 : 0));
        st->avibdepth = s->vibdepth;
        st->avibspd = s->vibrate;
        st->avibsweep = s->vibsweep;
        st->avibswcnt = 0;
    } else {
        st->avibused = 0;
    }
}

// Restarts what belongs to a fresh note: envelopes, auto-vibrato and fade. The instrument and
// sample must already be in the state, since the settings are read through them. withEnvelopes is
// false when a portamento has to leave the envelopes running.
void PlayerIT::triggerInstrumentFX(TModuleChannel* chn, bool withEnvelopes)
{
    TChnState* st = chn->chnstat();
    const TXMSample* s = sampleOf(*st);
    if (!s)
        return;
    if (withEnvelopes)
        triggerEnvelopes(chn);
    triggerAutovibrato(chn);
    // 0x10000 is full level. update() subtracts fadevolstep once per tick while the voice fades,
    // so a step of 0x400 reaches silence after 64 ticks.
    st->fadevolstart = 0x10000;
    const TXMInstrument* ins = instrumentOf(*st);
    st->fadevolstep = (ins && (ins->flags & InsImpulseFade)) ? ins->volfade : s->volfade;
    // A new note does not inherit the fade of the note before it.
    st->fading = false;
}

// Advances an envelope by one tick. The checks run in a fixed order: hold on the sustain point,
// move within the segment, then at its end the loop, the sustain loop, and last the next segment.
// When the loop and the sustain loop end on the same point, the loop wins.
void PlayerIT::prenvelope(TPrEnv* env, bool keyon, bool impulse)
{
    const TEnvelope* e = env->envstruc;
    if (!e || !env->enabled || e->num == 0)
        return;
    const zp_ubyte type = envType(e);

    if ((type & 2) && env->a == e->sustain && env->step == envX(e, env->a) && keyon)
        return;

    const zp_sint32 target = envX(e, env->b);
    // The plain rule leaves a segment on the tick that reaches its end; the Impulse rule leaves it
    // one tick later. A loop from position 0 to 10 therefore lasts 10 ticks in the first case and
    // 11 in the second.
    if (!impulse) {
        if (env->step != target) {
            if (env->b >= e->num)
                return;
            env->step++;
            if (env->step != target)
                return;
        }
    } else if (env->step <= target) {
        if (env->b >= e->num)
            return;
        env->step++;
        if (env->step <= target)
            return;
    }

    bool loop = false;
    // With bit 8 the loop runs only while the key is held. Without it the loop goes on after the
    // release, unless the sustain point is also the loop end; then the key-off lets the envelope
    // leave the loop.
    if (type & 4)
        loop = (type & 8) ? keyon : (keyon || !(type & 2) || e->sustain != e->loope);
    if (loop && env->b == e->loope) {
        env->a = e->loops;
        env->step = envX(e, e->loops);
        env->b = e->loops + 1;
        return;
    }
    // While the key is held the sustain loop jumps back to its start. After the release this test
    // fails and the envelope goes on to the points behind it.
    if ((type & 0x10) && keyon && env->b == e->sustainEnd) {
        env->a = e->sustain;
        env->step = envX(e, e->sustain);
        env->b = e->sustain + 1;
        return;
    }
    // On the last segment a and b stay where they are, so getenvval() keeps returning the value of
    // the last point.
    if (env->b < e->num - 1) {
        env->a++;
        env->b++;
    }
}

// Interpolates linearly between points a and b and limits the result to 0..256. Callers pass 256
// as the neutral value for a factor and 128 for an envelope that swings around a centre.
zp_sint32 PlayerIT::getenvval(const TPrEnv* env, zp_sint32 defaultValue) const
{
    if (!envActive(*env))
        return defaultValue;
    const TEnvelope* e = env->envstruc;
    const int64_t ax = envX(e, env->a), ay = envY(e, env->a);
    const int64_t bx = envX(e, env->b), by = envY(e, env->b);
    // Impulse stepping can put step one past the end of the segment, so it is capped here to keep
    // the weight f from going negative.
    const int64_t s = env->step < bx ? env->step : bx;
    int64_t d = bx - ax;
    if (d == 0)
        d = 1;
    // f is the weight of point a in 16.16 form. Between (0, 0) and (10, 256) at step 5 it is
    // 32768, and the value becomes 128.
    const int64_t f = ((bx - s) * 65536) / d;
    const int64_t value = (f * ay + (65536 - f) * by) >> 16;
    return value < 0 ? 0 : (value > 256 ? 256 : (zp_sint32)value);
}

// --- periods and frequencies ----------------------------------------------------

zp_sint32 PlayerIT::getlinperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const
{
    // A semitone is 64 period units and a finetune of 128 would be one semitone. Note 49 without
    // shift or finetune gives (193 - 49) * 64 = 9216. The cap at 192 keeps the period at 1 or more
    // for finetunes up to 127.
    zp_sint32 n = note + relnote + module->header.relnoteshift;
    if (n > 192)
        n = 192;
    return (193 - n) * 64 - finetune / 2;
}

zp_sint32 PlayerIT::getlogperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const
{
    const zp_sint32 n = note + relnote + module->header.relnoteshift;
    // Maps finetune -128..127 to 0..15, with 8 for no finetune. At 8 the interpolation term below
    // is zero and the table entry is used as it is.
    zp_sint32 i = (finetune + 128) >> 4;
    i = i < 0 ? 0 : (i > 15 ? 15 : i);
    zp_sint32 index, octave;
    if (n <= 192) {
        // Each semitone takes 8 table entries. The second modulo brings negative remainders back
        // into 0..11, so the index stays within 0..88, and with i + 1 added the table is read up
        // to entry 104.
        index = ((n - 1) % 12 + 12) % 12 * 8;
        octave = (n - 1) / 12;
    } else {
        // These are the values for note 192, so higher notes all get its period.
        index = 88;
        octave = 15;
    }
    const zp_sint32 p = logtab[index + i] + (logtab[index + i + 1] - logtab[index + i]) * (i - 8) / 15;
    if (octave >= 0)
        return p >> (octave > 31 ? 31 : octave);
    // Notes below the table: each octave doubles the period, up to a limit
    // that keeps the final period in range.
    const zp_sint32 up = -octave > 8 ? 8 : -octave;
    return p * (1 << up);
}

zp_sint32 PlayerIT::getperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const
{
    if (modeFT2) {
        // This mode rounds the finetune to multiples of 4: 7 becomes 4, and -5 becomes -12. The
        // lower limit is needed because -128 would otherwise turn into -132.
        if (finetune > 0) {
            finetune &= ~3;
        } else if (finetune < 0) {
            finetune = -((7 - finetune) & ~3);
            if (finetune < -128)
                finetune = -128;
        }
    }
    // Bit 0 of freqtab selects linear periods. getFinalPeriod() and getFinalFreq() test the same
    // bit, so period and frequency always belong to the same scale.
    if (module->header.freqtab & 1)
        return getlinperiod(note, relnote, finetune);
    return getlogperiod(note, relnote, finetune);
}

zp_sint32 PlayerIT::getlinfreq(zp_sint32 period)
{
    if (period < 0)
        return 34254848;
    // Beyond this point d would be negative and index in front of the table, so longer periods
    // share the lowest frequency.
    if (period > 0x300000)
        return lintab[0] >> 5;
    // Takes a period scaled by 256. An octave is 0x30000, or 768 table entries, and each octave
    // shifts the result left by one. Period 9216 * 256 leaves d = 0xC0000, which is octave 4 and
    // entry 0, so the result is (lintab[0] << 4) >> 5.
    const zp_sint32 d = 0x300000 - period;
    const zp_sint32 octave = d / 0x30000;
    const int64_t f = ((int64_t)lintab[(d % 0x30000) >> 8] << octave) >> 5;
    return (zp_sint32)(f > 0x7FFFFFFF ? 0x7FFFFFFF : f);
}

zp_sint32 PlayerIT::getlogfreq(zp_sint32 period)
{
    if (period <= 0)
        return 0;
    // Frequency is inversely proportional to the period, which arrives scaled by 256. A period of
    // 428 * 256 gives 14317056 / 428 = 33451.
    const int64_t f = ((int64_t)0xDA76000000LL / period) >> 8;
    return (zp_sint32)(f > 0x7FFFFFFF ? 0x7FFFFFFF : f);
}

// Returns the period scaled by 256, with the vibrato envelope and auto-vibrato added. The fraction
// bits let vibrato move the pitch by less than one period unit; getFinalFreq() expects this scale.
zp_sint32 PlayerIT::getFinalPeriod(const TChnState& s, zp_sint32 period) const
{
    int64_t x = 0;
    if (envActive(s.vibenv)) {
        const zp_sint32 e = getenvval(&s.vibenv, 128);
        // The centre value 128 adds nothing and the type bits from 6 up double the depth. An
        // envelope value of 256 with those bits at 0 adds 3838, about 15 period units, and so
        // lowers the pitch.
        x = ((int64_t)(e - 128) * (1 << (s.vibenv.envstruc->type >> 6)) * 0xEFE0) >> 11;
    }
    if ((s.avibused & 0x7F) == 0)
        return clampInt(x + (int64_t)period * 256);

    const bool impulse = (s.avibused & 0x80) != 0;
    // A cycle is 64 steps of q. The plain style advances q at a quarter of the counter's speed, so
    // one cycle fills the byte counter; the Impulse style fits four into it. Either way the wrap
    // from 255 to 0 is seamless.
    const zp_sint32 q = impulse ? s.avibcnt : s.avibcnt >> 2;
    zp_sint32 w = 0;
    // w is the size of the wave within a half cycle; the sign for the second half is applied
    // further down. For waveform 4 the two steps together give 0 rising to 255, then -255 rising
    // to 0. Waveform 3 is the same ramp upside down.
    switch (s.avibused & 0x7F) {
    case 1:
        w = vibtab[q & 31];
        break;
    case 2:
        w = 255;
        break;
    case 3:
    case 4:
        w = ((q & 31) * 0x839CF) >> 16;
        if ((q & 63) >= 32)
            w = 255 - w;
        if ((s.avibused & 0x7F) == 3)
            w = -w;
        break;
    default:
        break;
    }

    zp_sint32 amount;
    if (impulse) {
        // The sweep counter grows to avibdepth * 256, where w * avibswcnt >> 9 equals the full w *
        // avibdepth >> 1. The switch to full depth therefore causes no jump.
        if (s.avibsweep == 0 || s.avibswcnt >= s.avibdepth * 256)
            amount = (s.avibdepth * w) >> 1;
        else
            amount = (zp_sint32)(((int64_t)w * s.avibswcnt) >> 9);
    } else {
        amount = (w * s.avibdepth) >> 1;
        // The depth grows in proportion to the counter: with a sweep of 20 and a count of 5 a
        // quarter of it is applied.
        if (s.avibsweep)
            amount = (zp_sint32)((((int64_t)s.avibswcnt * 256 * amount) / s.avibsweep) >> 8);
    }
    if ((q & 63) >= 32)
        amount = -amount;

    if (impulse && !(module->header.freqtab & 1)) {
        // Amiga periods: the vibrato scales the period by a power of two.
        zp_sint32 j = (amount >> 8) + 256;
        // The limit of 511 leaves room for the j + 1 read below. An amount of 0 selects entry 256,
        // the centre.
        j = j < 0 ? 0 : (j > 511 ? 511 : j);
        const int64_t r = amount & 255;
        // Interpolates between two neighbouring table entries with r as fraction. A factor of
        // 65536 leaves the period unchanged, since m * period >> 8 is then period * 256.
        const int64_t m = (((int64_t)powtab[j] * (65536 - r * 256)) >> 16) + (((int64_t)powtab[j + 1] * r * 256) >> 16);
        return clampInt(((m * period * 65536) >> 16 >> 8) + x);
    }
    return clampInt(x + (int64_t)period * 256 + amount);
}

zp_sint32 PlayerIT::getFinalFreq(const TChnState& s, zp_sint32 finalPeriod) const
{
    if (finalPeriod < 1)
        return 0;
    int64_t p = finalPeriod;

    const TEnvelope* pe = s.pfenv.envstruc;
    // Type bit 0x80 makes this a filter envelope, which updateFilter() handles; without it the
    // envelope bends the pitch here.
    if (pe && !(pe->type & 0x80) && (pe->type & 1)) {
        zp_sint32 semitones = 0, r = 0;
        if (envActive(s.pfenv)) {
            // The offset is in 1/256 semitones, so 136 means one semitone up and 256 means 16. The
            // shift rounds down and r stays positive: 127 gives -32, which splits into semitone -1
            // plus 224/256.
            const zp_sint32 v = (getenvval(&s.pfenv, 128) - 128) * 32;
            semitones = v >> 8;
            r = v & 255;
        }
        const int64_t base = getperiod(s.note, s.relnote, s.finetune);
        const int64_t lo = getperiod(s.note + semitones, s.relnote, s.finetune);
        const int64_t hi = getperiod(s.note + semitones + 1, s.relnote, s.finetune);
        // Only the note's own period is exchanged for the bent one. Whatever slides and vibrato
        // have added to the period is kept as an offset.
        p = p - base * 256 + lo * (256 - r) + hi * r;
        if (p < 50)
            p = 50;
        if (p > 0x7FFFFFFF)
            p = 0x7FFFFFFF;
    }

    int64_t freq = (module->header.freqtab & 1) ? getlinfreq((zp_sint32)p) : getlogfreq((zp_sint32)p);
    // This envelope shifts the frequency itself and not the period, by up to 8064 either way, so
    // its musical interval is larger on low notes.
    if (envActive(s.fenv))
        freq += (getenvval(&s.fenv, 128) - 128) * 63;
    freq += s.freqadjust;
    return freq < 0 ? 0 : (freq > MaxFrequency ? MaxFrequency : (zp_sint32)freq);
}

zp_sint32 PlayerIT::getFinalVolume(const TChnState& s, zp_sint32 volume, zp_sint32 mainVol) const
{
    // Multiplies envelope, note volume, fade, instrument, channel, main and sample volume. The
    // first shift is 7 and not 8, which doubles the range: with everything at its maximum the
    // steps give 510, 506 and finally 502. Clamping each factor first keeps the products within 32
    // bits.
    const zp_sint32 e = getenvval(&s.venv, 256);
    const zp_sint32 v = clamp255(volume);
    const zp_sint32 fade = s.fadevolstart < 0 ? 0 : (s.fadevolstart > 0x10000 ? 0x10000 : s.fadevolstart);
    const zp_sint32 inner = (((e * v) >> 7) * fade) >> 16;
    const zp_sint32 scaled = (clamp255(s.insVol) * clamp255(s.chnVol) * inner) >> 16;
    return (clamp255(mainVol) * clamp255(s.smpVol) * scaled) >> 16;
}

zp_sint32 PlayerIT::getFinalPanning(const TChnState& s, zp_sint32 pan) const
{
    pan = clamp255(pan);
    if (envActive(s.penv)) {
        // The swing shrinks towards the sides. At pan 128 the envelope has its full reach, at 192
        // it can move by 64 at most, and at 0 it has no effect.
        const zp_sint32 e = getenvval(&s.penv, 128);
        pan += ((e - 128) * (128 - std::abs(pan - 128))) / 128;
    }
    return clamp255(pan);
}

void PlayerIT::handlePeriodUnderflow(TModuleChannel* chn)
{
    limitPeriodLow(chn->chnstat()->per);
}

void PlayerIT::clampPeriodHigh(TModuleChannel* chn)
{
    limitPeriodHigh(chn->chnstat()->per);
}

// --- the mixer side of a voice ---------------------------------------------------

void PlayerIT::setVoiceFrequency(zp_sint32 voice, const TChnState& s, zp_sint32 period)
{
    if (voice < 0)
        return;
    const zp_sint32 fp = getFinalPeriod(s, period);
    // A final period below 1 has no frequency, so the voice is set to 0.
    setFreq(voice, fp >= 1 ? getFinalFreq(s, fp) : 0);
}

void PlayerIT::setVoiceVolume(zp_sint32 voice, const TChnState& s, zp_sint32 volume)
{
    if (voice >= 0)
        setChannelVolume(voice, getFinalVolume(s, volume, mainVolume));
}

void PlayerIT::setVoicePanning(zp_sint32 voice, const TChnState& s, zp_sint32 pan)
{
    if (voice >= 0)
        setChannelPanning(voice, getFinalPanning(s, pan));
}

// Bit 0x80 in cutoff and resonance marks a value as set. The cutoff goes out scaled by 256: cutoff
// 64 with the filter envelope at 128 gives 8192, half of the 16384 it has without one. With a
// filter envelope but no cutoff of its own the state counts as 127.
void PlayerIT::updateFilter(zp_sint32 voice, const TChnState& s)
{
    const bool haveCutoff = (s.cutoff & 0x80) != 0;
    zp_sint32 cutoff = s.cutoff & 0x7F;
    const zp_sint32 resonance = (s.resonance & 0x80) ? (s.resonance & 0x7F) : 0;
    const TEnvelope* pe = s.pfenv.envstruc;
    if (pe && (pe->type & 0x80)) {
        const bool on = envActive(s.pfenv);
        const zp_sint32 e = getenvval(&s.pfenv, 256);
        if (!haveCutoff)
            cutoff = on ? e * 127 : 0x7F00;
        else
            cutoff = on ? cutoff * e : cutoff * 256;
    } else {
        // Without cutoff and filter envelope the value lies far above 0x7F00, the largest a real
        // cutoff can give.
        cutoff = haveCutoff ? cutoff * 256 : 0x7FFFFFFF;
    }
    setFilterAttributes(voice, cutoff, resonance);
}

void PlayerIT::playInstrument(TModuleChannel* chn, bool keepPosition)
{
    TVirtualChannel* voice = chn->vchn;
    if (!voice || voice->index < 0 || voice->index >= (zp_sint32)numAllocatedChannels)
        return;
    TChnState* st = chn->chnstat();
    const TXMInstrument* ins = instrumentOf(*st);
    if (!ins)
        return;
    const zp_sint32 idx = voice->index;
    const TXMSample* s = sampleOf(*st);
    // A note without a playable sample still ends what the voice was playing.
    if (ins->samp == 0 || !s) {
        fadeOutVoice(idx);
        return;
    }
    // update() and updateBPMIndependent() pass over states with this flag, so it must be cleared
    // before the sample starts or the voice would get no further updates.
    st->flags &= ~StateSkipUpdate;
    startSample(idx, *s, st->flags, chn->smpoffs + chn->smpoffshi, chn->smpoffs != 0, keepPosition);
}

// --- reading a row ----------------------------------------------------------------

void PlayerIT::readRow(TModuleChannel* chn, const zp_ubyte* cell)
{
    // Works in a fixed order: choose instrument and sample, compute the period, find a voice,
    // write the state, load the defaults, run the effects, start the sample. Until the voice is
    // found the results stay in locals, because the channel may be given a different state.
    const TXMHeader& header = module->header;
    const zp_sint32 cellNote = cell[0];
    zp_sint32 insNum = cell[1];
    chn->cellNote = cellNote;

    const PlayerRules::TCellEffects fx = PlayerRules::readCellEffects(*chn, cell, numEffects, modeFT2);
    zp_sint32 note = fx.note;
    bool porta = fx.porta;
    const bool delayed = fx.delayed;
    const bool finetuneGiven = fx.finetuneGiven;
    const zp_sint32 givenFinetune = fx.finetune;

    TChnState* st = chn->chnstat();
    // Kept because FT2 mode puts them back when a portamento or a rejected note comes with an
    // instrument number.
    const zp_sint32 oldIns = st->ins;
    const zp_sint32 oldSmp = st->smp;

    // Instrument and sample of the row.
    zp_sint32 newIns = oldIns;
    zp_sint32 newSmp = oldSmp;
    bool decided = false;
    bool silence = false;
    bool stopChannel = false;
    const bool insInRange = insNum >= 1 && insNum <= header.insnum && insNum <= XModule::MAXINSTRUMENTS;
    const TXMInstrument* rowIns = insInRange ? &module->instr[insNum - 1] : nullptr;
    if (insNum != 0 && note <= 120) {
        const bool empty = !rowIns || rowIns->samp == 0 || rowIns->snum[0] == -1;
        // An instrument without samples is treated by mode. The PT mode clears the instrument and
        // mutes the state, the ST3 mode ignores the number if no note comes with it, and otherwise
        // a note without portamento stops the voice.
        if (modePTInstrument) {
            if (empty) {
                newIns = 0;
                newSmp = -1;
                silence = true;
                decided = true;
            } else if (note == 0) {
                newIns = insNum;
                newSmp = rowIns->snum[0];
                decided = true;
            }
        } else if (modeST3Instrument) {
            if (note == 0) {
                if (empty) {
                    // Clearing the number also keeps the defaults from being loaded further down.
                    insNum = 0;
                } else {
                    newIns = insNum;
                    newSmp = rowIns->snum[0];
                }
                decided = true;
            }
        } else if ((!rowIns || rowIns->samp == 0) && note != 0 && !porta) {
            newIns = 0;
            newSmp = -1;
            stopChannel = true;
            decided = true;
        }
    }
    if (!decided) {
        if (insInRange)
            newIns = insNum;
        if (note >= 1 && note <= 120) {
            // A note without an instrument number goes through the note table of the instrument
            // already in the state.
            const zp_sint32 mapIns = insNum ? insNum : oldIns;
            if (mapIns >= 1 && mapIns <= header.insnum && mapIns <= XModule::MAXINSTRUMENTS) {
                const TXMInstrument& ins = module->instr[mapIns - 1];
                newSmp = ins.snum[note - 1];
                // Map entries count from 0 while notes count from 1, and 0xFF leaves the note
                // alone. The sample was looked up before this, with the unmapped note.
                if ((ins.flags & InsNoteMap) && ins.notemap[note - 1] != 0xFF) {
                    note = ins.notemap[note - 1] + 1;
                    if (note > 120)
                        note = 120;
                    chn->cellNote = note;
                }
            }
        }
    }
    if (newSmp < -1 || newSmp >= XModule::MAXSAMPLES)
        newSmp = -1;
    const TXMSample* smpRec = newSmp >= 0 ? &module->smp[newSmp] : nullptr;

    // Period of the note.
    bool noteValid = true;
    bool newPeriod = false;
    zp_sint32 period = 0;
    // Starting from the state's values means that a portamento target is computed with the tuning
    // of the sample that is already sounding.
    zp_sint32 relnote = st->relnote, finetune = st->finetune;
    zp_sword freqadjust = st->freqadjust;
    const bool isNote = note >= 1 && note <= 120;
    if (isNote) {
        if (smpRec && !porta) {
            relnote = smpRec->relnote;
            finetune = finetuneGiven ? givenFinetune : smpRec->finetune;
            freqadjust = smpRec->freqadjust;
        } else if (finetuneGiven && !porta) {
            finetune = givenFinetune;
        }
        // A bound of 0 turns this check off. A rejected note is later set to 0, so it neither
        // changes the period nor starts a sample.
        if (header.uppernotebound) {
            const zp_sint32 n = note + relnote;
            noteValid = n >= 1 && n <= header.uppernotebound;
        }
    }
    chn->noteValid = noteValid;
    if (isNote && noteValid) {
        period = getperiod(note, relnote, finetune);
        if (porta && modeFT2 && delayed && cellNote == 0) {
            porta = false;
            newPeriod = true;
        } else if (porta) {
            // A portamento only stores the target; the state's period stays and slideToPer()
            // approaches destPer.
            chn->destPer = period;
            chn->portaNote = note;
            chn->lastNote = st->note;
        } else {
            newPeriod = true;
            chn->lastNote = note;
            if (modeST3Instrument) {
                chn->portaNote = 0;
                chn->destPer = 0;
            }
        }
    }
    if (isNote && !noteValid)
        note = 0;

    // A new note finds its voice; the old one may go on in the background.
    if (note >= 1 && note <= 120 && !porta && smpRec) {
        const TNNATriggerInfo info = {note, insNum, newSmp};
        // Must run before the state is written: afterwards the channel can own a different state,
        // which is why st is fetched again. If it returns false the row ends here, without its
        // effects.
        if (!handleNNAs(chn, info))
            return;
        st = chn->chnstat();
    }

    // The state takes the note.
    if (note >= 1 && note <= 120)
        st->note = note;
    st->ins = newIns;
    st->smp = newSmp;
    if (newPeriod) {
        // Dropping the vibrato period matters because update() prefers vibPer to per while
        // useVibPer is set.
        st->per = period;
        st->useVibPer = false;
        st->vibPer = 0;
        st->relnote = relnote;
        st->finetune = finetune;
        st->freqadjust = freqadjust;
    }
    if ((newPeriod || insNum != 0) && instrumentOf(*st))
        st->insflags = instrumentOf(*st)->flags;
    if (silence) {
        st->vol = 0;
        chn->adjustTremoloTremorVol();
    }
    if (stopChannel)
        fadeOutVoice(chn->voiceIndex());

    // Defaults of the instrument and its sample.
    if (modeFT2 && insNum != 0 && (porta || !noteValid)) {
        st->ins = oldIns;
        st->smp = oldSmp;
    }
    // Volume, envelopes and key state are reloaded only when the row has an instrument number, so
    // a note on its own keeps the current volume.
    if (insNum != 0 && note <= 120) {
        if (const TXMSample* s = sampleOf(*st)) {
            const TXMInstrument* ins = instrumentOf(*st);
            st->insVol = (ins && (ins->flags & InsGlobalVolume)) ? clamp255(ins->vol) : 255;
            if (s->flags & TXMSample::TakesVolume) {
                st->vol = s->vol;
                chn->adjustTremoloTremorVol();
            }
            if ((s->flags & TXMSample::TakesPanning) && modeFT2)
                st->pan = s->pan;
            if (s->flags & TXMSample::TakesChannelVolume)
                st->chnVol = s->vol;
            st->smpVol = (s->flags & TXMSample::TakesOwnVolume) ? s->res : 255;
            if (ins) {
                st->cutoff = ins->ifc;
                st->resonance = ins->ifr;
            }
            triggerInstrumentFX(chn, !(porta && (header.flags & HeaderFlags::NoEnvelopeRestartOnPortamento)));
            for (int i = 0; i < MaxEffects; i++)
                chn->vibpos[i] = chn->trempos[i] = chn->panbrellopos[i] = chn->tremorcnt[i] = 0;
            for (int i = 0; i < MaxEffects; i++)
                chn->retrigcounterRxx[i] = 0;
            if (modePTPatternDelay)
                chn->smpoffs = 0;
            st->keyon = true;
        }
    }

    // Note cut and key-off.
    if (note == Notes::Cut) {
        if (!envActive(st->venv)) {
            st->vol = 0;
            chn->adjustTremoloTremorVol();
            fadeOutVoice(chn->voiceIndex());
        }
        note = 0;
    } else if (note == Notes::KeyOff) {
        handleNoteOFF(*st);
        note = 0;
    }

    // Row effects.
    chn->volumeSetThisRow = false;
    // Effects run after the defaults, so that a volume they set is not overwritten by the sample's
    // own.
    for (zp_sint32 s = 0; s < numEffects; s++) {
        // In MTM modules a sample offset without a note plays the last note again, so note is
        // filled in to pass the play test below.
        if (module->type == XModule::ModuleTypeMTM && chn->eff[s] == Effects::SampleOffset && note == 0)
            note = chn->chnstat()->note;
        doEffect(chn, s);
    }

    // Play.
    st = chn->chnstat();
    if (note >= 1 && note <= 120 && !porta) {
        playInstrument(chn, false);
    } else if (modePTInstrumentSwap && modePTInstrument && insNum != 0) {
        // An instrument number without a new note exchanges the sample but asks to keep the
        // playing position.
        if (porta ? (st->note != 0 && st->smp != -1) : (st->note != 0 && st->per != 0))
            playInstrument(chn, true);
    }
}

// --- the per-tick update ------------------------------------------------------------

void PlayerIT::update()
{
    // Each voice is sent to the mixer first and advanced afterwards, so the first tick of a note
    // uses the start of its envelopes. The StateTickSets flags leave out the values that are not
    // to be set here.
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (!voice->active)
            continue;
        TChnState* st = voice->chnstat();
        if (st->flags & StateSkipUpdate)
            continue;
        const bool impulse = impulseStyle(*st);
        const TXMInstrument* ins = instrumentOf(*st);

        if (!(st->flags & StateTickSetsFrequency)) {
            const zp_sint32 p = st->useVibPer ? st->vibPer : st->per;
            if (p != 0)
                setVoiceFrequency(i, *st, p);
        }
        if (!(st->flags & StateTickSetsVolume))
            setVoiceVolume(i, *st, st->currentVolume());
        if (!(st->flags & StateTickSetsPanning))
            setVoicePanning(i, *st, st->pan);

        if (st->venv.envstruc && st->venv.envstruc->speed == 0) {
            prenvelope(&st->venv, st->keyon, impulse);
            // A fading Impulse-style instrument starts its fade when the volume envelope has run
            // out, even if the key is still held.
            if (ins && (ins->flags & InsImpulseFade) && envActive(st->venv) && volumeEnvelopeEnded(*st, false))
                st->fading = true;
        }

        // Comes before the pitch/filter envelope is advanced, so that the filter uses the same
        // envelope position as the pitch of this tick.
        updateFilter(i, *st);

        TPrEnv* others[4] = {&st->penv, &st->fenv, &st->vibenv, &st->pfenv};
        for (TPrEnv* env : others)
            if (env->envstruc && env->envstruc->speed == 0)
                prenvelope(env, st->keyon, impulse);

        // A released key is enough to fade; with InsImpulseFade the fading flag alone does it too.
        // The level stops at 0, where getFinalVolume() gives silence.
        if (ins && (!st->keyon || ((ins->flags & InsImpulseFade) && st->fading))) {
            st->fadevolstart -= st->fadevolstep;
            if (st->fadevolstart < 0)
                st->fadevolstart = 0;
        }

        if (st->avibused) {
            st->avibcnt = (zp_ubyte)(st->avibcnt + st->avibspd);
            if (st->avibused & 0x80) {
                // With depth 4 and sweep 8 the counter gains 16 per tick and reaches its limit of
                // 1024 after 64 ticks.
                if (st->avibswcnt < st->avibdepth * 256 && st->avibsweep)
                    st->avibswcnt += st->avibsweep * 2;
            } else if (st->avibswcnt < st->avibsweep) {
                st->avibswcnt = (st->avibswcnt + 1) & 0xFF;
            }
        }
    }
    adjustVirtualChannels();
}

void PlayerIT::updateBPMIndependent()
{
    // Handles only envelopes with a speed of their own; those with speed 0 belong to update(), so
    // none is advanced by both.
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (!voice->active)
            continue;
        TChnState* st = voice->chnstat();
        if (st->flags & StateSkipUpdate)
            continue;
        const bool impulse = impulseStyle(*st);
        TPrEnv* envs[5] = {&st->venv, &st->penv, &st->fenv, &st->vibenv, &st->pfenv};
        for (int k = 0; k < 5; k++) {
            TPrEnv* env = envs[k];
            if (!env->envstruc || env->envstruc->speed == 0)
                continue;
            // The carry out of the 32-bit counter is the signal to step, and the remainder is kept
            // so that the rate does not drift. A bpmAdder of 0x40000000 steps on every fourth
            // call.
            const uint64_t sum = (uint64_t)env->bpmCounter + env->bpmAdder;
            env->bpmCounter = (zp_uint32)sum;
            if (!(sum >> 32))
                continue;
            prenvelope(env, st->keyon, impulse);
            // After a step the value that depends on this envelope is sent again at once, without
            // waiting for the next tick.
            if (k == 0) {
                if (!(st->flags & StateTickSetsVolume))
                    setVoiceVolume(i, *st, st->currentVolume());
            } else if (k == 1) {
                setVoicePanning(i, *st, st->pan);
            } else if (!(st->flags & StateTickSetsFrequency) && st->per != 0) {
                setVoiceFrequency(i, *st, st->per);
            }
        }
    }
}
