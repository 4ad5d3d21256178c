/*
 * Owns a song's tables of instruments, samples and patterns, its envelope lists, its message and
 * the pool of sample blocks, and resets or fills them. The pool, not the sample table, owns the
 * sample data: blocks enter it by allocation or insertion and are freed through it. Freeing the
 * whole pool leaves pointers in the sample table stale, so cleanUp and createEmptySong wipe that
 * table right after. Failed allocations are reported as null or false, or leave the old content in
 * place.
 */
#include "module/XModule.h"

#include <cstring>
#include <new>

// Each step divides by about the twelfth root of two (1712 / 1.0595 is about 1616), so halving a
// value moves it one octave.
const zp_uint32 XModule::periods[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};

// The index is a signed 4-bit number: 0 to 7 go up from 8363, and 8 to 15 stand for -8 to -1,
// starting at 7895.
const zp_uint32 XModule::sfinetunes[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                           7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};

// The same signed 4-bit index times 16: entry 9 is -7, giving -112.
const zp_sbyte XModule::modfinetunes[16] = {0, 16, 32, 48, 64, 80, 96, 112, -128, -112, -96, -80, -64, -48, -32, -16};

const zp_ubyte XModule::validXMEffects[24] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                              0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x14, 0x15, 0x19, 0x1B, 0x1D, 0x21};

// Must match the length of validXMEffects; change both together.
const zp_uint32 XModule::numValidXMEffects = 24;

XModule::XModule()
    : type(ModuleTypeUnknown), moduleLoaded(false), samplePoolCount(0), messageCursor(nullptr), numSubSongs(0),
      // Readers answer Results::OutOfMemory when a table is missing, so a failed allocation
      // leaves a module that refuses to load rather than one that crashes.
      instr(new (std::nothrow) TXMInstrument[MAXINSTRUMENTS]), smp(new (std::nothrow) TXMSample[MAXSAMPLES]),
      phead(new (std::nothrow) TXMPattern[MAXPATTERNS]), messageSize(0), message(nullptr), venvs(nullptr),
      numVEnvsAllocated(0), numVEnvs(0), penvs(nullptr), numPEnvsAllocated(0), numPEnvs(0), fenvs(nullptr),
      numFEnvsAllocated(0), numFEnvs(0), vibenvs(nullptr), numVibEnvsAllocated(0), numVibEnvs(0), pfenvs(nullptr),
      numPFEnvsAllocated(0), numPFEnvs(0)
{
    std::memset(samplePool, 0, sizeof(samplePool));
    std::memset(subSongPositions, 0, sizeof(subSongPositions));
    std::memset(&header, 0, sizeof(header));

    // These tables are cleared as raw bytes, which needs their types to stay plain data. Patterns
    // set themselves up in their own constructor.
    if (instr)
        std::memset(instr, 0, sizeof(TXMInstrument) * MAXINSTRUMENTS);
    if (smp)
        std::memset(smp, 0, sizeof(TXMSample) * MAXSAMPLES);
}

XModule::~XModule()
{
    // cleanUp walks the tables, so it must run before they are deleted.
    cleanUp();
    delete[] instr;
    delete[] smp;
    delete[] phead;
}

void XModule::freeEnvelopes()
{
    delete[] venvs;
    delete[] penvs;
    delete[] fenvs;
    delete[] vibenvs;
    delete[] pfenvs;
    // With null pointers and zero counts a second call does no harm, and addEnvelope starts a new
    // list.
    venvs = penvs = fenvs = vibenvs = pfenvs = nullptr;
    numVEnvsAllocated = numVEnvs = 0;
    numPEnvsAllocated = numPEnvs = 0;
    numFEnvsAllocated = numFEnvs = 0;
    numVibEnvsAllocated = numVibEnvs = 0;
    numPFEnvsAllocated = numPFEnvs = 0;
}

void XModule::freeSongMessage()
{
    delete[] message;
    message = nullptr;
    messageSize = 0;
    // The cursor would otherwise be left pointing into the freed text.
    messageCursor = nullptr;
}

void XModule::freeAllSampleMem()
{
    for (int i = 0; i < samplePoolCount; i++) {
        // Gaps in the pool are null, which freePaddedMem accepts.
        TXMSample::freePaddedMem(samplePool[i]);
        samplePool[i] = nullptr;
    }
    samplePoolCount = 0;
}

bool XModule::cleanUp()
{
    freeEnvelopes();
    freeSongMessage();
    freeAllSampleMem();
    // Patterns own heap cells, so they are cleared one by one; zeroing them as bytes would leak
    // the cells.
    if (phead)
        for (int i = 0; i < MAXPATTERNS; i++)
            phead[i].clear();
    if (instr)
        std::memset(instr, 0, sizeof(TXMInstrument) * MAXINSTRUMENTS);
    if (smp)
        std::memset(smp, 0, sizeof(TXMSample) * MAXSAMPLES);
    std::memset(&header, 0, sizeof(header));
    std::memset(subSongPositions, 0, sizeof(subSongPositions));
    numSubSongs = 0;
    moduleLoaded = false;
    return true;
}

// Either half of the song can be reset alone. numChannels takes effect only when both are cleared;
// otherwise the header keeps its channel count.
void XModule::createEmptySong(bool clearPatterns, bool clearInstruments, int numChannels)
{
    moduleLoaded = true;
    type = ModuleTypeXM;

    if (numChannels < 0)
        numChannels = 0;
    if (numChannels > MAXCHANNELS)
        numChannels = MAXCHANNELS;

    if (clearPatterns) {
        if (phead)
            for (int i = 0; i < MAXPATTERNS; i++)
                phead[i].clear();
        // One order entry, pointing at pattern 0, is what remains of the order list.
        std::memset(header.ord, 0, sizeof(header.ord));
        header.ordnum = 1;
        header.patnum = 0;
        header.restart = 0;
    }

    if (clearInstruments) {
        freeEnvelopes();
        freeSongMessage();
        freeAllSampleMem();
        if (instr)
            std::memset(instr, 0, sizeof(TXMInstrument) * MAXINSTRUMENTS);
        if (smp) {
            std::memset(smp, 0, sizeof(TXMSample) * MAXSAMPLES);
            // All-zero samples would be silent, so each slot gets full volume and a middle panning
            // of 128.
            for (int i = 0; i < MAXSAMPLES; i++) {
                smp[i].vol = 255;
                smp[i].pan = 128;
                smp[i].flags = TXMSample::TakesVolume | TXMSample::TakesPanning;
                smp[i].volfade = 0xFFFF;
            }
        }
        header.insnum = 128;
        header.smpnum = 2048;
        header.volenvnum = header.panenvnum = header.frqenvnum = header.vibenvnum = header.pfenvnum = 0;
    }

    if (clearPatterns && clearInstruments) {
        // This wipes the whole header, including what the two blocks above set, so those values
        // are given again below.
        std::memset(&header, 0, sizeof(header));
        header.insnum = 128;
        header.smpnum = 2048;
        header.mainvol = 255;
        header.channum = (zp_uword)numChannels;
        header.freqtab = 1;
        header.bpm = 125;
        header.tempo = 6;
        header.ordnum = 1;
        header.patnum = 0;
        header.restart = 0;
        freeSongMessage();
        for (int i = 0; i < numChannels; i++)
            header.pan[i] = (i & 1) ? 192 : 64;
    }

    // Set whichever parts were cleared, since the type is now XM in each case.
    header.flags = HeaderFlags::XMDefaults;
}

// The pool keeps the block and the caller just borrows it. The first gap is reused before the
// table grows: with entries A, null, C the new block takes slot 1.
zp_ubyte* XModule::allocSampleMem(unsigned int size)
{
    int slot = -1;
    for (int i = 0; i < samplePoolCount; i++)
        if (!samplePool[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        // A full table refuses the block; writing past it would corrupt the module.
        if (samplePoolCount >= MAXSAMPLEPOOLENTRIES)
            return nullptr;
        slot = samplePoolCount++;
    }
    zp_ubyte* data = TXMSample::allocPaddedMem(size);
    // A failed allocation stores null, which leaves the slot as a gap for a later call.
    samplePool[slot] = data;
    return data;
}

// A block the pool does not list is not freed; assertFound says whether that counts as a
// programming error.
void XModule::freeSampleMem(zp_ubyte* data, bool assertFound)
{
    bool found = false;
    if (data) {
        bool freed = false;
        for (int i = 0; i < samplePoolCount; i++) {
            if (samplePool[i] != data)
                continue;
            // Should the block be listed twice, both entries are emptied but the memory is freed
            // once.
            if (!freed) {
                TXMSample::freePaddedMem(data);
                freed = true;
            }
            samplePool[i] = nullptr;
            found = true;
            // The count shrinks just for the last entry, since lowering it for another would drop
            // a live block from the pool.
            if (i == samplePoolCount - 1) {
                samplePoolCount--;
                break;
            }
        }
    } else if (samplePoolCount > 0 && !samplePool[samplePoolCount - 1]) {
        // Null gives back one empty entry at the end, such as a failed allocSampleMem can leave
        // behind.
        samplePoolCount--;
        found = true;
    }
    if (assertFound)
        ZP_ASSERT(found);
}

// On true the pool owns the block and will free it, so it must come from allocPaddedMem. On false
// the caller still owns it.
bool XModule::insertSamplePtr(zp_ubyte* data)
{
    if (!data)
        return false;
    int slot = -1;
    // The scan goes on past the first gap, because the block may already be listed further along.
    for (int i = 0; i < samplePoolCount; i++) {
        if (samplePool[i] == data)
            return true;    // owned already; a second entry would free it twice
        if (slot < 0 && !samplePool[i])
            slot = i;
    }
    if (slot < 0) {
        if (samplePoolCount >= MAXSAMPLEPOOLENTRIES)
            return false;
        slot = samplePoolCount++;
    }
    samplePool[slot] = data;
    return true;
}

// Hands the block back to the caller without freeing it. The entry becomes a gap and the count
// stays.
void XModule::removeSamplePtr(zp_ubyte* data)
{
    if (!data)
        return;
    for (int i = 0; i < samplePoolCount; i++)
        if (samplePool[i] == data)
            samplePool[i] = nullptr;
}

// The references let one function serve every envelope list. Growing moves the list, so pointers
// from getEnvelope are stale after a call, and the envelope passed in must not lie in the list
// itself.
bool XModule::addEnvelope(TEnvelope*& envs, const TEnvelope& envelope, zp_uint32& numEnvsAllocated,
                          zp_uint32& numEnvs)
{
    if (!envs) {
        envs = new (std::nothrow) TEnvelope[8];
        if (!envs)
            return false;
        numEnvsAllocated = 8;
        numEnvs = 0;
    } else if (numEnvs >= numEnvsAllocated) {
        // The ninth envelope finds 8 of 8 used and moves the list to room for 16. If that fails,
        // the old list is untouched.
        TEnvelope* grown = new (std::nothrow) TEnvelope[numEnvsAllocated + 8];
        if (!grown)
            return false;
        // A byte copy is enough as long as TEnvelope owns no memory.
        std::memcpy(grown, envs, sizeof(TEnvelope) * numEnvs);
        delete[] envs;
        envs = grown;
        numEnvsAllocated += 8;
    }
    envs[numEnvs++] = envelope;
    return true;
}

const TEnvelope* XModule::getEnvelope(zp_sint32 list, zp_uint32 index) const
{
    const TEnvelope* envs = nullptr;
    switch (list) {
    case EnvelopeListVolume: envs = venvs; break;
    case EnvelopeListPanning: envs = penvs; break;
    case EnvelopeListFrequency: envs = fenvs; break;
    case EnvelopeListVibrato: envs = vibenvs; break;
    case EnvelopeListPitchFilter: envs = pfenvs; break;
    default: return nullptr;
    }
    // The index is unsigned, so a negative one passed in becomes huge and is refused with null.
    return envs != nullptr && index < getNumEnvelopes(list) ? &envs[index] : nullptr;
}

TEnvelope* XModule::getEnvelope(zp_sint32 list, zp_uint32 index)
{
    // Casting const away is allowed because this object is not const here.
    return const_cast<TEnvelope*>(static_cast<const XModule*>(this)->getEnvelope(list, index));
}

zp_uint32 XModule::getNumEnvelopes(zp_sint32 list) const
{
    switch (list) {
    case EnvelopeListVolume: return numVEnvs;
    case EnvelopeListPanning: return numPEnvs;
    case EnvelopeListFrequency: return numFEnvs;
    case EnvelopeListVibrato: return numVibEnvs;
    case EnvelopeListPitchFilter: return numPFEnvs;
    default: return 0;
    }
}

// The old message is gone even if the new allocation fails. Zero filling makes the new one read as
// empty text.
char* XModule::allocateSongMessage(unsigned int size)
{
    freeSongMessage();
    message = new (std::nothrow) char[size ? size : 1];
    if (!message)
        return nullptr;
    std::memset(message, 0, size ? size : 1);
    messageSize = size;
    return message;
}

void XModule::addSongMessageLine(const char* line)
{
    if (!message && !allocateSongMessage(512))
        return;
    // Bounded by messageSize, because a message may fill its buffer without a closing zero.
    const size_t textLen = strnlen(message, messageSize);
    const size_t lineLen = std::strlen(line);
    // Covers the separator and the closing zero, with two bytes to spare: 500 characters plus a
    // line of 20 need 524, so a 512-byte buffer grows.
    const size_t needed = textLen + lineLen + 4;
    if (messageSize < needed) {
        char* grown = new (std::nothrow) char[needed];
        // Without memory the line is dropped and the earlier text stays.
        if (!grown)
            return;
        std::memset(grown, 0, needed);
        std::memcpy(grown, message, textLen);
        delete[] message;
        message = grown;
        messageSize = (zp_uint32)needed;
        messageCursor = nullptr;
    }
    char* end = message + textLen;
    // The carriage return goes between lines, so the first line gets none before it.
    if (textLen)
        *end++ = 13;
    std::memcpy(end, line, lineLen);
    end[lineLen] = 0;
}

// Copies a fixed-width field into a terminated string and trims its end. dst needs len + 1 bytes,
// since a full field puts the zero at dst[len]; src needs no terminator within len.
void XModule::convertStr(char* dst, const char* src, int len, bool filter)
{
    if (len <= 0) {
        if (len == 0)
            dst[0] = 0;
        return;
    }
    std::memset(dst, 0, (size_t)len);
    for (int i = 0; i < len && src[i]; i++) {
        char c = src[i];
        // The signed comparison also turns bytes from 0x80 up into blanks.
        if (filter && (signed char)c < 32)
            c = ' ';
        dst[i] = c;
    }
    int end = len;
    // With the filter, "AB", a control byte and a space become "AB" and two blanks, then "AB".
    // Bytes from 0x80 up count as negative and are trimmed here too, even unfiltered.
    while (end > 0 && (signed char)dst[end - 1] <= 32)
        end--;
    dst[end] = 0;
}

void XModule::setDefaultPanning()
{
    // Needs channum set beforehand: 4 channels get 64, 192, 64, 192, and later entries keep their
    // values.
    const int n = header.channum < 256 ? header.channum : 256;
    for (int i = 0; i < n; i++)
        header.pan[i] = (i & 1) ? 192 : 64;
}
