// Standard player: the effects, in their row part (once, when the cell is
// read) and their tick part (every tick of the row).
#include "player/PlayerSTD.h"

#include "player/PlayerRules.h"
#include "module/XModule.h"

using namespace Effects;
using namespace PlayerRules;

// Makes the current volume the level that tremolo and tremor work from, and drops the volume
// tremolo held over from the last row. Code that changes vol calls this afterwards; without it
// tremolo would go on swinging around the old level, and updateChannelVolume would go on playing
// tremVol.
void PlayerSTD::storeVolume(TModuleChannel* chn)
{
    chn->tremoloBaseVol = chn->tremorBaseVol = chn->vol;
    chn->tremVol = 0;
    chn->useTremVol = false;
}

// While useVibPer is set, update() plays vibPer in place of per. A slide that moves per therefore
// has to drop the held period, or the slide would not be heard.
void PlayerSTD::clearVibratoLatch(TModuleChannel* chn)
{
    chn->vibPer = 0;
    chn->useVibPer = false;
}

// The slot number wraps: with two effects, slot 1 takes its second operand from slot 0, and with a
// single effect the slot reads its own. The test on numEffects keeps the modulo from dividing by
// zero.
zp_ubyte PlayerSTD::nextSlotOperand(const TModuleChannel* chn, zp_sint32 slot) const
{
    return numEffects > 0 ? chn->eop[(slot + 1) % numEffects] : 0;
}

void PlayerSTD::doVolumeSlide(TModuleChannel* chn, zp_ubyte mem)
{
    // The high digit wins when both are set. 0x35 raises the volume by 12 and ignores the 5, while
    // 0x05 lowers it by 20.
    if (mem >> 4)
        chn->vol = clamp255(chn->vol + (mem >> 4) * 4);
    else
        chn->vol = clamp255(chn->vol - (mem & 15) * 4);
    storeVolume(chn);
}

void PlayerSTD::doS3MVolumeSlideTick(TModuleChannel* chn, zp_ubyte mem)
{
    // Fine slides act once, in the row part (doEffect), so the ticks must leave them alone or the
    // volume would move again on each tick.
    if (isFineSlide(mem))
        return;
    chn->vol = clamp255(chn->vol + slideTickAmount(mem));
    storeVolume(chn);
}

// Moves the period towards destPer by four units per speed step and stops exactly on it. With per
// 1000, destPer 1010 and speed 3, the step gives 1012 and is cut back to 1010.
void PlayerSTD::doTonePortamento(TModuleChannel* chn, zp_ubyte speed)
{
    if (chn->per < chn->destPer) {
        chn->per += speed * 4;
        if (chn->per > chn->destPer)
            chn->per = chn->destPer;
    } else if (chn->per > chn->destPer) {
        chn->per -= speed * 4;
        if (chn->per < chn->destPer)
            chn->per = chn->destPer;
    }
    clearVibratoLatch(chn);
}

// Leaves per untouched and sends only the displaced period to the mixer, so the note returns to
// its own pitch when the vibrato ends. The displacement is returned so that the caller can hold it
// past the row.
zp_sint32 PlayerSTD::doVibrato(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot, zp_sint32 shift)
{
    const zp_sint32 value = waveValue(chn->vibpos[slot], chn->vibdepth[slot], shift);
    // The position moves after the value is taken, and not on tick 0, so ticks 0 and 1 of a row
    // use the same point of the wave.
    if (ticker >= 1)
        chn->vibpos[slot] = (zp_ubyte)(chn->vibpos[slot] + chn->vibspeed[slot]);
    setChannelFrequencyFromPeriod(channel, chn->per + value);
    return value;
}

void PlayerSTD::doArpeggio(zp_sint32 channel, TModuleChannel* chn, zp_ubyte mem)
{
    if (chn->note == 0)
        return;
    const zp_sint32 n =
        arpeggioNote(chn->note, chn->relnote, mem, ticker, tickSpeed, modeFT2, module->header.flags);
    // With this flag the arpeggio note replaces per itself, and later slides start from there.
    // Without it per stays as it is and only the mixer hears the arpeggio.
    if (module->header.flags & HeaderFlags::ArpeggioSetsPeriod) {
        chn->per = getperiod(n, chn->relnote, chn->finetune);
        setChannelFrequencyFromPeriod(channel, chn->per);
    } else {
        // Adds the distance between the two notes to the current period, so an earlier slide is
        // kept: if per stands 40 above the period of its note, the arpeggio note also sounds 40
        // above its own.
        setChannelFrequencyFromPeriod(channel, chn->per + getperiod(n, chn->relnote, chn->finetune) -
                                                   getperiod(chn->note, chn->relnote, chn->finetune));
    }
}

void PlayerSTD::doOktalyzerArpeggio(zp_sint32 channel, TModuleChannel* chn, zp_sint32 effect, zp_ubyte operand)
{
    if (chn->note == 0)
        return;
    // The played note is picked from the tick, the effect number and the operand. As in
    // doArpeggio, only the period difference is added, and per does not change.
    const zp_sint32 n = oktalyzerArpeggioNote(chn->note, effect, operand, ticker);
    setChannelFrequencyFromPeriod(channel, chn->per + getperiod(n, chn->relnote, chn->finetune) -
                                               getperiod(chn->note, chn->relnote, chn->finetune));
}

void PlayerSTD::retrigger(zp_sint32 channel, TModuleChannel* chn)
{
    // Envelopes, automatic vibrato and fade start over before the sample does. If readRow refused
    // the last note as out of range, noteValid is false and the sample is not started again.
    triggerInstrumentFX(chn);
    chn->keyon = true;
    if (chn->noteValid)
        playInstrument(channel, chn, false);
}

void PlayerSTD::setEnvelopePosition(TModuleChannel* chn, zp_sint32 position)
{
    PlayerRules::setEnvelopePosition(chn->venv, position);
}

void PlayerSTD::sampleControl(zp_sint32 channel, TModuleChannel* chn, zp_sint32 action)
{
    // Acts on the mixer's channel, not on the player's own channel record, from which only the
    // flags are passed.
    applySampleControl(&channels[channel], chn->flags, action);
}

// --- row part -----------------------------------------------------------------

void PlayerSTD::doEffect(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot)
{
    const zp_ubyte effect = chn->eff[slot];
    const zp_ubyte eop = chn->eop[slot];
    // S3MGlobalVolumeSlide has to stay the highest effect number: both the row part and the tick
    // part drop anything above it, so an effect numbered higher would be ignored.
    if (effect > S3MGlobalVolumeSlide)
        return;

    zp_ubyte* old = chn->old[slot];
    // A zero operand repeats the last nonzero one from the same slot: 5 followed by 0 gives 5
    // twice. Effects that use the same index share their memory, as the volume slides do with 7,
    // so a change of index changes what a zero operand repeats.
    auto remember = [&](int k) -> zp_ubyte {
        if (eop)
            old[k] = eop;
        return old[k];
    };

    switch (effect) {
    case PortamentoUp:
        remember(0);
        break;
    case PortamentoDown:
        remember(1);
        break;
    case TonePortamento:
        if (eop) {
            // The XM volume and effect columns share one memory.
            const bool shared = (module->header.flags & HeaderFlags::SharedSlotMemory) && numEffects >= 2;
            const zp_sint32 memSlot = shared ? 1 : slot;
            chn->old[memSlot][2] = eop;
        }
        break;
    case TonePortamentoVolumeSlide:
    case VibratoVolumeSlide:
    case VolumeSlide:
        // The row part just records the operand here; the slide itself happens in doTickEffect,
        // which reads old[7].
        remember(7);
        break;
    case SetPanning:
        if (options[PlayModeSettings::PlayModeOptionAllow8xx])
            chn->pan = eop;
        break;
    case SampleOffset:
        // An operand of 0x10 gives an offset of 4096. readRow runs the effects before it calls
        // playInstrument, which passes this offset on when the sample starts.
        smpoffs[channel] = remember(14) * 256;
        break;
    case PositionJump:
    case PositionJumpWithRow:
    case PatternBreak:
    case SetSpeedOrBPM:
    case PatternLoop:
    case PatternDelay:
    case SetTempoReference:
        // The effects on the song are the shared walk's (PlayerSTDBase).
        doSongEffect(channel, slot, effect, chn->eop);
        break;
    case SetVolume:
        chn->vol = eop;
        storeVolume(chn);
        // readRow clears this mark before it runs the row's effects, so it holds for the current
        // row.
        chn->volumeSetThisRow = true;
        break;
    case SetGlobalVolume:
        // This is the player's one main volume; getvolume multiplies it into the volume of each
        // channel.
        mainVolume = eop;
        break;
    case GlobalVolumeSlide:
        remember(9);
        break;
    case SetEnvelopePosition:
        setEnvelopePosition(chn, eop);
        break;
    case SetTempo: {
        // Songs with tempo slides read operands below 0x20 as slides on the
        // later ticks, and 0 as the last operand again.
        const bool slides = (module->header.flags & HeaderFlags::TempoSlides) != 0;
        const zp_ubyte m = slides ? remember(15) : eop;
        // With tempo slides, 0x14 stays in old[15] for the tick part; without them it sets the
        // tempo to 20, and 0 is ignored. The adder is derived from bpm and has to be renewed
        // whenever bpm changes.
        if (m >= 0x20 || (m && !slides)) {
            bpm = m;
            adder = getbpmrate((zp_uint32)bpm);
        }
        break;
    }
    case PanningSlide:
        remember(10);
        break;
    case MultiRetrigger:
        multiRetriggerRow(*chn, slot, old[12], eop, modeFT2);
        break;
    case Tremor:
        remember(13);
        break;
    case SampleOffsetHigh:
        // The operand is the middle byte of the offset and the next slot holds the high byte: 0x12
        // with 0x01 beside it gives 4608 + 65536 = 70144.
        smpoffs[channel] = eop * 256 + nextSlotOperand(chn, slot) * 65536;
        break;
    case Arpeggio:
        remember(11);
        break;
    case SampleOffset1024:
        smpoffs[channel] = eop * 1024;
        break;
    case SampleOffsetWord4:
        // Here the two operands form one 16-bit word, high byte first, counted in units of four:
        // 0x01 and 0x02 give 258 * 4 = 1032.
        smpoffs[channel] = (eop * 256 + nextSlotOperand(chn, slot)) * 4;
        break;
    case SampleControl: {
        // Either digit can ask for an action, and one operand can ask for both: 0x12 runs action 3
        // first and then action 1.
        const zp_sint32 hi = eop >> 4, lo = eop & 15;
        if (hi == 1 || hi == 0xC || lo == 1 || lo == 0xC)
            sampleControl(channel, chn, 3);
        if (hi == 2 || lo == 2)
            sampleControl(channel, chn, 1);
        break;
    }
    case FinePortamentoUp:
        // Fine slides move the period once, when the row is read, in the same units of four as the
        // tick slides. The period is limited at once so that later code does not start from a
        // value out of range.
        chn->per -= remember(3) * 4;
        handlePeriodUnderflow(channel);
        clearVibratoLatch(chn);
        break;
    case FinePortamentoDown:
        chn->per += remember(4) * 4;
        clampPeriodHigh(chn);
        clearVibratoLatch(chn);
        break;
    case CoarsePanning:
        if (options[PlayModeSettings::PlayModeOptionAllowE8x])
            chn->pan = eop < 15 ? eop * 16 : 255;
        break;
    case Retrigger:
        chn->retrigcounterE9x[slot] = 0;
        // Operand 0 restarts the instrument at once, but just on a row without a note, since a row
        // with a note starts its sample in readRow.
        if (eop == 0) {
            if (chn->cellNote == 0)
                retrigger(channel, chn);
        } else {
            chn->retrigmaxE9x[slot] = eop & 15;
            // The note of the row itself counts as the first step, so the count begins at 1, the
            // value the tick part also sets after each retrigger.
            if (chn->cellNote != 0 && chn->noteValid)
                chn->retrigcounterE9x[slot] = 1;
        }
        break;
    case FineVolumeSlideUp:
        chn->vol = clamp255(chn->vol + remember(8) * 4);
        storeVolume(chn);
        break;
    case FineVolumeSlideDown:
        chn->vol = clamp255(chn->vol - remember(8) * 4);
        storeVolume(chn);
        break;
    case NoteDelay:
        // Restarts envelopes, automatic vibrato and fade and sets the key on; no sample is started
        // from here.
        triggerInstrumentFX(chn);
        chn->keyon = true;
        break;
    case ExtraFinePortamentoUp:
        // Counts single period units, a quarter of the step that FinePortamentoUp takes.
        chn->per -= remember(5);
        handlePeriodUnderflow(channel);
        clearVibratoLatch(chn);
        break;
    case ExtraFinePortamentoDown:
        chn->per += remember(6);
        clampPeriodHigh(chn);
        clearVibratoLatch(chn);
        break;
    case SharedPortamentoUp:
    case SharedPortamentoDown: {
        const zp_ubyte m = remember(0);
        // Operands below 0xE0 slide on the later ticks and are left to doTickEffect. The two top
        // ranges act once, here.
        if (m < 0xE0)
            break;
        // 0xF3 moves the period by 12, while 0xE3 moves it by 1, since the low digit is halved and
        // rounded down.
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15) >> 1;
        if (effect == SharedPortamentoUp) {
            chn->per -= amount;
            handlePeriodUnderflow(channel);
        } else {
            chn->per += amount;
            clampPeriodHigh(chn);
        }
        clearVibratoLatch(chn);
        break;
    }
    case SharedVolumeSlideUp:
    case SharedVolumeSlideDown: {
        const zp_ubyte m = remember(7);
        if (m < 0xE0)
            break;
        // 0xF3 changes the volume by 12 and 0xE3 by 3. Smaller operands are applied in the tick
        // part.
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15);
        chn->vol = clamp255(effect == SharedVolumeSlideUp ? chn->vol + amount : chn->vol - amount);
        storeVolume(chn);
        break;
    }
    case S3MPortamentoUp:
    case S3MPortamentoDown: {
        const zp_ubyte m = remember(0);
        if (m < 0xE0)
            break;
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15);
        if (effect == S3MPortamentoUp) {
            chn->per -= amount;
            // A period below 1 ends the sound here, where the other upward slides call
            // handlePeriodUnderflow to limit it.
            if (chn->per < 1)
                fadeOutChannel(channel);
        } else {
            chn->per += amount;
            clampPeriodHigh(chn);
        }
        clearVibratoLatch(chn);
        break;
    }
    case S3MVolumeSlide: {
        const zp_ubyte m = remember(7);
        const zp_sint32 hi = m >> 4, lo = m & 15;
        // 0x4F raises the volume by 16 and 0xF4 lowers it by 16. 0x0F and 0xF0 match neither test,
        // because the other digit must not be zero.
        if (lo == 15 && hi != 0) {
            chn->vol = clamp255(chn->vol + hi * 4);
            storeVolume(chn);
        }
        if (hi == 15 && lo != 0) {
            chn->vol = clamp255(chn->vol - lo * 4);
            storeVolume(chn);
        }
        break;
    }
    case FineVolumeSlideUp255:
        // Moves by single units of the 0..255 scale, not by four, but shares memory 8 with the
        // other fine volume slides.
        chn->vol = clamp255(chn->vol + remember(8));
        storeVolume(chn);
        break;
    case FineVolumeSlideDown255:
        chn->vol = clamp255(chn->vol - remember(8));
        storeVolume(chn);
        break;
    case QuarterPortamentoUp:
    case QuarterPortamentoDown:
        remember(0);
        break;
    case PlaybackControl:
        if (eop <= 3)
            sampleControl(channel, chn, eop);
        break;
    case SetChannelVolume:
        chn->chnVol = eop;
        break;
    case TransposeDown:
    case TransposeUp:
        // The period is computed afresh from the new note, so any slide made since the last note
        // is lost.
        chn->note = transposedNote(chn->note, effect, eop);
        chn->per = getperiod(chn->note, chn->relnote, chn->finetune);
        clearVibratoLatch(chn);
        break;
    case S3MGlobalVolumeSlide:
        if (const zp_sint32 d = fineSlideAmount(remember(9), 4))
            mainVolume = clamp255(mainVolume + d);
        break;
    default:
        break;
    }
}

// --- tick part ----------------------------------------------------------------

void PlayerSTD::doTickEffect(zp_sint32 channel, TModuleChannel* chn, zp_sint32 slot)
{
    const zp_ubyte effect = chn->eff[slot];
    const zp_ubyte eop = chn->eop[slot];
    if (effect == None || effect > S3MGlobalVolumeSlide)
        return;

    // On a row repeated by a pattern delay the row part runs again and the tick part follows it.
    // On a skipped tick neither part runs.
    switch (patternDelayTick(effect)) {
    case PatternDelayRepeatsRow:
        doEffect(channel, chn, slot);
        break;
    case PatternDelaySkipsTick:
        return;
    default:
        break;
    }

    // The slides below take their operands from the memory that doEffect filled, so the row part
    // must have run for this cell first.
    const zp_ubyte* old = chn->old[slot];
    const bool later = ticker >= 1;
    const bool slideOnFirstTick = (module->header.flags & HeaderFlags::VolumeSlidesOnFirstTick) != 0;

    switch (effect) {
    case PortamentoUp:
        // Tick 0 plays the period the row has set, and the slide starts on tick 1. With six ticks
        // to the row, an operand of 2 moves the period by 8 on five ticks, 40 in all.
        if (later) {
            chn->per -= old[0] * 4;
            handlePeriodUnderflow(channel);
            clearVibratoLatch(chn);
        }
        break;
    case PortamentoDown:
        if (later) {
            chn->per += old[1] * 4;
            clampPeriodHigh(chn);
            clearVibratoLatch(chn);
        }
        break;
    case TonePortamento:
        // portaNote is zero until a row has given a target, and then there is nothing to slide to.
        if (later && chn->portaNote) {
            const bool shared = (module->header.flags & HeaderFlags::SharedSlotMemory) && numEffects == 2;
            doTonePortamento(chn, chn->old[shared ? 1 : slot][2]);
        }
        break;
    case TonePortamentoVolumeSlide:
        if (later && chn->portaNote) {
            const bool shared = (module->header.flags & HeaderFlags::SharedSlotMemory) && numEffects >= 2;
            doTonePortamento(chn, chn->old[shared ? 1 : slot][2]);
        }
        // Some songs also slide on tick 0. The flag covers the volume half alone; the portamento
        // above still waits for tick 1.
        if (later || slideOnFirstTick)
            doVolumeSlide(chn, old[7]);
        break;
    case Vibrato: {
        const zp_sint32 ps = ((module->header.flags & HeaderFlags::SharedSlotMemory) && numEffects == 2) ? 1 : slot;
        // Each digit has its own memory: 0x40 sets the speed to 4 and keeps the depth.
        if (eop >> 4)
            chn->vibspeed[ps] = eop >> 4;
        if (eop & 15)
            chn->vibdepth[ps] = eop & 15;
        const zp_sint32 value = doVibrato(channel, chn, ps, 5);
        // On the last tick slot 0 keeps the displaced period, and update() goes on playing it
        // until a new note or a slide clears it. Vibrato in another slot drops it, so the pitch
        // returns to per.
        if ((module->header.flags & HeaderFlags::VolumeColumnVibratoKeepsPitch) && ticker == lastTickOfRow()) {
            if (slot == 0) {
                chn->vibPer = chn->per + value;
                chn->useVibPer = true;
            } else {
                clearVibratoLatch(chn);
            }
        }
        break;
    }
    case VibratoVolumeSlide:
        doVibrato(channel, chn, slot, 5);
        if (later || slideOnFirstTick)
            doVolumeSlide(chn, old[7]);
        break;
    case FineVibrato:
        if (eop >> 4)
            chn->vibspeed[slot] = eop >> 4;
        if (eop & 15)
            chn->vibdepth[slot] = eop & 15;
        doVibrato(channel, chn, slot, 7);
        break;
    case Tremolo: {
        if (eop >> 4)
            chn->tremspeed[slot] = eop >> 4;
        if (eop & 15)
            chn->tremdepth[slot] = eop & 15;
        zp_sint32 volume;
        if (!later) {
            // On tick 0 the volume held from the previous row's last tick is played again, so
            // tremolo running over several rows does not jump back to vol at each row.
            volume = chn->useTremVol ? chn->tremVol : chn->vol;
        } else {
            // Swings around tremoloBaseVol and leaves vol alone, so the swing does not build up
            // from tick to tick.
            volume = clamp255(chn->tremoloBaseVol + waveValue(chn->trempos[slot], chn->tremdepth[slot], 4));
            chn->trempos[slot] = (zp_ubyte)(chn->trempos[slot] + chn->tremspeed[slot]);
        }
        if (ticker == tickSpeed - 1) {
            chn->useTremVol = true;
            chn->tremVol = volume;
        }
        setChannelVolume(channel, getvolume(channel, volume));
        break;
    }
    case Tremor: {
        zp_sint32 volume;
        if (!later) {
            volume = chn->vol;
        } else {
            volume = tremorOn(old[13], chn->tremorcnt[slot]) ? chn->tremorBaseVol : 0;
            chn->tremorcnt[slot]++;
        }
        if (ticker == tickSpeed - 1) {
            // Unlike tremolo, tremor writes its result into vol. storeVolume must not be used
            // here: a row that ends in the silent phase would overwrite tremorBaseVol with 0, and
            // the note could not come back.
            chn->vol = chn->tremoloBaseVol = volume;
            chn->tremVol = 0;
            chn->useTremVol = false;
        }
        setChannelVolume(channel, getvolume(channel, volume));
        break;
    }
    case VolumeSlide:
        if (later)
            doVolumeSlide(chn, old[7]);
        break;
    case GlobalVolumeSlide:
        if (later) {
            if (old[9] >> 4)
                mainVolume = clamp255(mainVolume + (old[9] >> 4) * 4);
            else
                mainVolume = clamp255(mainVolume - (old[9] & 15) * 4);
        }
        break;
    case KeyOff:
        // Operand 0 does nothing here because tick 0 is left out; KeyOffTickZero is the variant
        // that accepts it.
        if (later && ticker == eop) {
            // Without a volume envelope the note is silenced at once. With one, the key is
            // released and the envelope and the fade in update() bring the sound down.
            if (!volumeEnvelopeOn(chn))
                chn->vol = 0;
            chn->keyon = false;
            storeVolume(chn);
        }
        break;
    case KeyOffTickZero:
        if (ticker == eop) {
            if (!volumeEnvelopeOn(chn))
                chn->vol = 0;
            chn->keyon = false;
            storeVolume(chn);
        }
        break;
    case PanningSlide:
        if (later) {
            if (old[10] >> 4)
                chn->pan = clamp255(chn->pan + (old[10] >> 4));
            else
                chn->pan = clamp255(chn->pan - (old[10] & 15));
        }
        break;
    case PerTickSlides:
        if (later)
            perTickSlide(eop, mainVolume, chn->pan);
        break;
    case SetTempo:
        // Operands of 0x20 and above were already set as the tempo by the row part, so just the
        // small ones slide here.
        if (later && (module->header.flags & HeaderFlags::TempoSlides) && old[15] && old[15] < 0x20) {
            bpm = tempoSlide(bpm, old[15]);
            adder = getbpmrate((zp_uint32)bpm);
        }
        break;
    case MultiRetrigger: {
        const zp_ubyte m = old[12];
        // The low digit is the interval, and 0 means no retrigger; it is tested first so that
        // retriggerDue is not asked about an interval of 0. The high digit picks the volume
        // change.
        if (!(m & 15) || !retriggerDue(chn->retrigcounterRxx[slot], chn->retrigmaxRxx[slot], m & 15))
            break;
        chn->vol = clamp255(retriggerVolume(chn->vol, m >> 4));
        storeVolume(chn);
        if (chn->noteValid)
            playInstrument(channel, chn, false);
        chn->retrigcounterRxx[slot] = 1;
        break;
    }
    case Arpeggio:
        doArpeggio(channel, chn, old[11]);
        break;
    case OktalyzerArpeggio1:
    case OktalyzerArpeggio2:
    case OktalyzerArpeggio3:
        doOktalyzerArpeggio(channel, chn, effect, eop);
        break;
    case Retrigger:
        if (later && (eop & 15) && retriggerDue(chn->retrigcounterE9x[slot], chn->retrigmaxE9x[slot], eop & 15)) {
            retrigger(channel, chn);
            chn->retrigcounterE9x[slot] = 1;
        }
        break;
    case NoteCut:
        // With the flag set, operand 0 is no cut at all; otherwise it cuts on tick 0.
        if ((module->header.flags & HeaderFlags::NoteCutZeroIgnored) && eop == 0)
            break;
        if (ticker == eop) {
            // The base levels go to zero too, or a following tremolo or tremor would bring the old
            // volume back.
            chn->vol = chn->tremoloBaseVol = chn->tremorBaseVol = chn->tremVol = 0;
            chn->useTremVol = false;
        }
        break;
    case SharedPortamentoUp:
    case SharedPortamentoDown:
        // Operands from 0xE0 up already acted as fine slides in the row part and must not slide
        // again on the ticks.
        if (later && old[0] < 0xE0) {
            if (effect == SharedPortamentoUp) {
                chn->per -= old[0] * 4;
                handlePeriodUnderflow(channel);
            } else {
                chn->per += old[0] * 4;
                clampPeriodHigh(chn);
            }
            clearVibratoLatch(chn);
        }
        break;
    case S3MPortamentoUp:
    case S3MPortamentoDown:
        if (later && old[0] < 0xE0) {
            if (effect == S3MPortamentoUp) {
                chn->per -= old[0] * 4;
                if (chn->per < 1)
                    fadeOutChannel(channel);
            } else {
                chn->per += old[0] * 4;
            }
            clearVibratoLatch(chn);
        }
        break;
    case SharedVolumeSlideUp:
    case SharedVolumeSlideDown:
        if (later && old[7] < 0xE0) {
            // The whole operand is the amount, not one of its digits: 0x10 changes the volume by
            // 16 on each later tick.
            chn->vol = clamp255(effect == SharedVolumeSlideUp ? chn->vol + old[7] : chn->vol - old[7]);
            storeVolume(chn);
        }
        break;
    case S3MVolumeSlide:
        if (later || slideOnFirstTick)
            doS3MVolumeSlideTick(chn, old[7]);
        break;
    case QuarterPortamentoUp:
        if (later) {
            // A quarter of the step PortamentoUp takes, since the operand is not multiplied by
            // four.
            chn->per -= old[0];
            handlePeriodUnderflow(channel);
            clearVibratoLatch(chn);
        }
        break;
    case QuarterPortamentoDown:
        if (later) {
            chn->per += old[0];
            clampPeriodHigh(chn);
            clearVibratoLatch(chn);
        }
        break;
    case S3MGlobalVolumeSlide:
        if (later && !isFineSlide(old[9]))
            mainVolume = clamp255(mainVolume + slideTickAmount(old[9]));
        break;
    default:
        break;
    }
}
