// Impulse-style player: the voice pool with its new-note actions and
// duplicate checks, the beat packet, and the steps of the walk through
// the song (PlayerSTDBase) that are the Impulse-style player's own.
#include "player/PlayerIT.h"

#include <cmath>
#include <cstring>
#include <new>

#include "player/PlayerSTD.h"
#include "module/XModule.h"

// Separates voices from the module's channels, so that a note can go on sounding after its channel
// has started another. startPlaying sets the sizes of both pools, allocateStructures builds them
// and reset clears them. A new note goes through handleNNAs, which picks a voice, has handleDCT
// deal with duplicates, and then keeps the old voice or moves it to the background.
// adjustVirtualChannels gives back background voices that have died away. Voice i drives mixer
// channel i, and usedVirtualChannels is the upper bound of the voice scans, so it must stay above
// each active voice.
const zp_sint32 (&PlayerIT::vibtab)[32] = PlayerSTD::vibtab;
const zp_uword (&PlayerIT::lintab)[769] = PlayerSTD::lintab;
const zp_sint32 (&PlayerIT::logtab)[105] = PlayerSTD::logtab;
zp_sint32 PlayerIT::finesintab[256];
zp_sint32 PlayerIT::powtab[513];

static bool buildTables()
{
    // One full sine period in 256 steps with amplitude 64: entry 64 is 64, entry 128 is 0 and
    // entry 192 is -64.
    for (int i = 0; i < 256; i++)
        PlayerIT::finesintab[i] = (zp_sint32)std::lround(64.0 * std::sin(2.0 * M_PI * i / 256.0));
    // Pitch factors in 16.16 fixed point, 768 steps to the octave, centred on entry 256. That
    // entry is 65536 (factor 1), entry 0 is 52015 and entry 512 is 82570, a third of an octave
    // down and up.
    for (int i = 0; i < 513; i++)
        PlayerIT::powtab[i] = (zp_sint32)std::floor(65536.0 * std::pow(2.0, (i - 256) / 768.0));
    return true;
}

// Filled before main, so the tables can be read before any player exists.
[[maybe_unused]] static const bool tablesReady = buildTables();

// No arrays are allocated here. A null chninfo marks the player as not set up, and restart, reset,
// grabChannelInfo and timerHandler test for it.
PlayerIT::PlayerIT(zp_uint32 mixFrequency)
    : PlayerSTDBase<PlayerIT>(mixFrequency),
      chninfo(nullptr),
      vchninfo(nullptr),
      attick(nullptr),
      numChannelRecords(0),
      numMaxVirChannels(256),
      numVirtualChannels(256),
      usedVirtualChannels(0)
{
}

PlayerIT::~PlayerIT()
{
    freeMemory();
}

// --- memory -------------------------------------------------------------------

void PlayerIT::freeMemory()
{
    delete[] chninfo;
    chninfo = nullptr;
    delete[] vchninfo;
    vchninfo = nullptr;
    delete[] attick;
    attick = nullptr;
}

// Frees the old arrays first, so it can be called again with new counts. If one allocation fails,
// all three are released, which makes the null test on chninfo enough for the other methods.
zp_sint32 PlayerIT::allocateStructures()
{
    freeMemory();
    const zp_sint32 channels = numChannelRecords > 0 ? numChannelRecords : 1;
    const zp_sint32 voices = numVirtualChannels > 0 ? numVirtualChannels : 1;
    chninfo = new (std::nothrow) TModuleChannel[channels];
    vchninfo = new (std::nothrow) TVirtualChannel[voices];
    attick = new (std::nothrow) zp_ubyte[channels];
    if (!chninfo || !vchninfo || !attick) {
        freeMemory();
        return Results::OutOfMemory;
    }
    numChannelRecords = channels;
    numVirtualChannels = voices;
    // The records are cleared as raw bytes, so their types must stay plain data for which all
    // zeros is a valid state.
    std::memset(chninfo, 0, sizeof(TModuleChannel) * channels);
    std::memset(vchninfo, 0, sizeof(TVirtualChannel) * voices);
    std::memset(attick, 0, channels);
    for (zp_sint32 i = 0; i < voices; i++)
        vchninfo[i].index = i;
    return 0;
}

zp_sint32 PlayerIT::startPlaying(XModule* mod, bool repeatSong, zp_uint32 startPosition, zp_uint32 startRow,
                                 zp_sint32 /*numChannels*/, const zp_ubyte* customPanningTable, bool idleFlag,
                                 zp_sint32 patternIndexArg, bool playOneRow)
{
    zp_sint32 channels = mod ? mod->header.channum : 1;
    if (channels < 1)
        channels = 1;
    if (channels > MaxChannelRecords)
        channels = MaxChannelRecords;
    numChannelRecords = channels;
    // Each channel can hold a voice of its own even under a low limit: with 64 channels, a limit
    // of 32 still gives 64 voices, while a limit of 256 gives 256.
    numVirtualChannels = numMaxVirChannels > channels ? numMaxVirChannels : channels;
    // One mixer channel per voice, whatever count the caller asked for.
    return PlayerBase::startPlaying(mod, repeatSong, startPosition, startRow, numVirtualChannels,
                                    customPanningTable, idleFlag, patternIndexArg, playOneRow);
}

// --- start, restart, reset ----------------------------------------------------

void PlayerIT::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                       const zp_ubyte* customPanningTable, bool playOneRow)
{
    if (!chninfo || !module)
        return;

    restartWalk(startPosition, startRow, resetMixer, customPanningTable, playOneRow);

    reset();

    // Must follow reset, which zeroes the channel records; a channel volume left at 0 would
    // silence the channel. A custom table needs an entry for each channel record.
    const zp_ubyte* panning = customPanningTable ? customPanningTable : module->header.pan;
    for (zp_sint32 i = 0; i < numChannelRecords; i++) {
        chninfo[i].state.chnVol = 255;
        chninfo[i].state.pan = panning[i];
    }
}

void PlayerIT::reset()
{
    if (!chninfo)
        return;
    usedVirtualChannels = 0;
    // Both sides are wiped together, so no channel keeps a link to a cleared voice or the other
    // way round. The indexes are lost too and have to be written again.
    std::memset(chninfo, 0, sizeof(TModuleChannel) * numChannelRecords);
    std::memset(vchninfo, 0, sizeof(TVirtualChannel) * numVirtualChannels);
    for (zp_sint32 i = 0; i < numChannelRecords; i++)
        chninfo[i].index = i;
    for (zp_sint32 i = 0; i < numVirtualChannels; i++)
        vchninfo[i].index = i;
    clearPatternLoops();
}

bool PlayerIT::grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& info) const
{
    // Zeroed first, so an unknown channel or a player without arrays gives an empty record; the
    // result is true in that case as well.
    std::memset(&info, 0, sizeof(info));
    if (!chninfo || channel < 0 || channel >= numChannelRecords)
        return true;
    const TModuleChannel& chn = chninfo[channel];
    const TChnState* st = chn.chnstat();
    info.note = (zp_ubyte)chn.cellNote;
    info.instrument = (zp_ubyte)st->ins;
    info.volume = (zp_ubyte)st->vol;
    info.panning = (zp_ubyte)st->pan;
    info.numEffects = (zp_ubyte)numEffects;
    for (int i = 0; i < MaxEffects; i++) {
        info.effects[i] = chn.eff[i];
        info.operands[i] = chn.eop[i];
    }
    return true;
}

// --- voices -------------------------------------------------------------------

void PlayerIT::TModuleChannel::linkVchn(TVirtualChannel* voice)
{
    // The index ties the voice to its mixer channel and has to survive the wipe. The wipe also
    // clears lastOwner, which keeps a linked voice out of handlePastNoteAction.
    const zp_sint32 index = voice->index;
    std::memset(voice, 0, sizeof(*voice));
    voice->index = index;
    voice->channel = this;
    voice->active = true;
    vchn = voice;
}

void PlayerIT::fadeOutVoice(zp_sint32 voice)
{
    // The mixer may have fewer channels allocated than there are voices, so the index is checked
    // before channels is touched.
    if (voice >= 0 && voice < (zp_sint32)numAllocatedChannels)
        ChannelMixer::fadeOutAndStop(&channels[voice]);
}

// The link to a channel is left alone. A stopped voice that is still linked is therefore not free
// for allocateVirtualChannel, and handleNNAs can wake it again.
void PlayerIT::stopVoice(TVirtualChannel* voice)
{
    voice->active = false;
    fadeOutVoice(voice->index);
    // The bound drops by one at most: with 5 in use, stopping voice 4 gives 4, even if voice 3 is
    // already idle. Scans skip such gaps by testing active.
    if (voice->index == usedVirtualChannels - 1)
        usedVirtualChannels = voice->index;
}

void PlayerIT::sendToBackground(TModuleChannel* chn)
{
    TVirtualChannel* voice = chn->vchn;
    if (!voice)
        return;
    // linkVchn left the voice's own state blank; from here on it needs its own copy, because the
    // channel's state will be overwritten by the next note.
    voice->state = chn->state;
    voice->channel = nullptr;
    voice->lastOwner = chn;
    voice->state.flags = 0;
    chn->vchn = nullptr;
}

// Ranks voices for stealing, in 64 bits so that the products don't overflow. With all volumes at
// 255 and fadevolstart at 65536 the result is 252; with fadevolstart at 32768 it is 125.
zp_sint32 PlayerIT::voiceLoudness(const TChnState& s) const
{
    const int64_t v = s.currentVolume();
    const int64_t faded = (v * s.fadevolstart) >> 16;
    const int64_t inner = ((int64_t)s.insVol * s.chnVol * faded) >> 16;
    return (zp_sint32)((s.smpVol * inner) >> 8);
}

PlayerIT::TVirtualChannel* PlayerIT::allocateVirtualChannel()
{
    for (zp_sint32 i = 0; i < numVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        // Both tests are needed: a background voice has no channel but still sounds, and a stopped
        // voice may still belong to a channel.
        if (!voice->channel && !voice->active) {
            if (i >= usedVirtualChannels)
                usedVirtualChannels = i + 1;
            return voice;
        }
    }
    // Every voice sounds: steal the quietest background voice.
    TVirtualChannel* quietest = nullptr;
    zp_sint32 least = 0x7FFFFFFF;
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (voice->channel)
            continue;
        const zp_sint32 loudness = voiceLoudness(voice->state);
        if (loudness < least) {
            least = loudness;
            quietest = voice;
        }
    }
    // Null if each voice is linked to a channel. On equal loudness the lowest index wins. The
    // stolen voice is not cleared here; linkVchn does that.
    return quietest;
}

bool PlayerIT::handleNNAs(TModuleChannel* chn, const TNNATriggerInfo& info)
{
    // Nothing to trigger: the voices stay untouched and the result is still true.
    if (info.ins > module->header.insnum || info.note == 0 || info.smp < 0)
        return true;

    // A free voice is picked before the duplicate check, so that a voice stopped by that check can
    // ramp out instead of being reused at once. Picking doesn't mark it active, so returning
    // without linkVchn leaves it free.
    TVirtualChannel* voice = allocateVirtualChannel();
    if (!voice)
        return false;

    const TChnState* s = chn->chnstat();
    const zp_sint32 nna = s->nna();
    const zp_ubyte dct = (zp_ubyte)s->dct();
    const zp_ubyte dca = (zp_ubyte)s->dca();
    if (dct != DCTOff && !handleDCT(chn, info, dct, dca))
        return false;

    // Read only after handleDCT, which may already have moved the voice to the background; then
    // there is no old voice left and the new-note action is skipped.
    if (TVirtualChannel* old = chn->vchn) {
        switch (nna) {
        case NNACut:
            // The new note takes over the same voice. A duplicate check may
            // have stopped it: it sounds again for the new note.
            if (!old->active) {
                old->active = true;
                // stopVoice may have lowered the bound to this index, which would hide the voice
                // from the scans.
                if (old->index >= usedVirtualChannels)
                    usedVirtualChannels = old->index + 1;
            }
            return true;
        case NNAContinue:
            sendToBackground(chn);
            break;
        case NNANoteOff:
            sendToBackground(chn);
            // Comes after the move, so the note-off acts on the voice's own copy and not on the
            // state the new note will use.
            handleNoteOFF(old->state);
            break;
        case NNANoteFade:
            sendToBackground(chn);
            old->state.fading = true;
            break;
        }
    }

    chn->linkVchn(voice);
    return true;
}

// Checks the channel's current voice as well as those it left in the background. A false result
// makes handleNNAs give up before it links a voice; that happens only for a cut without an
// instrument, unless the check is by note.
bool PlayerIT::handleDCT(TModuleChannel* chn, const TNNATriggerInfo& info, zp_ubyte dct, zp_ubyte dca)
{
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (!voice->active || (voice->lastOwner != chn && voice->channel != chn))
            continue;

        bool matches;
        // Without an instrument there is nothing to compare: a check by note matches no voice, the
        // other checks match each active voice of this channel.
        if (info.ins == 0) {
            matches = dct != DCTNote;
        } else {
            const TChnState* t = voice->chnstat();
            switch (dct) {
            case DCTNote:
                matches = info.note == t->note && info.ins == t->ins;
                break;
            case DCTSample:
                matches = info.smp == t->smp && info.ins == t->ins;
                break;
            default:
                matches = info.ins == t->ins;
                break;
            }
        }
        if (!matches)
            continue;

        switch (dca) {
        case DCACut:
            stopVoice(voice);
            break;
        case DCANoteOff:
            if (voice->channel == chn)
                sendToBackground(chn);
            handleNoteOFF(voice->state);
            break;
        case DCANoteFade:
            if (voice->channel == chn)
                sendToBackground(chn);
            voice->state.fading = true;
            break;
        default:
            break;
        }
    }
    if (info.ins == 0 && dct != DCTNote)
        return dca != DCACut;
    return true;
}

void PlayerIT::handlePastNoteAction(TModuleChannel* chn, zp_ubyte action)
{
    // Stopping a voice can lower the bound during the loop, but only by the index just handled, so
    // no later voice is missed.
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (!voice->active || voice->lastOwner != chn)
            continue;
        switch (action) {
        case 0:
            stopVoice(voice);
            break;
        case 1:
            handleNoteOFF(voice->state);
            break;
        case 2:
            voice->state.fading = true;
            break;
        default:
            break;
        }
    }
}

// Only background voices are given back here; a linked one stays with its channel even when
// silent.
void PlayerIT::adjustVirtualChannels()
{
    for (zp_sint32 i = 0; i < usedVirtualChannels; i++) {
        TVirtualChannel* voice = &vchninfo[i];
        if (!voice->active || voice->channel)
            continue;
        const TChnState& s = voice->state;
        // The range test has to come first, as a voice may have no mixer channel behind it.
        const bool playing = i < (zp_sint32)numAllocatedChannels && (loadFlags(&channels[i]) & Playing);
        if (!playing || s.vol == 0 || s.chnVol == 0 || s.fadevolstart <= 0 || volumeEnvelopeEnded(s, true))
            stopVoice(voice);
    }
}

// --- the clock ----------------------------------------------------------------

void PlayerIT::updatePlayModeFlags()
{
    // A sixth play mode some callers pass: ScreamTracker 3 rules.
    setPlayModeFlags(playMode == 5 ? PlayModeSettings::PlayModeScreamTracker3 : playMode);
}

void PlayerIT::timerHandler(zp_sint32 beatIndex)
{
    PlayerBase::timerHandler(beatIndex);

    if (playerPaused || !module || !chninfo)
        return;

    const zp_sint32 usedBefore = usedVirtualChannels;

    // The carry out of 32 bits is the tick, and the remainder is kept so that timing doesn't
    // drift. With adder at 0x40000000, every fourth packet ticks.
    const uint64_t sum = (uint64_t)bpmCounter + adder;
    bpmCounter = (zp_uint32)sum;
    if (sum >> 32)
        tickhandler();

    if (module->header.flags & HeaderFlags::EnvelopesPerBeat)
        updateBPMIndependent();

    // A voice freed in this packet is still mixed while it ramps out.
    setActiveChannels((zp_uint32)(usedBefore > usedVirtualChannels ? usedBefore : usedVirtualChannels));
}

void PlayerIT::clearRowOffsets()
{
    if (!modePTPatternDelay)
        for (zp_sint32 c = 0; c < numModuleChannels; c++)
            chninfo[c].smpoffs = 0;
    // Zero means that a channel's cell is read on tick 0 unless a delay is set for the new row.
    std::memset(attick, 0, (size_t)numChannelRecords);
}

// Clears what the previous row left in the flags and effect columns, and returns the flags by
// reference so the caller can set them for this row.
zp_uint32& PlayerIT::startChannelRow(zp_sint32 channel)
{
    TModuleChannel& chn = chninfo[channel];
    chn.index = channel;
    TChnState* st = chn.chnstat();
    st->flags = 0;
    std::memset(chn.eff, 0, sizeof(chn.eff));
    std::memset(chn.eop, 0, sizeof(chn.eop));
    return st->flags;
}

void PlayerIT::progressRow()
{
    const TXMPattern* pattern = &module->phead[patternIndex];
    const zp_uint32 cellSize = pattern->getCellSize();
    // Rows are stored one after another, cell by cell: with 4 channels and 5-byte cells, row 3
    // starts at byte 60 and its channel 2 at byte 70.
    const zp_ubyte* rowData = pattern->patdata + (size_t)rowcnt * pattern->channum * cellSize;
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        if (attick[c] == ticker && attick[c] < tickSpeed)
            readRow(&chninfo[c], rowData + c * cellSize);
}

void PlayerIT::doTickeffects()
{
    // All columns of one channel run before the next channel, in column order, so a later column
    // works on what an earlier one left.
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        for (zp_sint32 s = 0; s < numEffects; s++)
            doTickEffect(&chninfo[c], s);
}
