// Standard player: notes and instruments, periods and frequencies, envelopes,
// automatic vibrato and the per-tick hand-over to the channel mixer.
#include "player/PlayerSTD.h"

#include <cstdlib>

#include "player/PlayerRules.h"
#include "module/XModule.h"

using PlayerRules::envType;
using PlayerRules::envX;
using PlayerRules::envY;

// --- envelope records from the file ---------------------------------------
// Envelopes come from files and are not trusted: point indices are kept
// inside the points in use and a sustain or loop point beyond them switches
// that feature off (PlayerRules), and values stay on the 0..256 scale.

static inline bool envOn(const PlayerSTD::TPrEnv& env)
{
    // Bit 0 of the type switches an envelope on. A channel without an envelope record counts as
    // off, so callers need no null test of their own.
    return env.envstruc && (envType(env.envstruc) & 1);
}

// --- periods and frequencies ----------------------------------------------

zp_sint32 PlayerSTD::getlogperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune)
{
    zp_sint32 n = note + relnote;
    if (n < 1)
        n = 1;
    zp_sint32 index, octave;
    if (n <= 120) {
        // Each octave has 12 notes with 8 table steps each. Note 49 has index 0 and octave 4, so
        // its period is the first octave's value halved four times.
        index = ((n - 1) % 12) * 8;
        octave = (n - 1) / 12;
    } else {
        // Notes above 120 get the same index and octave as note 120, which keeps the table index
        // in range.
        index = 88;
        octave = 9;
    }
    // Maps a finetune of -128..127 to 0..15, with 0 falling on 8, the middle.
    zp_sint32 f = (finetune + 128) >> 4;
    if (f < 0)
        f = 0;
    else if (f > 15)
        f = 15;
    const zp_sint32 i = index + f;
    // At f = 8 the table value is used as it stands; other values add or take off part of the
    // distance to the next entry. The largest i is 88 + 15 = 103, so logtab needs an entry 104.
    return (logtab[i] + (logtab[i + 1] - logtab[i]) * (f - 8) / 15) >> octave;
}

zp_sint32 PlayerSTD::getlinperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune)
{
    zp_sint32 n = note + relnote;
    if (n < 1)
        n = 1;
    // 64 is what the formula below gives for note 120, so higher notes stay at that pitch.
    if (n > 120)
        return 64 - finetune / 2;
    // A semitone is 64 units and an octave 768. Note 49 gives 7680 - 48 * 64 = 4608, and a
    // finetune of 64 takes off 32, half a semitone.
    return 7680 - (n - 1) * 64 - finetune / 2;
}

zp_sint32 PlayerSTD::getlogfreq(zp_sint32 period)
{
    // Keeps the division below from a zero divisor; a frequency of 0 stands for no usable period.
    if (period <= 0)
        return 0;
    const int64_t q = (int64_t)0xDA76000000LL / period;
    return (zp_sint32)(zp_uint32)q >> 8;
}

zp_sint32 PlayerSTD::getlinfreq(zp_sint32 period)
{
    if (period < 0)
        period = 0;
    if (period > 0x1E0000)
        return 522;
    // Periods come in 1/256 units, so 0x1E0000 is 7680 and 0x30000 is one octave of 768. The
    // remainder picks one of 768 table entries and the quotient doubles it per octave: period 4608
    // gives entry 0, shifted up by 4.
    const zp_sint32 d = 0x1E0000 - period;
    return (lintab[(d % 0x30000) >> 8] << (d / 0x30000)) >> 5;
}

zp_sint32 PlayerSTD::getperiod(zp_sint32 note, zp_sint32 relnote, zp_sint32 finetune) const
{
    // Clears the low three bits, which rounds down to a multiple of 8: 13 becomes 8 and -3 becomes
    // -8.
    if (modeFT2)
        finetune &= ~7;
    // Impulse Tracker plays a sample's own rate at C-5, an octave above C-4.
    relnote += module->header.relnoteshift;
    // getfreq tests the same bit. Both must agree, since a linear period read by the logarithmic
    // formula gives a wrong pitch.
    if (module->header.freqtab & 1)
        return getlinperiod(note, relnote, finetune);
    return getlogperiod(note, relnote, finetune);
}

// Turns a period into 1/256 units and adds the vibrato envelope and the automatic vibrato. It
// changes no state, so it can be called more than once in a tick; the counters move in update().
zp_sint32 PlayerSTD::getfinalperiod(zp_sint32 channel, zp_sint32 period) const
{
    const TModuleChannel& chn = chninfo[channel];

    int64_t offset = 0;
    if (envOn(chn.vibenv)) {
        const zp_sint32 e = getenvval(channel, &chn.vibenv, 128);
        // 128 is the centre of the envelope, and the type bits from 6 up double the swing. A value
        // of 160 without doubling gives 32 * 61408 >> 11 = 959, a little under four period units.
        offset = ((int64_t)(e - 128) * (1 << (chn.vibenv.envstruc->type >> 6)) * 61408) >> 11;
    }
    int64_t base = offset + (int64_t)period * 256;

    if (chn.avibused) {
        // avibcnt is a byte, so q runs from 0 to 63: the first 32 steps are one half of the wave,
        // and the rest the other half, negated further down.
        const zp_sint32 q = chn.avibcnt >> 2;
        const zp_sint32 d = chn.avibdepth;
        zp_sint32 value = 0;
        // A ramp over the half wave, from 0 at the first step to 255 at step 31.
        zp_sint32 t = ((q & 31) * 539087) >> 16;
        // avibused is the sample's wave type plus one. Case 2 is a square wave. With the negation
        // below, case 3 falls from 0 to -255, jumps up and falls back to 0, and case 4 is its
        // mirror image.
        switch (chn.avibused) {
        case 1:
            value = (d * vibtab[q & 31]) >> 1;
            break;
        case 2:
            value = (d * 255) >> 1;
            break;
        case 3:
            if (q > 31)
                t = 255 - t;
            value = (-t * d) >> 1;
            break;
        case 4:
            value = (q < 32 ? t * d : (255 - t) * d) >> 1;
            break;
        default:
            break;
        }
        // The depth grows with avibswcnt, so halfway through the sweep the vibrato has half its
        // strength. A sweep of 0 gives full depth at once and must skip the division.
        if (chn.avibsweep)
            value = ((chn.avibswcnt * 256 * value) / chn.avibsweep) >> 8;
        if (q > 31)
            value = -value;
        base += value;
    }

    // The sum is made in 64 bits and limited here, because a large period times 256 would not fit
    // the 32-bit result.
    if (base > 0x7FFFFFFF)
        base = 0x7FFFFFFF;
    else if (base < -0x7FFFFFFF)
        base = -0x7FFFFFFF;
    return (zp_sint32)base;
}

// Expects the period as getfinalperiod returns it, in 1/256 units. Envelope and sample adjustments
// are added to the frequency, not the period, so the sum is tested once more for values below 0.
zp_sint32 PlayerSTD::getfreq(zp_sint32 channel, zp_sint32 finalPeriod, zp_sint32 freqadjust) const
{
    if (finalPeriod <= 0)
        return 0;
    const TModuleChannel& chn = chninfo[channel];
    zp_sint32 offset = 0;
    // Each envelope step away from the centre of 128 shifts the frequency by 63: a value of 130
    // adds 126.
    if (envOn(chn.fenv))
        offset = (getenvval(channel, &chn.fenv, 128) - 128) * 63;

    zp_sint32 freq;
    if (module->header.freqtab & 1)
        freq = getlinfreq(finalPeriod > 0x1E0000 ? 0x1E0000 : finalPeriod);
    else
        freq = getlogfreq(finalPeriod);
    freq += offset + freqadjust;
    return freq < 0 ? 0 : freq;
}

zp_sint32 PlayerSTD::getvolume(zp_sint32 channel, zp_sint32 volume) const
{
    const TModuleChannel& chn = chninfo[channel];
    const zp_sint32 e = getenvval(channel, &chn.venv, 256);
    if (volume < 0)
        volume = 0;
    else if (volume > 255)
        volume = 255;
    // An envelope that is off counts as 256, which doubles the volume: 255 becomes 510. With no
    // fade, channel volume 255 takes that to 508 and main volume 255 to 506, so the result lies on
    // a scale of about 512, not 256.
    zp_sint32 v = (e * volume) >> 7;
    v = (zp_sint32)(((int64_t)v * chn.fadevolstart) >> 16);
    v = (v * chn.chnVol) >> 8;
    return (v * mainVolume) >> 8;
}

void PlayerSTD::handlePeriodUnderflow(zp_sint32 channel)
{
    limitPeriodLow(chninfo[channel].per);
}

void PlayerSTD::handlePeriodOverflow(zp_sint32 channel)
{
    clampPeriodHigh(&chninfo[channel]);
}

void PlayerSTD::clampPeriodHigh(TModuleChannel* chn)
{
    limitPeriodHigh(chn->per);
}

// --- envelopes --------------------------------------------------------------

zp_sint32 PlayerSTD::getenvval(zp_sint32 /*channel*/, const TPrEnv* env, zp_sint32 defaultValue) const
{
    if (!envOn(*env))
        return defaultValue;
    const TEnvelope* e = env->envstruc;
    const int64_t ax = envX(e, env->a), ay = envY(e, env->a);
    const int64_t bx = envX(e, env->b), by = envY(e, env->b);
    // Two points can share one position; the distance is then taken as 1 so that the division
    // holds.
    int64_t d = bx - ax;
    if (d == 0)
        d = 1;
    // t is the weight of point a in 1/65536. Between (0, 64) and (8, 128) at step 2 it is 49152,
    // which gives 48 + 32 = 80. At the position of b it is 0, so the value is exactly that of b.
    const int64_t t = ((bx - env->step) * 65536) / d;
    int64_t value = (t * ay + (65536 - t) * by) >> 16;
    if (value < 0)
        value = 0;
    else if (value > 256)
        value = 256;
    return (zp_sint32)value;
}

// Moves an envelope on by one step. a and b are the ends of the current segment and step is the
// position, which getenvval reads. Called from update() or updateBPMIndependent(), depending on
// the envelope's speed.
void PlayerSTD::prenvelope(zp_sint32 /*channel*/, TPrEnv* env, bool keyon)
{
    const TEnvelope* e = env->envstruc;
    if (!e)
        return;
    const zp_ubyte type = envType(e);
    if (!(type & 1))
        return;

    // Holds at the sustain point while the key is down. Once keyon is false this test fails and
    // the envelope runs on from the same place.
    if ((type & 2) && env->a == e->sustain && env->step == envX(e, env->a) && keyon)
        return;

    // On reaching b the call does not return but goes on to choose the next segment, so point and
    // position change in the same step.
    if (env->step != envX(e, env->b)) {
        if (env->b >= e->num)
            return;
        env->step++;
        if (env->step != envX(e, env->b))
            return;
    }

    bool loop = false;
    if (type & 4) {
        // Without bit 3 the loop also runs after key-off, except where the sustain point is the
        // loop end: there key-off leaves the loop. With bit 3 the loop runs only while the key is
        // down.
        if (!(type & 8))
            loop = keyon || !(type & 2) || e->sustain != e->loope;
        else
            loop = keyon;
    }
    if (loop && env->b == e->loope) {
        env->a = e->loops;
        env->step = envX(e, e->loops);
        env->b = e->loops + 1;
        return;
    }
    // At the last point a and b stay put, and step stays on b, so the envelope holds its final
    // value.
    if (env->b < e->num - 1) {
        env->a++;
        env->b++;
    }
}

// sampleEnvelope hands the kind straight to the module as a list number, so the two enumerations
// must keep the same values.
static_assert((int)PlayerSTD::EnvelopeVolume == (int)XModule::EnvelopeListVolume &&
                  (int)PlayerSTD::EnvelopePanning == (int)XModule::EnvelopeListPanning &&
                  (int)PlayerSTD::EnvelopeFrequency == (int)XModule::EnvelopeListFrequency &&
                  (int)PlayerSTD::EnvelopePitch == (int)XModule::EnvelopeListVibrato,
              "the kinds name the module's lists");

const TEnvelope* PlayerSTD::sampleEnvelope(zp_uint32 number, EnvelopeKinds kind) const
{
    // Numbers count from 1.
    return number != 0 ? module->getEnvelope(kind, number - 1) : nullptr;
}

void PlayerSTD::triggerEnvelope(TPrEnv& env, const TEnvelope* envelope)
{
    env.envstruc = envelope;
    // Starts on the segment from point 0 to point 1.
    env.a = 0;
    env.b = 1;
    env.step = 0;
    env.bpmCounter = 0;
    // An envelope with a speed of its own is stepped by updateBPMIndependent() at this rate. Speed
    // 0 means one step for each update(), and bpmAdder is then not used.
    if (envelope && envelope->speed)
        env.bpmAdder = getbpmrate(envelope->speed);
}

const TXMSample* PlayerSTD::channelSample(const TModuleChannel* chn) const
{
    // smp is -1 when the channel has no sample, so callers must be ready for a null result.
    return (chn->smp >= 0 && chn->smp < XModule::MAXSAMPLES) ? &module->smp[chn->smp] : nullptr;
}

void PlayerSTD::triggerEnvelopes(TModuleChannel* chn)
{
    const TXMSample* s = channelSample(chn);
    if (!s)
        return;
    triggerEnvelope(chn->venv, sampleEnvelope(s->venvnum, EnvelopeVolume));
    triggerEnvelope(chn->penv, sampleEnvelope(s->penvnum, EnvelopePanning));
    triggerEnvelope(chn->fenv, sampleEnvelope(s->fenvnum, EnvelopeFrequency));
    triggerEnvelope(chn->vibenv, sampleEnvelope(s->vibenvnum, EnvelopePitch));
}

void PlayerSTD::triggerAutovibrato(TModuleChannel* chn)
{
    const TXMSample* s = channelSample(chn);
    if (!s)
        return;
    if (s->vibdepth && s->vibrate) {
        // One is added so that 0 can mean that automatic vibrato is off.
        chn->avibused = (zp_ubyte)(s->vibtype + 1);
        chn->avibdepth = s->vibdepth;
        chn->avibspd = s->vibrate;
        chn->avibsweep = s->vibsweep;
        chn->avibswcnt = 0;
    } else {
        chn->avibused = 0;
    }
}

void PlayerSTD::triggerInstrumentFX(TModuleChannel* chn)
{
    const TXMSample* s = channelSample(chn);
    // Without a sample nothing is restarted, and the envelopes and the fade of the last sound go
    // on.
    if (!s)
        return;
    triggerEnvelopes(chn);
    triggerAutovibrato(chn);
    chn->fadevolstep = s->volfade;
    // 65536 is full level, as getvolume shifts the product down by 16. After key-off update()
    // takes fadevolstep off each time, so a step of 1024 reaches silence after 64 ticks.
    chn->fadevolstart = 65536;
}

bool PlayerSTD::volumeEnvelopeOn(const TModuleChannel* chn) const
{
    return envOn(chn->venv);
}

zp_sint32 PlayerSTD::calcVibrato(const TModuleChannel* chn, zp_sint32 slot) const
{
    return PlayerRules::waveValue(chn->vibpos[slot], chn->vibdepth[slot], 5);
}

// --- the mixer channel --------------------------------------------------------

void PlayerSTD::fadeOutChannel(zp_sint32 channel)
{
    fadeOutAndStop(&channels[channel]);
}

void PlayerSTD::playInstrument(zp_sint32 channel, TModuleChannel* chn, bool keepPosition)
{
    // An instrument number out of range leaves the mixer channel as it is. An instrument without
    // samples, tested below, fades the channel out instead.
    if (chn->ins <= 0 || chn->ins > module->header.insnum || chn->ins > XModule::MAXINSTRUMENTS)
        return;
    const TXMInstrument& instrument = module->instr[chn->ins - 1];
    const TXMSample* s = channelSample(chn);
    if (instrument.samp == 0 || !s) {
        fadeOutChannel(channel);
        return;
    }
    // update() passes over preview channels, so the mark must go or the note would get no volume,
    // pitch or envelope updates.
    chn->flags &= ~ChannelPreview;
    startSample(channel, *s, chn->flags, smpoffs[channel], smpoffs[channel] != 0, keepPosition);
}

// --- reading a row ------------------------------------------------------------

void PlayerSTD::readRow(zp_sint32 channel, TModuleChannel* chn, const zp_ubyte* cell)
{
    const TXMHeader& header = module->header;
    zp_sint32 ins = cell[1];

    chn->cellNote = cell[0];
    // Kept because FastTracker 2 mode may have to go back to the running instrument after the row
    // has already changed these fields.
    const zp_sint32 oldIns = chn->ins;
    const zp_sint32 oldSmp = chn->smp;

    const PlayerRules::TCellEffects fx = PlayerRules::readCellEffects(*chn, cell, numEffects, modeFT2);
    zp_sint32 note = fx.note;
    bool porta = fx.porta;
    const bool delayed = fx.delayed;
    const bool finetuneGiven = fx.finetuneGiven;
    const zp_sint32 givenFinetune = fx.finetune;

    // Instrument and sample checks.
    const TXMInstrument* instrument = nullptr;
    bool instrumentValid = true;
    bool sampleValid = true;
    if (ins != 0 && note <= 120) {
        if (ins > header.insnum || ins > XModule::MAXINSTRUMENTS) {
            instrumentValid = sampleValid = false;
        } else {
            instrument = &module->instr[ins - 1];
            // The check needs a note to look up in the instrument's map: the row's own, else the
            // channel's current one, else note 1 if the instrument maps any note to a sample.
            zp_sint32 tested = 0;
            if (note >= 1 && note <= 120)
                tested = note;
            else if (chn->note >= 1 && chn->note <= 120)
                tested = chn->note;
            else
                for (int i = 0; i < 120 && !tested; i++)
                    if (instrument->snum[i] != -1)
                        tested = 1;
            zp_sint32 mapped = tested ? instrument->snum[tested - 1] : -1;
            const bool hasData = mapped >= 0 && mapped < XModule::MAXSAMPLES && module->smp[mapped].sample &&
                                 module->smp[mapped].samplen;
            instrumentValid = tested && hasData;
            sampleValid = instrument->samp != 0 && tested && hasData;
            // The channel takes the new number only if it leads to sample data; otherwise it stays
            // on its former instrument.
            if (instrumentValid)
                chn->ins = ins;
        }
    }

    // What the note does, by case and play mode.
    bool readNote;
    // Each branch settles what chn->smp and ins hold and whether the note is read. Whenever
    // readNote is true the note lies in 1..120, which the lookups by note - 1 below depend on.
    if (ins == 0 || note > 120) {
        chn->noteValid = true;
        readNote = note >= 1 && note <= 120;
    } else if (!instrumentValid && note != 0 && !modePTInstrument && !modeST3Instrument) {
        // A bad instrument silences the channel, but during a tone portamento the sound already
        // playing goes on.
        if (!porta) {
            chn->smp = -1;
            chn->ins = 0;
            fadeOutChannel(channel);
        }
        chn->noteValid = true;
        readNote = true;
    } else if (modePTInstrument) {
        // In this mode a bad instrument silences the channel even without a note, and a good one
        // on its own selects the sample of the first note.
        if (!sampleValid) {
            chn->smp = -1;
            chn->ins = 0;
            chn->vol = chn->tremoloBaseVol = chn->tremVol = chn->tremorBaseVol = 0;
            chn->useTremVol = false;
        } else if (note == 0) {
            chn->smp = instrument->snum[0];
        }
        chn->noteValid = true;
        readNote = note != 0;
    } else if (modeST3Instrument) {
        if (note == 0) {
            if (sampleValid)
                chn->smp = instrument->snum[0];
            else
                ins = 0;
        }
        chn->noteValid = true;
        readNote = note != 0;
    } else {
        chn->noteValid = true;
        readNote = note != 0;
    }

    if (readNote) {
        if (chn->ins != 0 && chn->ins <= XModule::MAXINSTRUMENTS) {
            const TXMInstrument& current = module->instr[chn->ins - 1];
            // The sample is chosen by the note as written, before the note map changes it, so the
            // order of these two steps matters.
            chn->smp = current.snum[note - 1];
            if (chn->smp < 0 || chn->smp >= XModule::MAXSAMPLES)
                chn->smp = -1;
            // 255 means no mapping. The other entries count from 0 and so need one added.
            if ((current.flags & 1) && current.notemap[note - 1] != 255) {
                note = current.notemap[note - 1] + 1;
                if (note > 120)
                    note = 120;
                chn->cellNote = note;
            }
            if (chn->smp != -1 && !porta) {
                const TXMSample& s = module->smp[chn->smp];
                const zp_sint32 n = note + s.relnote;
                // A note that the sample's relative note moves out of 1..119 is refused: 110 with
                // a relative note of 12 would be 122. The channel keeps its former note, and
                // noteValid stops later retriggers.
                if (n < 1 || n > 119) {
                    note = chn->note;
                    chn->noteValid = false;
                } else {
                    chn->finetune = finetuneGiven ? givenFinetune : s.finetune;
                    chn->relnote = s.relnote;
                    chn->freqadjust = s.freqadjust;
                }
            }
        }

        if (!porta) {
            chn->lastNote = chn->note = note;
            chn->per = getperiod(note, chn->relnote, chn->finetune);
            // The new period must be heard at once, so a period held by vibrato is dropped.
            chn->useVibPer = false;
            chn->vibPer = 0;
            if (modeST3Instrument) {
                chn->portaNote = 0;
                chn->destPer = 0;
            }
        } else if (!(modeFT2 && delayed)) {
            // With tone portamento only the target changes. per stays where it is, and
            // doTonePortamento moves it there on the later ticks.
            chn->portaNote = note;
            chn->lastNote = chn->note;
            chn->note = note;
            chn->destPer = getperiod(note, chn->relnote, chn->finetune);
        } else {
            // In FastTracker 2 mode a delayed note cancels the portamento: the period is set
            // directly, and with porta false the row goes on as an ordinary note.
            chn->per = getperiod(note, chn->relnote, chn->finetune);
            if (chn->cellNote != 0)
                chn->lastNote = chn->cellNote;
            porta = false;
        }
        // Keeps the last step of this method from starting a sample for a refused note.
        if (!chn->noteValid)
            note = 0;
    }

    // Instrument defaults.
    if (modeFT2 && ins != 0 && (porta || !chn->noteValid)) {
        // The sample that is sounding stays in charge: its own defaults are applied below, not
        // those of the instrument written in the cell.
        chn->smp = oldSmp;
        chn->ins = oldIns;
        ins = oldIns;
    }
    if (ins != 0 && chn->smp != -1 && note <= 120) {
        const TXMSample* s = channelSample(chn);
        if (s) {
            if (s->flags & TXMSample::TakesVolume) {
                chn->vol = chn->tremoloBaseVol = chn->tremorBaseVol = s->vol;
                chn->tremVol = 0;
                chn->useTremVol = false;
            }
            if (modeFT2 && (s->flags & TXMSample::TakesPanning))
                chn->pan = s->pan;
            if (s->flags & TXMSample::TakesChannelVolume)
                chn->chnVol = s->vol;
            triggerInstrumentFX(chn);
            // Waves and counters start again with the instrument, so that a new note does not
            // begin in the middle of an old tremolo or vibrato.
            for (int i = 0; i < MaxEffects; i++)
                chn->retrigcounterRxx[i] = chn->trempos[i] = chn->tremorcnt[i] = chn->vibpos[i] = 0;
            if (modePTPatternDelay)
                smpoffs[channel] = 0;
            chn->keyon = true;
        }
    }

    // Note cut and key-off.
    if (note == Notes::Cut) {
        if (!volumeEnvelopeOn(chn)) {
            chn->vol = chn->tremoloBaseVol = chn->tremVol = chn->tremorBaseVol = 0;
            chn->useTremVol = false;
            fadeOutChannel(channel);
        }
        note = 0;
    } else if (note == Notes::KeyOff) {
        // With a volume envelope on, the level is kept, and releasing the key lets the envelope
        // pass its sustain point and the fade begin.
        if (!volumeEnvelopeOn(chn)) {
            chn->vol = chn->tremoloBaseVol = chn->tremVol = chn->tremorBaseVol = 0;
            chn->useTremVol = false;
        }
        chn->keyon = false;
        note = 0;
    }

    // Row effects.
    chn->volumeSetThisRow = false;
    // Effects run after the instrument's defaults, so a volume or panning effect overrides them,
    // and before the sample starts, so an offset is ready in time.
    for (zp_sint32 s = 0; s < numEffects; s++) {
        // In these modules a sample offset without a note plays the current note again from the
        // offset.
        if (module->type == XModule::ModuleTypeMTM && chn->eff[s] == Effects::SampleOffset && note == 0)
            note = chn->note;
        if (modeFT2 && delayed && chn->eff[s] == Effects::TonePortamento)
            chn->eop[s] = 0;
        doEffect(channel, chn, s);
    }

    // Play.
    if (note == 0) {
        // Swaps in the new sample and asks startSample to keep the position, so an instrument
        // number alone changes the sound without restarting it.
        if (modePTInstrumentSwap && modePTInstrument && ins != 0 && chn->note != 0 && chn->per != 0)
            playInstrument(channel, chn, true);
    } else if (note >= 1 && note <= 120) {
        if (porta) {
            if (modePTInstrumentSwap && modePTInstrument && ins != 0 && chn->smp != -1 && chn->note != 0)
                playInstrument(channel, chn, true);
        } else {
            playInstrument(channel, chn, false);
        }
    }
}

// --- the per-tick update ------------------------------------------------------

void PlayerSTD::setChannelFrequencyFromPeriod(zp_sint32 channel, zp_sint32 period)
{
    const zp_sint32 fp = getfinalperiod(channel, period);
    // The period goes through getfinalperiod and then getfreq. If vibrato pushes it below 1, the
    // frequency is set to 0.
    setFreq(channel, fp < 1 ? 0 : getfreq(channel, fp, chninfo[channel].freqadjust));
}

void PlayerSTD::updateChannelFrequency(zp_sint32 channel, const TModuleChannel* chn, zp_sint32 period)
{
    // per is 0 until a note has been read. With the flag set, the frequency is left alone so that
    // a value set for this tick is not overwritten.
    if (chn->per != 0 && !(chn->flags & ChannelTickSetsFrequency))
        setChannelFrequencyFromPeriod(channel, period);
}

void PlayerSTD::updateChannelVolume(zp_sint32 channel, const TModuleChannel* chn)
{
    if (!(chn->flags & ChannelTickSetsVolume))
        setChannelVolume(channel, getvolume(channel, chn->useTremVol ? chn->tremVol : chn->vol));
}

void PlayerSTD::updateChannelPanning(zp_sint32 channel, const TModuleChannel* chn)
{
    zp_sint32 p = chn->pan;
    if (envOn(chn->penv)) {
        const zp_sint32 e = getenvval(channel, &chn->penv, 128);
        // The envelope is scaled by the room to the nearer edge. At pan 64 a value of 192 gives 64
        // * 64 / 128 = 32, so 96 is played; at pan 0 there is no room and the envelope has no
        // effect.
        p += ((e - 128) * (128 - std::abs(p - 128))) / 128;
    }
    if (p < 0)
        p = 0;
    else if (p > 255)
        p = 255;
    setChannelPanning(channel, p);
}

void PlayerSTD::update()
{
    for (zp_sint32 c = 0; c < lastNumAllocatedChannels; c++) {
        TModuleChannel* chn = &chninfo[c];
        if (chn->flags & ChannelPreview)
            continue;

        // A render that only counts the song's length sets no mixer channel.
        if (!disableMixing) {
            // The mixer gets its values before the envelopes move, so the first tick of a note
            // hears each of them at step 0.
            updateChannelFrequency(c, chn, chn->useVibPer ? chn->vibPer : chn->per);
            updateChannelVolume(c, chn);
            updateChannelPanning(c, chn);
        }

        TPrEnv* envs[4] = {&chn->venv, &chn->penv, &chn->fenv, &chn->vibenv};
        for (TPrEnv* env : envs)
            if (env->envstruc && env->envstruc->speed == 0)
                prenvelope(c, env, chn->keyon);

        if (!chn->keyon) {
            chn->fadevolstart -= chn->fadevolstep;
            if (chn->fadevolstart < 0)
                chn->fadevolstart = 0;
        }

        if (chn->avibused) {
            // The byte wraps at 256, which is one full wave for getfinalperiod.
            chn->avibcnt = (zp_ubyte)(chn->avibcnt + chn->avibspd);
            if (chn->avibswcnt < chn->avibsweep)
                chn->avibswcnt++;
        }
    }
}

void PlayerSTD::updateBPMIndependent()
{
    for (zp_sint32 c = 0; c < lastNumAllocatedChannels; c++) {
        TModuleChannel* chn = &chninfo[c];
        if (chn->flags & ChannelPreview)
            continue;
        TPrEnv* envs[4] = {&chn->venv, &chn->penv, &chn->fenv, &chn->vibenv};
        for (int k = 0; k < 4; k++) {
            TPrEnv* env = envs[k];
            if (!env->envstruc || env->envstruc->speed == 0)
                continue;
            // The counter is a 32-bit fraction, and a carry out of it means a step is due. An
            // adder of 0x40000000 therefore steps the envelope on every fourth call.
            const uint64_t sum = (uint64_t)env->bpmCounter + env->bpmAdder;
            env->bpmCounter = (zp_uint32)sum;
            if (!(sum >> 32))
                continue;
            prenvelope(c, env, chn->keyon);
            // Only the value this envelope controls is sent again. The frequency and vibrato
            // envelopes both act on the pitch and share the default case.
            switch (k) {
            case EnvelopeVolume:
                updateChannelVolume(c, chn);
                break;
            case EnvelopePanning:
                updateChannelPanning(c, chn);
                break;
            default:
                updateChannelFrequency(c, chn, chn->per);
                break;
            }
        }
    }
}

// --- live notes ---------------------------------------------------------------

void PlayerSTD::playNote(zp_ubyte channel, zp_sint32 note, zp_sint32 instrument, zp_sint32 volume)
{
    if (instrument == 0 || !module || !chninfo || channel >= lastNumAllocatedChannels)
        return;
    if (instrument < 0 || instrument > XModule::MAXINSTRUMENTS)
        return;
    TModuleChannel* chn = &chninfo[channel];
    // A live note starts at the beginning of the sample, not at an offset left by a pattern
    // effect.
    smpoffs[channel] = 0;

    const TXMInstrument& ins = module->instr[instrument - 1];
    bool any = false;
    for (int i = 0; i < 96 && !any; i++) {
        const zp_sint32 s = ins.snum[i];
        any = s >= 0 && s < XModule::MAXSAMPLES && module->smp[s].sample && module->smp[s].samplen;
    }
    // Returns before the channel record is touched, so an instrument without data does not disturb
    // what is playing.
    if (!any)
        return;

    chn->ins = instrument;

    if (note >= 1 && note <= 120) {
        // Channels beyond those of the song are centred.
        if (channel >= module->header.channum)
            chn->pan = 128;
        chn->smp = ins.snum[note - 1];
        if (chn->smp < 0 || chn->smp >= XModule::MAXSAMPLES)
            chn->smp = -1;
        if (chn->smp != -1) {
            const TXMSample& s = module->smp[chn->smp];
            if (!s.sample || !s.samplen) {
                chn->ins = 0;
                return;
            }
            // The same range readRow accepts; a note outside it is dropped before the note and the
            // period change.
            if (note + s.relnote < 1 || note + s.relnote > 119)
                return;
            chn->finetune = s.finetune;
            chn->relnote = s.relnote;
        }
        chn->note = note;
        chn->per = getperiod(note, chn->relnote, chn->finetune);
    }

    if (chn->smp != -1 && note >= 0 && note <= 120) {
        const TXMSample* s = channelSample(chn);
        if (s) {
            if (s->flags & TXMSample::TakesVolume) {
                // A volume of -1 asks for the sample's own. Any given volume is used just when the
                // sample takes a volume at all.
                chn->vol = chn->tremoloBaseVol = chn->tremorBaseVol = volume == -1 ? s->vol : volume;
                chn->useTremVol = false;
                chn->tremVol = 0;
            }
            if (playMode == PlayModeSettings::PlayModeFastTracker2 && (s->flags & TXMSample::TakesPanning))
                chn->pan = s->pan;
            if (s->flags & TXMSample::TakesChannelVolume)
                chn->chnVol = s->vol;
            triggerInstrumentFX(chn);
            for (int i = 0; i < MaxEffects; i++)
                chn->trempos[i] = chn->tremorcnt[i] = chn->vibpos[i] = 0;
            chn->keyon = true;
        }
        // Note 0 sets the instrument's defaults and restarts its envelopes, but starts no sample.
        if (note == 0)
            return;
    }

    if (note == Notes::Cut) {
        if (!volumeEnvelopeOn(chn)) {
            chn->vol = 0;
            fadeOutChannel(channel);
        }
    } else if (note == Notes::KeyOff) {
        // As in readRow, a channel without a volume envelope goes silent at once, while one with
        // an envelope is released through it.
        if (!volumeEnvelopeOn(chn))
            chn->vol = 0;
        chn->keyon = false;
    } else if (note >= 1 && note <= 120) {
        playInstrument(channel, chn, false);
    }
}
