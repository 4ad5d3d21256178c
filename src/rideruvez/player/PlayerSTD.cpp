// Standard player: the channel records, the beat packet with its status
// listener and envelope histories, and the steps of the walk through
// the song (PlayerSTDBase) that are the standard player's own.
#include "player/PlayerSTD.h"

#include <cstring>
#include <new>

#include "module/XModule.h"

// Drives the channels from a 32-bit phase counter: timerHandler adds to it for a beat packet, and
// an overflow runs the shared tickhandler(). That calls back into the steps here, clearRowOffsets
// and startChannelRow at the start of a row, then progressRow and doTickeffects on each tick
// played. The channel records, sample offsets and delay ticks are arrays that allocateStructures()
// has to build first; without the records, restart, reset and the clock return early. Their length
// is lastNumAllocatedChannels, -1 when there are none. A changed number of beat packets per buffer
// rebuilds the envelope histories, which getEnvelopeHistory reads by packet index.
PlayerSTD::PlayerSTD(zp_uint32 mixFrequency, StatusEventListener* statusListener)
    : PlayerSTDBase<PlayerSTD>(mixFrequency),
      listener(statusListener),
      chninfo(nullptr),
      lastNumAllocatedChannels(-1),
      smpoffs(nullptr),
      attick(nullptr)
{
}

PlayerSTD::~PlayerSTD()
{
    freeMemory();
}

// --- memory -----------------------------------------------------------------

static void freeHistory(PlayerSTD::TPrEnv& env)
{
    delete[] env.history;
    env.history = nullptr;
    env.historyCount = 0;
}

// The histories go before the records, since the records hold the only pointers to them. The count
// of -1 makes the next allocateStructures() build the arrays anew, and the nulled pointers let
// this run twice, as it may when the destructor follows a failed allocation.
void PlayerSTD::freeMemory()
{
    if (chninfo) {
        for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
            freeHistory(chninfo[i].venv);
            freeHistory(chninfo[i].penv);
            freeHistory(chninfo[i].fenv);
            freeHistory(chninfo[i].vibenv);
        }
        delete[] chninfo;
        chninfo = nullptr;
    }
    lastNumAllocatedChannels = -1;
    delete[] smpoffs;
    smpoffs = nullptr;
    delete[] attick;
    attick = nullptr;
}

// The channel arrays are rebuilt only when the channel count differs, the histories on each call,
// because adjustFrequency and setBufferSize come here for a new packet count alone. On failure
// everything is released, so the player has either all its arrays or none.
zp_sint32 PlayerSTD::allocateStructures()
{
    if (lastNumAllocatedChannels != initialNumChannels) {
        freeMemory();
        zp_sint32 n = initialNumChannels > 0 ? initialNumChannels : 1;
        chninfo = new (std::nothrow) TModuleChannel[n];
        smpoffs = new (std::nothrow) zp_sint32[n];
        attick = new (std::nothrow) zp_ubyte[n];
        if (!chninfo || !smpoffs || !attick) {
            delete[] chninfo;
            chninfo = nullptr;
            freeMemory();
            return Results::OutOfMemory;
        }
        // Zeroed records have null history pointers, which freeHistory() accepts in the loop below
        // and in freeMemory() when an allocation fails halfway.
        std::memset(chninfo, 0, sizeof(TModuleChannel) * n);
        std::memset(smpoffs, 0, sizeof(zp_sint32) * n);
        std::memset(attick, 0, n);
        lastNumAllocatedChannels = n;
    }

    const zp_sint32 count = (zp_sint32)beatPacketsPerBuffer();
    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
        TPrEnv* envs[4] = {&chninfo[i].venv, &chninfo[i].penv, &chninfo[i].fenv, &chninfo[i].vibenv};
        for (TPrEnv* env : envs) {
            freeHistory(*env);
            env->history = new (std::nothrow) TPrEnv::THistoryEntry[count];
            if (!env->history) {
                freeMemory();
                return Results::OutOfMemory;
            }
            std::memset(env->history, 0, sizeof(TPrEnv::THistoryEntry) * count);
            env->historyCount = count;
        }
    }
    return 0;
}

zp_sint32 PlayerSTD::adjustFrequency(zp_uint32 frequency)
{
    // The packet count is read before the base class takes the new frequency, so that the two can
    // be compared; an unchanged count keeps the histories and what they hold.
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = PlayerBase::adjustFrequency(frequency);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before)
        return allocateStructures();
    return 0;
}

zp_sint32 PlayerSTD::setBufferSize(zp_uint32 frames)
{
    zp_uint32 before = beatPacketsPerBuffer();
    zp_sint32 res = PlayerBase::setBufferSize(frames);
    if (res < 0)
        return res;
    if (beatPacketsPerBuffer() != before)
        return allocateStructures();
    return 0;
}

// --- start, restart, reset ----------------------------------------------------

zp_sint32 PlayerSTD::loopChannels() const
{
    // Zero without a module, and -1 before the arrays exist, so that loops up to this count do
    // nothing in either case.
    zp_sint32 n = module ? module->header.channum : 0;
    return n > lastNumAllocatedChannels ? lastNumAllocatedChannels : n;
}

// The order matters: restartWalk sets the speed and position, reset() then zeroes the records, and
// only after that can channel volume and panning be filled in. A custom panning table needs an
// entry for each header channel that has a record, up to 256.
void PlayerSTD::restart(zp_uint32 startPosition, zp_uint32 startRow, bool resetMixer,
                        const zp_ubyte* customPanningTable, bool playOneRow)
{
    if (!chninfo || !module)
        return;

    restartWalk(startPosition, startRow, resetMixer, customPanningTable, playOneRow);

    reset();

    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++)
        chninfo[i].chnVol = 255;

    const TXMHeader& header = module->header;
    const zp_ubyte* panning = customPanningTable ? customPanningTable : header.pan;
    for (zp_sint32 i = 0; i < header.channum && i < lastNumAllocatedChannels && i < 256; i++)
        chninfo[i].pan = panning[i];
}

// Zeroes each record but carries its four history buffers across, with their contents cleared. The
// pattern loops come last because they take the current order position, which zeroing would leave
// at 0.
void PlayerSTD::reset()
{
    if (!chninfo)
        return;
    for (zp_sint32 i = 0; i < lastNumAllocatedChannels; i++) {
        TModuleChannel& chn = chninfo[i];
        TPrEnv* envs[4] = {&chn.venv, &chn.penv, &chn.fenv, &chn.vibenv};
        TPrEnv kept[4];
        for (int k = 0; k < 4; k++) {
            kept[k] = *envs[k];
            if (kept[k].history)
                std::memset(kept[k].history, 0, sizeof(TPrEnv::THistoryEntry) * kept[k].historyCount);
        }
        // This wipes the history pointers too; the copies in `kept` are what prevents a leak.
        std::memset(&chn, 0, sizeof(chn));
        for (int k = 0; k < 4; k++) {
            envs[k]->history = kept[k].history;
            envs[k]->historyCount = kept[k].historyCount;
        }
    }
    clearPatternLoops();
}

// --- the clock ----------------------------------------------------------------

void PlayerSTD::timerHandler(zp_sint32 beatIndex)
{
    PlayerBase::timerHandler(beatIndex);

    if (playerPaused || !module || !chninfo)
        return;

    if (listener)
        listener->timerTickStarted(*this, *module);

    // The sum is formed in 64 bits so that its bit 32 shows the overflow that makes a tick, while
    // the remainder stays in bpmCounter and keeps the average tempo exact. An adder of a fifth of
    // the 32-bit range gives a tick about every fifth packet; an adder of 0 gives none.
    const uint64_t sum = (uint64_t)bpmCounter + adder;
    bpmCounter = (zp_uint32)sum;
    if (sum >> 32) {
        setActiveChannels((zp_uint32)initialNumChannels);
        if (listener)
            listener->playerTickStarted(*this, *module);
        tickhandler();
        if (listener)
            listener->playerTickEnded(*this, *module);
    }

    // This stands outside the tick test, so with the header flag set it runs for each packet, also
    // for those without a tick.
    if (module->header.flags & HeaderFlags::EnvelopesPerBeat)
        updateBPMIndependent();

    // Envelope positions of this packet, for the envelope displays (a render
    // that only counts the song's length has none).
    for (zp_sint32 i = 0; !disableMixing && i < lastNumAllocatedChannels; i++) {
        TPrEnv* envs[2] = {&chninfo[i].venv, &chninfo[i].penv};
        for (TPrEnv* env : envs) {
            if (beatIndex < 0 || beatIndex >= env->historyCount)
                continue;
            TPrEnv::THistoryEntry& entry = env->history[beatIndex];
            const TEnvelope* e = env->envstruc;
            // Past its last point the envelope still shows, so that the
            // display can tell an envelope that has ended from none.
            if (e && (e->type & 1) && e->num >= 1) {
                entry.position = (zp_uword)env->step;
                entry.envelope = e;
            } else {
                entry.position = 0;
                entry.envelope = nullptr;
            }
        }
    }

    if (listener)
        listener->timerTickEnded(*this, *module);
}

void PlayerSTD::notifyPatternEnd(zp_sint32& position)
{
    // The position is passed by reference: what the listener writes is what setNewPosition() goes
    // on to check and use.
    if (listener)
        listener->patternEndReached(*this, *module, position);
}

zp_sint32 PlayerSTD::lastTickOfRow() const
{
    return rowTicks() - 1;
}

void PlayerSTD::clearRowOffsets()
{
    // Under the ProTracker pattern delay the sample offsets last from row to row. The delay ticks
    // are cleared for each row, 0 meaning that the cell is read on the first tick.
    if (!modePTPatternDelay)
        for (zp_sint32 c = 0; c < numModuleChannels; c++)
            smpoffs[c] = 0;
    std::memset(attick, 0, lastNumAllocatedChannels);
}

zp_uint32& PlayerSTD::startChannelRow(zp_sint32 channel)
{
    // Returns the cleared flags for the shared walk to add its bits to. Clearing them also takes
    // away a ChannelPreview mark, which therefore lasts until the channel's next row.
    TModuleChannel& chn = chninfo[channel];
    chn.flags = 0;
    std::memset(chn.eff, 0, sizeof(chn.eff));
    std::memset(chn.eop, 0, sizeof(chn.eop));
    return chn.flags;
}

// Note reading, at each channel's delay tick.
void PlayerSTD::progressRow()
{
    // A row in memory spans the pattern's own channel count, which can exceed the channels played,
    // so the stride uses pattern->channum. A delay of tickSpeed or more drops the cell even if a
    // pattern delay lengthens the row: at speed 6, a delay of 8 is not read when the ticker
    // reaches 8.
    const TXMPattern* pattern = &module->phead[patternIndex];
    const zp_uint32 cellSize = pattern->getCellSize();
    const zp_ubyte* rowData = pattern->patdata + (size_t)rowcnt * pattern->channum * cellSize;
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        if (attick[c] == ticker && attick[c] < tickSpeed)
            readRow(c, &chninfo[c], rowData + c * cellSize);
}

void PlayerSTD::doTickeffects()
{
    for (zp_sint32 c = 0; c < numModuleChannels; c++)
        for (zp_sint32 s = 0; s < numEffects; s++)
            if (chninfo[c].eff[s] != Effects::None)
                doTickEffect(c, &chninfo[c], s);
}

// --- channel queries --------------------------------------------------------

bool PlayerSTD::grabChannelInfo(zp_sint32 channel, TPlayerChannelInfo& info) const
{
    // An invalid channel gives an all-zero info and still returns true.
    std::memset(&info, 0, sizeof(info));
    if (!chninfo || channel < 0 || channel >= lastNumAllocatedChannels)
        return true;
    const TModuleChannel& chn = chninfo[channel];
    info.note = (zp_ubyte)chn.cellNote;
    info.instrument = (zp_ubyte)chn.ins;
    info.volume = (zp_ubyte)chn.vol;
    info.panning = (zp_ubyte)chn.pan;
    info.numEffects = (zp_ubyte)numEffects;
    for (int i = 0; i < MaxEffects; i++) {
        info.effects[i] = chn.eff[i];
        info.operands[i] = chn.eop[i];
    }
    return true;
}

void PlayerSTD::setPanning(zp_ubyte channel, zp_ubyte panning)
{
    if (chninfo && channel < lastNumAllocatedChannels)
        chninfo[channel].pan = panning;
}

void PlayerSTD::setChannelPreview(zp_sint32 channel)
{
    if (chninfo && channel >= 0 && channel < lastNumAllocatedChannels)
        chninfo[channel].flags |= ChannelPreview;
}

bool PlayerSTD::getEnvelopeHistory(zp_sint32 channel, EnvelopeKinds kind, zp_uint32 beatIndex,
                                   zp_uword& position, const TEnvelope*& envelope) const
{
    // Both outputs are set before the checks, so a false result leaves 0 and null in them. The
    // result is false as well for a packet recorded with no active envelope.
    position = 0;
    envelope = nullptr;
    if (!chninfo || channel < 0 || channel >= lastNumAllocatedChannels)
        return false;
    const TModuleChannel& chn = chninfo[channel];
    const TPrEnv* envs[4] = {&chn.venv, &chn.penv, &chn.fenv, &chn.vibenv};
    const TPrEnv* env = envs[kind & 3];
    if (!env->history || beatIndex >= (zp_uint32)env->historyCount)
        return false;
    position = env->history[beatIndex].position;
    envelope = env->history[beatIndex].envelope;
    return envelope != nullptr;
}
