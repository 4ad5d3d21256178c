// Impulse-style player: the effects, in their row part (once, when the cell
// is read) and their tick part (every tick of the row).
#include "player/PlayerIT.h"

#include "module/Effects.h"
#include "player/PlayerRules.h"
#include "module/XModule.h"

using namespace Effects;
using namespace PlayerRules;

namespace {

// Effect memories of a slot.
enum
{
    // These index the inner dimension of TModuleChannel::old, which has NumEffectMemories (17)
    // entries, so a new memory past 16 needs that constant raised too. Several effects may use one
    // entry on purpose: the fine volume slides in both directions share MemFineVolumeSlide.
    MemPortamento = 0,
    MemPortamentoDown = 1,
    MemTonePortamento = 2,
    MemFinePortamentoUp = 3,
    MemFinePortamentoDown = 4,
    MemExtraFineUp = 5,
    MemExtraFineDown = 6,
    MemVolumeSlide = 7,
    MemFineVolumeSlide = 8,
    MemGlobalVolumeSlide = 9,
    MemChannelVolumeSlide = 10,
    MemPanningSlide = 11,
    MemArpeggio = 12,
    MemMultiRetrigger = 13,
    MemTremor = 14,
    MemSampleOffset = 15,
    MemTempo = 16
};

} // namespace

// Picks the slot whose memory an effect uses. With the shared-memory flag and exactly two effect
// columns both columns land on slot 1; otherwise each slot keeps its own.
zp_sint32 PlayerIT::sharedSlot(zp_sint32 slot) const
{
    return ((module->header.flags & HeaderFlags::SharedSlotMemory) && numEffects == 2) ? 1 : slot;
}

// Lets an effect borrow the operand of the following column for a wider value. The index wraps, so
// the last slot reads slot 0 and a single slot reads itself; the check for zero slots keeps the
// modulo from dividing by zero.
zp_ubyte PlayerIT::nextSlotOperand(const TModuleChannel* chn, zp_sint32 slot) const
{
    return numEffects > 0 ? chn->eop[(slot + 1) % numEffects] : 0;
}

// Row half of the ST3 volume slide: it updates the memory and carries out only the fine forms,
// which move once per row. 0x3F raises the volume by 12 and 0xF3 lowers it by 12. Other values,
// 0xF0 among them, are left to doTickVolslideST.
void PlayerIT::doVolslideST(TModuleChannel* chn, zp_sint32 slot, zp_ubyte operand)
{
    if (operand)
        chn->old[slot][MemVolumeSlide] = operand;
    const zp_ubyte m = chn->old[slot][MemVolumeSlide];
    const zp_sint32 hi = m >> 4, lo = m & 15;
    // The low nibble is tested first, so 0xFF counts as a slide up by 60 and not as one down.
    if (lo == 15) {
        chn->incVol(m == 0xFF ? 60 : hi * 4);
        chn->adjustTremoloTremorVol();
    } else if (hi == 15 && lo != 0) {
        chn->decVol(lo * 4);
        chn->adjustTremoloTremorVol();
    }
}

// Tick half of the ST3 volume slide. It reads only the memory, so doVolslideST must have stored
// the operand on the row before. The first tick takes part only when the song's flag asks for it.
void PlayerIT::doTickVolslideST(TModuleChannel* chn, zp_sint32 slot)
{
    if (ticker == 0 && !(module->header.flags & HeaderFlags::VolumeSlidesOnFirstTick))
        return;
    const zp_sint32 d = slideTickAmount(chn->old[slot][MemVolumeSlide]);
    TChnState* st = chn->chnstat();
    st->vol = clamp255(st->vol + d);
    chn->adjustTremoloTremorVol();
}

// Slides on every tick but the first. A non-zero high nibble wins and the low one is then ignored:
// 0x52 raises the volume by 20 per tick, 0x02 lowers it by 8.
void PlayerIT::doTickVolslidePT(TModuleChannel* chn, zp_sint32 slot)
{
    if (ticker == 0)
        return;
    const zp_ubyte m = chn->old[slot][MemVolumeSlide];
    if (m >> 4)
        chn->incVol((m >> 4) * 4);
    else
        chn->decVol((m & 15) * 4);
    chn->adjustTremoloTremorVol();
}

// Returns the period offset for the current wave position without moving that position; the
// callers advance it afterwards. The extra shift step gives the halved depth that goes with
// modulation running from the first tick.
zp_sint32 PlayerIT::calcVibrato(const TModuleChannel* chn, zp_sint32 slot, zp_sint32 shift) const
{
    if (module->header.flags & HeaderFlags::HalvedModulationFromFirstTick)
        shift++;
    return waveValue(chn->vibpos[slot], chn->vibdepth[slot], shift);
}

// Without a note there is no base to count from, so nothing happens. The period for the arpeggio
// note either replaces the note's own, or only reaches the mixer for this tick.
void PlayerIT::doArpeggio(TModuleChannel* chn, zp_ubyte mem)
{
    TChnState* st = chn->chnstat();
    if (st->note == 0)
        return;
    const zp_sint32 n = arpeggioNote(st->note, st->relnote, mem, ticker, tickSpeed, modeFT2, module->header.flags);
    // Here the arpeggio period is stored, so it stays as the base for later slides and discards
    // earlier ones.
    if (module->header.flags & HeaderFlags::ArpeggioSetsPeriod) {
        st->per = getperiod(n, st->relnote, st->finetune);
        setVoiceFrequency(chn->voiceIndex(), *st, st->per);
    } else {
        // Only the distance between the two notes is added to the present period. A note that has
        // slid 10 away from its plain period keeps those 10 in each arpeggio step, and st->per
        // itself is unchanged.
        setVoiceFrequency(chn->voiceIndex(), *st,
                          st->per + getperiod(n, st->relnote, st->finetune) -
                              getperiod(st->note, st->relnote, st->finetune));
    }
}

// Like the second branch of doArpeggio: the note's distance is added to the sounding pitch for
// this tick and nothing is stored in the state.
void PlayerIT::doOktalyzerArpeggio(TModuleChannel* chn, zp_sint32 effect, zp_ubyte operand)
{
    TChnState* st = chn->chnstat();
    if (st->note == 0)
        return;
    const zp_sint32 n = oktalyzerArpeggioNote(st->note, effect, operand, ticker);
    setVoiceFrequency(chn->voiceIndex(), *st,
                      st->per + getperiod(n, st->relnote, st->finetune) -
                          getperiod(st->note, st->relnote, st->finetune));
}

// Starts envelopes and the other instrument effects over, sets the key on again, and plays the
// sample anew without keeping its position. The sample is left alone when the channel has no valid
// note.
void PlayerIT::retrigger(TModuleChannel* chn)
{
    triggerInstrumentFX(chn, true);
    chn->chnstat()->keyon = true;
    if (chn->noteValid)
        playInstrument(chn, false);
}

// Moves the volume envelope only. The namespace must be spelled out, because this method hides the
// free function of the same name.
void PlayerIT::setEnvelopePosition(TModuleChannel* chn, zp_sint32 position)
{
    PlayerRules::setEnvelopePosition(chn->chnstat()->venv, position);
}

void PlayerIT::sampleControl(TModuleChannel* chn, zp_sint32 action)
{
    // voiceIndex() is -1 for a channel without a voice, so the index is checked at both ends
    // before it reaches the mixer channels. A null pointer is passed on in that case, while the
    // state's flags are handed over either way.
    const zp_sint32 idx = chn->voiceIndex();
    TMixerChannel* mc = (idx >= 0 && idx < (zp_sint32)numAllocatedChannels) ? &channels[idx] : nullptr;
    applySampleControl(mc, chn->chnstat()->flags, action);
}

// --- row part -------------------------------------------------------------------

void PlayerIT::doEffect(TModuleChannel* chn, zp_sint32 slot)
{
    // Row part of one slot. Slides that move per tick only store their operand here and act in
    // doTickEffect; set commands and fine slides act at once. Effects numbered above
    // ITPanningSlide have no row part.
    const zp_ubyte effect = chn->eff[slot];
    const zp_ubyte eop = chn->eop[slot];
    if (effect > ITPanningSlide)
        return;

    // This is the foreground note's state, which may live in the voice and not in the channel, so
    // note values go through st while memories and counters stay on chn.
    TChnState* st = chn->chnstat();
    zp_ubyte* old = chn->old[slot];
    // A zero operand means "repeat the last one": the memory is left as it is and its old value
    // returned.
    auto remember = [&](int k) -> zp_ubyte {
        if (eop)
            old[k] = eop;
        return old[k];
    };
    const zp_uint32 hflags = module->header.flags;

    switch (effect) {
    case PortamentoUp:
        remember(MemPortamento);
        break;
    case PortamentoDown:
        remember(MemPortamentoDown);
        break;
    case TonePortamento:
        // Only the speed is taken here; the slide itself runs in the tick part. A zero operand
        // keeps the previous speed.
        if (eop) {
            // Both columns share one memory; a one-slot pattern keeps its own.
            const zp_sint32 memSlot = ((hflags & HeaderFlags::SharedSlotMemory) && numEffects >= 2) ? 1 : slot;
            chn->old[memSlot][MemTonePortamento] = eop;
        }
        break;
    // The operand belongs to the volume slide, while the portamento or vibrato goes on with what
    // it remembers. Under the ST3 rules a fine slide already acts here.
    case TonePortamentoVolumeSlide:
    case VibratoVolumeSlide:
        if (hflags & HeaderFlags::ST3VolumeSlides)
            doVolslideST(chn, slot, eop);
        else
            remember(MemVolumeSlide);
        break;
    case VolumeSlide:
        remember(MemVolumeSlide);
        break;
    case SetPanning:
        if (options[PlayModeSettings::PlayModeOptionAllow8xx])
            st->pan = eop;
        break;
    // The operand counts in blocks of 256, so 0x12 gives 4608. Zero repeats the remembered offset,
    // unlike the wider offset effects below, which take a zero literally.
    case SampleOffset:
        chn->smpoffs = remember(MemSampleOffset) * 256;
        break;
    case PositionJump:
    case PositionJumpWithRow:
    case PatternBreak:
    case SetSpeedOrBPM:
    case PatternLoop:
    case PatternDelay:
    case SetTempoReference:
        // The effects on the song are the shared walk's (PlayerSTDBase).
        doSongEffect(chn->index, slot, effect, chn->eop);
        break;
    // The operand is stored directly as the volume, without the factor of 4 that the nibble slides
    // use.
    case SetVolume:
        st->vol = eop;
        chn->adjustTremoloTremorVol();
        chn->volumeSetThisRow = true;
        break;
    case SetGlobalVolume:
        mainVolume = eop;
        break;
    case GlobalVolumeSlide:
        remember(MemGlobalVolumeSlide);
        break;
    case SetEnvelopePosition:
        setEnvelopePosition(chn, eop);
        break;
    case SetTempo:
        // A zero operand changes neither the tempo nor the memory.
        if (eop) {
            old[MemTempo] = eop;
            // Below 0x20 a tempo slide, when the song has them.
            if (!((hflags & HeaderFlags::TempoSlides) && eop < 0x20)) {
                // The adder is derived from bpm, so both must change together or the timing would
                // go on at the old tempo.
                bpm = eop;
                adder = getbpmrate((zp_uint32)bpm);
            }
        }
        break;
    case PanningSlide:
        remember(MemPanningSlide);
        break;
    case MultiRetrigger:
        // Only the counter and memory are prepared here by the shared rule; the sample is
        // restarted by the tick part.
        multiRetriggerRow(*chn, slot, old[MemMultiRetrigger], eop, modeFT2);
        break;
    case Tremor:
        remember(MemTremor);
        break;
    case PerTickSlides:
        // The high operand values are one-time commands for the row. Lower values matter only to
        // the tick part.
        if (eop >= 0x70 && eop <= 0x72) {
            handlePastNoteAction(chn, (zp_ubyte)(eop - 0x70));
        } else if (eop >= 0x73 && eop <= 0x76) {
            // Maps 0x73 to 0x76 onto the four NNAs values and replaces just those two bits: 0x75
            // gives 2, NNANoteOff. Only the sounding note's copy of the flags changes, not the
            // instrument.
            st->insflags = (zp_uword)((st->insflags & ~(3 << InsNNAShift)) | (((eop & 15) - 3) << InsNNAShift));
        } else if (eop == 0x77 || eop == 0x78) {
            st->venv.enabled = eop == 0x78;
        } else if (eop == 0x79 || eop == 0x7A) {
            st->penv.enabled = eop == 0x7A;
        } else if (eop == 0x7B || eop == 0x7C) {
            st->pfenv.enabled = eop == 0x7C;
        } else if (eop >= 0xF0) {
            // Sets the part of the sample offset above 16 bits: 0xF2 gives 131072.
            chn->smpoffshi = (eop & 15) << 16;
        }
        break;
    case SampleOffsetHigh:
        // Together with the next column this makes a 24-bit offset: operand 0x10 with 0x02 beside
        // it gives 4096 + 131072 = 135168.
        chn->smpoffs = eop * 256 + nextSlotOperand(chn, slot) * 65536;
        break;
    case Arpeggio:
        remember(MemArpeggio);
        break;
    case SampleOffset1024:
        chn->smpoffs = eop * 1024;
        break;
    case SampleOffsetWord4:
        // The two operands form a 16-bit number counted in units of 4: 0x01 and 0x02 give 258 * 4
        // = 1032.
        chn->smpoffs = (eop * 256 + nextSlotOperand(chn, slot)) * 4;
        break;
    case SampleControl: {
        const zp_sint32 hi = eop >> 4, lo = eop & 15;
        // Either nibble can ask for an action and both tests run, so 0x12 applies action 3 and
        // then action 1.
        if (hi == 1 || hi == 0xC || lo == 1 || lo == 0xC)
            sampleControl(chn, 3);
        if (hi == 2 || lo == 2)
            sampleControl(chn, 1);
        break;
    }
    case FinePortamentoUp:
        // A smaller period is a higher pitch. After the subtraction the period may have run below
        // its range, so the underflow check has to follow directly.
        st->per -= remember(MemFinePortamentoUp) * 4;
        handlePeriodUnderflow(chn);
        // The latched vibrato period was worked out from the old period, so it is dropped whenever
        // the period moves.
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    case FinePortamentoDown:
        st->per += remember(MemFinePortamentoDown) * 4;
        clampPeriodHigh(chn);
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    case CoarsePanning:
        // The 16 steps are spread over 0 to 255: 8 gives 128, and 15 is mapped to 255 because 15 *
        // 16 would stop at 240.
        if (options[PlayModeSettings::PlayModeOptionAllowE8x])
            st->pan = eop < 15 ? eop * 16 : 255;
        break;
    case Retrigger:
        // A zero operand retriggers once, and only on a row without a note of its own. Otherwise
        // the interval is set up, and a valid note in the cell counts as the first trigger, so the
        // counter starts at 1, just as after a retrigger in the tick part.
        chn->retrigcounterE9x[slot] = 0;
        if (eop == 0) {
            if (chn->cellNote == 0)
                retrigger(chn);
        } else {
            chn->retrigmaxE9x[slot] = eop & 15;
            if (chn->cellNote != 0 && chn->noteValid)
                chn->retrigcounterE9x[slot] = 1;
        }
        break;
    case FineVolumeSlideUp:
        chn->incVol(remember(MemFineVolumeSlide) * 4);
        chn->adjustTremoloTremorVol();
        break;
    case FineVolumeSlideDown:
        chn->decVol(remember(MemFineVolumeSlide) * 4);
        chn->adjustTremoloTremorVol();
        break;
    case NoteDelay:
        // Restarts the instrument's effects and sets the key on; the sample itself is not started
        // here.
        triggerInstrumentFX(chn, true);
        st->keyon = true;
        break;
    case ExtraFinePortamentoUp:
        // The operand is not multiplied by 4, so one step is a quarter of a fine portamento step.
        st->per -= remember(MemExtraFineUp);
        handlePeriodUnderflow(chn);
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    case ExtraFinePortamentoDown:
        st->per += remember(MemExtraFineDown);
        clampPeriodHigh(chn);
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    case SharedPortamentoUp:
    case SharedPortamentoDown: {
        // Both directions share one memory, and its value selects the kind of slide. Below 0xE0
        // the tick part does the work. 0xF3 moves the period by 3 * 4 = 12 once, and 0xE7 by 7 >>
        // 1 = 3.
        const zp_ubyte m = remember(MemPortamento);
        if (m < 0xE0)
            break;
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15) >> 1;
        if (effect == SharedPortamentoUp) {
            st->per -= amount;
            handlePeriodUnderflow(chn);
        } else {
            st->per += amount;
            clampPeriodHigh(chn);
        }
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    }
    case SharedVolumeSlideUp:
    case SharedVolumeSlideDown: {
        // Same split as for the portamento above, but the 0xE range is not halved: 0xE5 changes
        // the volume by 5 and 0xF5 by 20, once per row.
        const zp_ubyte m = remember(MemVolumeSlide);
        if (m < 0xE0)
            break;
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15);
        if (effect == SharedVolumeSlideUp)
            chn->incVol(amount);
        else
            chn->decVol(amount);
        chn->adjustTremoloTremorVol();
        break;
    }
    case S3MPortamentoUp:
    case S3MPortamentoDown: {
        const zp_ubyte m = remember((hflags & HeaderFlags::SharedPortamentoMemory) ? MemTonePortamento : MemPortamento);
        if (m < 0xE0)
            break;
        // The extra fine range moves by the whole low nibble here, so 0xE7 is 7 where the shared
        // portamento gives 3.
        const zp_sint32 amount = m >= 0xF0 ? (m & 15) * 4 : (m & 15);
        if (effect == S3MPortamentoUp) {
            st->per -= amount;
            // Sliding past the top of the range silences the voice under these rules, in place of
            // the underflow handling the other portamentos use.
            if (st->per < 1)
                fadeOutVoice(chn->voiceIndex());
        } else {
            st->per += amount;
            clampPeriodHigh(chn);
        }
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    }
    case S3MVolumeSlide:
        doVolslideST(chn, slot, eop);
        break;
    case FineVolumeSlideUp255:
        // Finer than the slides above: the operand is used unscaled on the 0 to 255 volume, though
        // the memory is the same one.
        chn->incVol(remember(MemFineVolumeSlide));
        chn->adjustTremoloTremorVol();
        break;
    case FineVolumeSlideDown255:
        chn->decVol(remember(MemFineVolumeSlide));
        chn->adjustTremoloTremorVol();
        break;
    case QuarterPortamentoUp:
    case QuarterPortamentoDown:
        // Both directions store into the memory the normal portamento up uses; the tick part
        // applies it without the factor of 4.
        remember(MemPortamento);
        break;
    case PlaybackControl:
        if (eop <= 3)
            sampleControl(chn, eop);
        break;
    case SetChannelVolume:
        st->chnVol = eop;
        break;
    case TransposeDown:
    case TransposeUp:
        // The note itself changes, so later arpeggios count from the new one. The period is
        // computed afresh from it, which drops any slide made so far.
        st->note = transposedNote(st->note, effect, eop);
        st->per = getperiod(st->note, st->relnote, st->finetune);
        st->vibPer = 0;
        st->useVibPer = false;
        break;
    case S3MGlobalVolumeSlide: {
        // Only the fine forms give a non-zero amount here; the memory is updated in either case,
        // and the tick part reads it for the ordinary slide.
        const zp_sint32 step = (hflags & HeaderFlags::GlobalVolumeSlidesBy2) ? 2 : 4;
        if (const zp_sint32 d = fineSlideAmount(remember(MemGlobalVolumeSlide), step))
            mainVolume = clamp255(mainVolume + d);
        break;
    }
    case ChannelVolumeSlide:
        if (const zp_sint32 d = fineSlideAmount(remember(MemChannelVolumeSlide), 4))
            st->chnVol = clamp255(st->chnVol + d);
        break;
    case ITPanningSlide:
        // The high nibble moves left, the low nibble right.
        if (const zp_sint32 d = fineSlideAmount(remember(MemPanningSlide), 4))
            st->pan = clamp255(st->pan - d);
        break;
    default:
        break;
    }
}

// --- tick part --------------------------------------------------------------------

void PlayerIT::doTickEffect(TModuleChannel* chn, zp_sint32 slot)
{
    // Tick part of one slot, working mostly from the memories that doEffect has filled. Modulation
    // effects send their result to the voice and leave the base value in the state, so the wave
    // swings around a fixed centre.
    const zp_ubyte effect = chn->eff[slot];
    const zp_ubyte eop = chn->eop[slot];
    if (effect > Panbrello)
        return;

    // During a pattern delay the effect may first have its row part run again, after which the
    // tick part below still follows, or it may sit this tick out altogether.
    switch (patternDelayTick(effect)) {
    case PatternDelayRepeatsRow:
        doEffect(chn, slot);
        break;
    case PatternDelaySkipsTick:
        return;
    default:
        break;
    }

    TChnState* st = chn->chnstat();
    const zp_sint32 voice = chn->voiceIndex();
    const zp_ubyte* old = chn->old[slot];
    // Slides guarded by this leave out the row's first tick. At speed 6 a portamento of 2
    // therefore moves 5 times by 8, 40 in all.
    const bool later = ticker >= 1;
    const zp_uint32 hflags = module->header.flags;
    const bool modulateOnFirstTick = (hflags & HeaderFlags::HalvedModulationFromFirstTick) != 0;
    auto clearLatch = [st]() {
        st->vibPer = 0;
        st->useVibPer = false;
    };

    switch (effect) {
    case PortamentoUp:
        if (later) {
            st->per -= old[MemPortamento] * 4;
            handlePeriodUnderflow(chn);
            clearLatch();
        }
        break;
    case PortamentoDown:
        if (later) {
            st->per += old[MemPortamentoDown] * 4;
            clampPeriodHigh(chn);
            clearLatch();
        }
        break;
    case TonePortamento:
    case TonePortamentoVolumeSlide:
        // Without a target note there is nothing to slide to, so the pitch part is left out while
        // the combined volume slide still runs.
        if (later && chn->portaNote) {
            const zp_sint32 ps = effect == TonePortamento
                                     ? sharedSlot(slot)
                                     : (((hflags & HeaderFlags::SharedSlotMemory) && numEffects >= 2) ? 1 : slot);
            chn->slideToPer(chn->old[ps][MemTonePortamento] * 4);
            clearLatch();
        }
        // Called on the first tick too, since the volume slide helpers decide for themselves
        // whether it counts.
        if (effect == TonePortamentoVolumeSlide) {
            if (hflags & HeaderFlags::ST3VolumeSlides)
                doTickVolslideST(chn, slot);
            else
                doTickVolslidePT(chn, slot);
        }
        break;
    case Vibrato: {
        const zp_sint32 ps = sharedSlot(slot);
        // Speed and depth are remembered separately: a zero nibble keeps its old value, so 0x40
        // changes the speed alone.
        if (eop >> 4)
            chn->vibspeed[ps] = eop >> 4;
        if (eop & 15)
            chn->vibdepth[ps] = eop & 15;
        // The offset is taken before the position advances. The position is a byte and wraps at
        // 256, so 250 plus a speed of 8 continues at 2.
        const zp_sint32 value = calcVibrato(chn, ps, 5);
        if (later || modulateOnFirstTick)
            chn->vibpos[ps] = (zp_ubyte)(chn->vibpos[ps] + chn->vibspeed[ps]);
        setVoiceFrequency(voice, *st, st->per + value);
        // On the last tick of the row the first slot stores the bent pitch for use after the
        // vibrato; a vibrato in another slot clears it, so the pitch returns to the base period.
        if ((hflags & HeaderFlags::VolumeColumnVibratoKeepsPitch) && ticker == rowTicks() - 1) {
            if (slot == 0) {
                st->vibPer = st->per + value;
                st->useVibPer = true;
            } else {
                clearLatch();
            }
        }
        break;
    }
    case VibratoVolumeSlide: {
        // The operand is a volume slide here, so speed and depth are those already held for this
        // slot.
        const zp_sint32 value = calcVibrato(chn, slot, 5);
        if (later)
            chn->vibpos[slot] = (zp_ubyte)(chn->vibpos[slot] + chn->vibspeed[slot]);
        setVoiceFrequency(voice, *st, st->per + value);
        if (hflags & HeaderFlags::ST3VolumeSlides)
            doTickVolslideST(chn, slot);
        else
            doTickVolslidePT(chn, slot);
        break;
    }
    case FineVibrato: {
        if (eop >> 4)
            chn->vibspeed[slot] = eop >> 4;
        if (eop & 15)
            chn->vibdepth[slot] = eop & 15;
        // Two shift steps more than the normal vibrato, with the same speed, depth and position
        // memories, so the two effects can follow each other without a jump in the wave.
        const zp_sint32 value = calcVibrato(chn, slot, 7);
        if (later || modulateOnFirstTick)
            chn->vibpos[slot] = (zp_ubyte)(chn->vibpos[slot] + chn->vibspeed[slot]);
        setVoiceFrequency(voice, *st, st->per + value);
        break;
    }
    case Tremolo: {
        if (eop >> 4)
            chn->tremspeed[slot] = eop >> 4;
        if (eop & 15)
            chn->tremdepth[slot] = eop & 15;
        const zp_sint32 shift = modulateOnFirstTick ? 5 : 4;
        const zp_sint32 value = waveValue(chn->trempos[slot], chn->tremdepth[slot], shift);
        const bool acts = later || modulateOnFirstTick;
        zp_sint32 volume;
        // In this mode the wave is added to tremoloBaseVol, and the last tick's result is held in
        // tremVol after the row. As the held value is never the base of the next swing, long
        // tremolos do not drift.
        if (modeFT2) {
            volume = acts ? clamp255(st->tremoloBaseVol + value) : st->currentVolume();
            if (ticker == tickSpeed - 1) {
                st->tremVol = volume;
                st->useTremVol = true;
            }
        } else {
            // Nothing is kept here: the wave is laid over the current volume for this tick alone.
            volume = acts ? clamp255(st->currentVolume() + value) : st->currentVolume();
        }
        if (acts)
            chn->trempos[slot] = (zp_ubyte)(chn->trempos[slot] + chn->tremspeed[slot]);
        setVoiceVolume(voice, *st, volume);
        break;
    }
    case Tremor: {
        zp_sint32 volume;
        // The first tick plays the note's volume and leaves the counter alone; it advances once on
        // each later tick.
        if (!later) {
            volume = st->vol;
        } else {
            volume = tremorOn(old[MemTremor], chn->tremorcnt[slot]) ? st->tremorBaseVol : 0;
            chn->tremorcnt[slot]++;
        }
        if (ticker == tickSpeed - 1) {
            // The last tick's volume becomes the note's own, so a silent phase lasts into the next
            // row. The level to come back to survives in tremorBaseVol, and a held tremolo volume
            // is dropped so it cannot cover this one.
            st->vol = st->tremoloBaseVol = volume;
            st->tremVol = 0;
            st->useTremVol = false;
        }
        setVoiceVolume(voice, *st, volume);
        break;
    }
    case VolumeSlide:
        if (later) {
            const zp_ubyte m = old[MemVolumeSlide];
            if (m >> 4)
                chn->incVol((m >> 4) * 4);
            else
                chn->decVol((m & 15) * 4);
            chn->adjustTremoloTremorVol();
        }
        break;
    case GlobalVolumeSlide:
        if (later) {
            const zp_ubyte m = old[MemGlobalVolumeSlide];
            if (m >> 4)
                mainVolume = clamp255(mainVolume + (m >> 4) * 4);
            else
                mainVolume = clamp255(mainVolume - (m & 15) * 4);
        }
        break;
    case KeyOff:
    case KeyOffTickZero:
        // KeyOff with operand 0 does nothing, as the first tick is reserved for KeyOffTickZero. An
        // operand the ticker does not reach in this row has no effect.
        if ((later || effect == KeyOffTickZero) && ticker == eop) {
            // With no active volume envelope to release the note, it is silenced at once.
            if (!(st->venv.envstruc && st->venv.enabled && st->venv.envstruc->num))
                st->vol = 0;
            st->keyon = false;
            chn->adjustTremoloTremorVol();
        }
        break;
    case SetTempo:
        if (later && old[MemTempo] < 0x20 && (hflags & HeaderFlags::TempoSlides)) {
            bpm -= old[MemTempo] & 0x0F;
            if (bpm < 32)
                bpm = 32;
            adder = getbpmrate((zp_uint32)bpm);
        }
        break;
    case PanningSlide:
        if (later) {
            const zp_ubyte m = old[MemPanningSlide];
            // The high nibble moves right here, the reverse of ITPanningSlide, and the steps are
            // not multiplied by 4.
            if (m >> 4)
                st->pan = clamp255(st->pan + (m >> 4));
            else
                st->pan = clamp255(st->pan - (m & 15));
        }
        break;
    case PerTickSlides:
        if (later)
            perTickSlide(eop, mainVolume, st->pan);
        break;
    case MultiRetrigger: {
        const zp_ubyte m = old[MemMultiRetrigger];
        // The low nibble is the interval in ticks and the high one selects the volume change: 0x83
        // means every 3 ticks with rule 8. Interval 0 never triggers.
        if (!(m & 15) || !retriggerDue(chn->retrigcounterRxx[slot], chn->retrigmaxRxx[slot], m & 15))
            break;
        // The volume is changed before the sample restarts. Unlike retrigger(), this path does not
        // start the envelopes over.
        st->vol = clamp255(retriggerVolume(st->vol, m >> 4));
        chn->adjustTremoloTremorVol();
        if (chn->noteValid)
            playInstrument(chn, false);
        chn->retrigcounterRxx[slot] = 1;
        break;
    }
    case Arpeggio:
        doArpeggio(chn, old[MemArpeggio]);
        break;
    case OktalyzerArpeggio1:
    case OktalyzerArpeggio2:
    case OktalyzerArpeggio3:
        doOktalyzerArpeggio(chn, effect, eop);
        break;
    case Retrigger:
        if (later && (eop & 15) && retriggerDue(chn->retrigcounterE9x[slot], chn->retrigmaxE9x[slot], eop & 15)) {
            retrigger(chn);
            chn->retrigcounterE9x[slot] = 1;
        }
        break;
    case NoteCut:
        if ((hflags & HeaderFlags::NoteCutZeroIgnored) && eop == 0)
            break;
        if (ticker == eop) {
            // The base volumes are cleared as well, since a tremolo or tremor would otherwise
            // bring the note back from them.
            st->vol = st->tremoloBaseVol = st->tremorBaseVol = st->tremVol = 0;
            st->useTremVol = false;
        }
        break;
    case SharedPortamentoUp:
    case SharedPortamentoDown:
        // Values from 0xE0 up were already carried out once by the row part and must not slide
        // again here.
        if (later && old[MemPortamento] < 0xE0) {
            if (effect == SharedPortamentoUp) {
                st->per -= old[MemPortamento] * 4;
                handlePeriodUnderflow(chn);
            } else {
                st->per += old[MemPortamento] * 4;
                clampPeriodHigh(chn);
            }
            clearLatch();
        }
        break;
    case S3MPortamentoUp:
    case S3MPortamentoDown: {
        const bool sharedMemory = (hflags & HeaderFlags::SharedPortamentoMemory) != 0;
        const zp_ubyte m = chn->old[sharedSlot(slot)][sharedMemory ? MemTonePortamento : MemPortamento];
        if (later && m < 0xE0) {
            if (effect == S3MPortamentoUp) {
                st->per -= m * 4;
                if (st->per < 1)
                    fadeOutVoice(voice);
            } else {
                st->per += m * 4;
            }
            clearLatch();
        }
        break;
    }
    case SharedVolumeSlideUp:
    case SharedVolumeSlideDown:
        // Below 0xE0 the whole byte is the step, with no nibbles and no scaling: 0x20 changes the
        // volume by 32 per tick.
        if (later && old[MemVolumeSlide] < 0xE0) {
            if (effect == SharedVolumeSlideUp)
                chn->incVol(old[MemVolumeSlide]);
            else
                chn->decVol(old[MemVolumeSlide]);
            chn->adjustTremoloTremorVol();
        }
        break;
    case S3MVolumeSlide:
        doTickVolslideST(chn, slot);
        break;
    case QuarterPortamentoUp:
        if (later) {
            st->per -= old[MemPortamento];
            handlePeriodUnderflow(chn);
            clearLatch();
        }
        break;
    case QuarterPortamentoDown:
        if (later) {
            st->per += old[MemPortamento];
            clampPeriodHigh(chn);
            clearLatch();
        }
        break;
    case S3MGlobalVolumeSlide:
        if (later) {
            const zp_sint32 d = slideTickAmount(old[MemGlobalVolumeSlide]);
            // The half-step rule turns 12 into 6, but a full slide of 60 either way keeps its
            // size.
            const bool halfSteps = (hflags & HeaderFlags::GlobalVolumeSlidesBy2) && d != 60 && d != -60;
            mainVolume = clamp255(mainVolume + (halfSteps ? d / 2 : d));
        }
        break;
    case ChannelVolumeSlide:
        // The flag adds the first tick, so at speed 6 the slide runs 6 times and not 5.
        if (later || (hflags & HeaderFlags::VolumeSlidesOnFirstTick))
            st->chnVol = clamp255(st->chnVol + slideTickAmount(old[MemChannelVolumeSlide]));
        break;
    case ITPanningSlide:
        // The high nibble moves left, the low nibble right.
        if (later || (hflags & HeaderFlags::VolumeSlidesOnFirstTick))
            st->pan = clamp255(st->pan - slideTickAmount(old[MemPanningSlide]));
        break;
    case Panbrello: {
        if (eop >> 4)
            chn->panbrellospeed[slot] = eop >> 4;
        if (eop & 15)
            chn->panbrellodepth[slot] = eop & 15;
        zp_sint32 delta = 0;
        if (later || modulateOnFirstTick) {
            // The byte position always stays inside the 256-entry table. The shift is one step
            // larger when the first tick modulates too, which halves the swing.
            delta = (chn->panbrellodepth[slot] * finesintab[chn->panbrellopos[slot]]) >> (modulateOnFirstTick ? 2 : 1);
            chn->panbrellopos[slot] = (zp_ubyte)(chn->panbrellopos[slot] + chn->panbrellospeed[slot]);
        }
        // Sent on every tick, with a delta of 0 when the wave does not act, so the voice starts
        // the row from the plain panning.
        setVoicePanning(voice, *st, clamp255(st->pan + delta));
        break;
    }
    default:
        break;
    }
}
