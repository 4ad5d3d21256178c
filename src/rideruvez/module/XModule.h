// The module in memory: header, order list, instruments, samples and their
// memory, patterns, envelopes and the song message.
#pragma once

#include "module/BasicTypes.h"
#include "module/Effects.h"
#include "module/XMFile.h"

// The bits of TXMHeader::flags: how the players treat the song where the
// trackers that made its format differ. A reader sets the bits of its format,
// the players test them; songs and tests rely on the values.
namespace HeaderFlags {

constexpr zp_uint32 VolumeSlidesOnFirstTick = 0x01;        // volume slides act on tick 0 as well
constexpr zp_uint32 NoteCutZeroIgnored = 0x02;             // a note cut with operand 0 does nothing
constexpr zp_uint32 ST3VolumeSlides = 0x04;                // volume slides of 0x05 and 0x06 as in Scream Tracker
constexpr zp_uint32 ArpeggioSetsPeriod = 0x08;             // arpeggio sets the period instead of offsetting it
constexpr zp_uint32 AutoModeFT2 = 0x10;                    // automatic play mode: FastTracker 2 behaviour
constexpr zp_uint32 VolumeColumnVibratoKeepsPitch = 0x20;  // volume-column vibrato leaves its last pitch in place
constexpr zp_uint32 ArpeggioNoteLimit = 0x40;              // arpeggio notes stop at 96 (relative note counted)
constexpr zp_uint32 SharedSlotMemory = 0x80;               // both effect slots share tone-portamento and vibrato memory
constexpr zp_uint32 EnvelopesPerBeat = 0x100;              // envelopes with their own speed step once per beat
constexpr zp_uint32 AutoModePT = 0x200;                    // automatic play mode: ProTracker behaviour
constexpr zp_uint32 AutoModeST3Instruments = 0x400;        // automatic play mode: Scream Tracker 3 instrument handling
constexpr zp_uint32 AutoModePTInstrumentSwap = 0x800;      // automatic play mode: ProTracker instrument swap
constexpr zp_uint32 GlobalVolumeSlidesBy2 = 0x1000;        // global-volume slides move in steps of 2
// Vibrato, tremolo and panbrello at half depth, and acting on tick 0 too.
constexpr zp_uint32 HalvedModulationFromFirstTick = 0x2000;
constexpr zp_uint32 NoEnvelopeRestartOnPortamento = 0x4000; // a note under tone portamento keeps its envelopes running
constexpr zp_uint32 SharedPortamentoMemory = 0x8000;       // portamento up/down share memory with tone portamento
constexpr zp_uint32 TempoSlides = 0x10000;                 // a tempo below 0x20 slides the BPM
// Pattern loops as ModPlug Tracker plays them: one loop at a time over all
// channels, a loop start kept when its loop ends, the counts dropped by a
// break or jump to another order.
constexpr zp_uint32 ModPlugPatternLoops = 0x20000;

// XM songs and new songs.
constexpr zp_uint32 XMDefaults = AutoModeFT2 | VolumeColumnVibratoKeepsPitch | ArpeggioNoteLimit | SharedSlotMemory;
static_assert(XMDefaults == 0xF0, "the XM bits are part of the song format handling");

} // namespace HeaderFlags

// What XModule::isPTCompatible answers: 0 when the song fits the MOD format,
// else the first reason found (1 to 5, the low bits), with a bit for each
// value the song holds that a MOD file cannot keep (alone when nothing else
// is lost).
namespace PTCompatibility {

constexpr zp_sint32 Reasons = 0x0F;
constexpr zp_sint32 InitialTempoLost = 0x10;   // the initial speed or BPM
constexpr zp_sint32 RepeatPositionLost = 0x20; // MOD files carry none
constexpr zp_sint32 SampleNamesLost = 0x40;    // a sample named otherwise than its instrument
constexpr zp_sint32 FinetunesRounded = 0x80;   // a finetune between MOD's sixteen

// Everything a MOD file of the song would lose: every reason (bit 1 << r for
// reason r), the values (the bits above), and the semitones the notes of each
// of the 31 MOD samples would move (the writer keeps no relative note).
struct Losses
{
    zp_sint32 reasons = 0;
    zp_sint32 values = 0;
    zp_sint32 semitones[31] = {};
};

} // namespace PTCompatibility

struct TXMHeader
{
    char sig[17];              // not terminated
    char name[32];             // not necessarily terminated
    zp_ubyte whitespace;
    char tracker[32];
    zp_uword ver;
    zp_uint32 hdrsize;
    zp_uword ordnum;
    zp_uword restart;
    zp_uword channum;
    zp_uword patnum;
    zp_uword insnum;
    zp_uword smpnum;
    zp_uword volenvnum;
    zp_uword panenvnum;
    zp_uword frqenvnum;
    zp_uword vibenvnum;
    zp_uword pfenvnum;
    zp_uword freqtab;          // bit 0: linear frequency table
    zp_ubyte uppernotebound;
    zp_sbyte relnoteshift;
    zp_uint32 flags;           // HeaderFlags
    zp_uword tempo;            // ticks per row
    zp_uword bpm;
    zp_uword mainvol;          // 0..255
    zp_ubyte ord[256];
    zp_ubyte pan[256];
};

// Sample data is the middle of a block: a 28-byte head, the data, a 16-byte
// tail. The head keeps the allocated size and the loop-guard state; head and
// tail hold the guard values the mixer reads around the data.
struct TXMSample
{
    static constexpr unsigned int PaddedHeadSize = 28;
    static constexpr unsigned int PaddedTailSize = 16;

    // Bits of `flags`.
    static constexpr zp_ubyte TakesVolume = 0x01;         // a new note takes `vol`
    static constexpr zp_ubyte TakesPanning = 0x02;        // a new note takes `pan`
    static constexpr zp_ubyte TakesChannelVolume = 0x04;  // `vol` once more as the channel volume
    static constexpr zp_ubyte TakesOwnVolume = 0x08;      // `res` as the sample's own volume (Impulse-style)
    static constexpr zp_ubyte ITAutoVibrato = 0x10;       // Impulse-style auto-vibrato

    zp_uint32 samplen;         // in samples, not bytes
    zp_uint32 loopstart;
    zp_uint32 looplen;
    zp_ubyte flags;            // which defaults a new note takes: the bits below
    zp_ubyte vol;              // 0..255
    zp_sbyte finetune;
    zp_ubyte type;             // bits 0-1 loop mode, 0x10 16-bit, 0x20 MOD marker
    zp_ubyte pan;
    zp_sbyte relnote;
    zp_uword venvnum;          // 1-based envelope indices, 0 none
    zp_uword penvnum;
    zp_uword fenvnum;
    zp_uword vibenvnum;
    zp_uword pfenvnum;
    zp_ubyte vibtype;
    zp_ubyte vibsweep;
    zp_ubyte vibdepth;
    zp_ubyte vibrate;
    zp_uword volfade;
    zp_ubyte res;              // XM: 0xAD marks ADPCM data
    zp_sword freqadjust;
    char name[32];
    zp_ubyte* sample;

    bool is16Bit() const { return (type & 0x10) != 0; }
    zp_ubyte loopType() const { return type & 3; }

    // A block that belongs to no module; free it with freePaddedMem.
    static zp_ubyte* allocPaddedMem(unsigned int size);
    static void freePaddedMem(zp_ubyte* data);
    // The data size the block was made with.
    static zp_uint32 getPaddedMemSize(const zp_ubyte* data);

    // Repairs the loop and prepares the guard values around the data.
    void postProcessSamples();
    // Blends the seam of an 8-bit forward loop (669 and PLM songs).
    void smoothLooping();
    // Puts the values the guard replaced back into the data.
    void restoreLoopArea();
    void restoreOriginalState();

    // The sample's own values, as if there were no guard.
    int getSampleValue(unsigned int index) const;
    void setSampleValue(unsigned int index, int value);
    // At this sample's width, on another buffer. The read gives 8-bit data
    // as unsigned bytes.
    int getSampleValue(zp_ubyte* data, unsigned int index) const;
    void setSampleValue(zp_ubyte* buffer, unsigned int index, int value) const;
};

struct TXMInstrument
{
    // A bit of `flags`: the notes take `volfade`, not their sample's.
    static constexpr zp_uword OwnFadeout = 0x02;

    zp_uint32 size;
    char name[32];
    zp_ubyte type;
    zp_uword samp;
    zp_uint32 shsize;
    zp_sword snum[120];        // sample index per note, -1 none
    zp_uword flags;
    zp_ubyte notemap[120];     // note played per note, 255 unchanged
    zp_uword volfade;
    zp_uword venvnum;
    zp_uword penvnum;
    zp_uword fenvnum;
    zp_uword vibenvnum;
    zp_uword pfenvnum;
    zp_uword vol;
    zp_ubyte ifc;
    zp_ubyte ifr;
};

struct TXMPattern
{
    zp_uint32 len;
    zp_ubyte ptype;
    zp_uword rows;
    zp_ubyte effnum;           // effect slots per cell
    zp_ubyte channum;
    zp_uword patsize;
    // rows x channum cells of 2 x (effnum + 1) bytes: note, instrument, then
    // (effect, operand) per slot.
    zp_ubyte* patdata;

    TXMPattern();
    TXMPattern(const TXMPattern& other);
    ~TXMPattern();
    TXMPattern& operator=(const TXMPattern& other);

    zp_uint32 getCellSize() const { return 2u * (effnum + 1u); }
    zp_uint32 getDataSize() const { return (zp_uint32)rows * channum * getCellSize(); }
    // Frees the cells and zeroes every field.
    void clear();

    // Run-length packing of the cell data (pattern undo).
    zp_sint32 compress(zp_ubyte* buffer) const;
    zp_sint32 decompress(zp_ubyte* buffer, zp_sint32 length);

    // Pattern (.XP) and track (.XT) files; defined with the native writers.
    bool saveExtendedPattern(const char* path) const;
    bool saveExtendedTrack(const char* path, unsigned int channel) const;
    bool loadExtendedPattern(const char* path);
    bool loadExtendedTrack(const char* path, unsigned int channel);
};

struct TEnvelope
{
    zp_uword env[256][2];      // (x ticks, y 0..256)
    zp_ubyte num;
    zp_ubyte sustain;
    zp_ubyte sustainEnd;
    zp_ubyte loops;
    zp_ubyte loope;
    zp_ubyte type;             // bit 0 on, 1 sustain, 2 loop, 3 loop while held, 4 sustain loop
    zp_ubyte speed;
};

class XModule
{
public:
    static constexpr int MAXINSTRUMENTS = 256;
    static constexpr int MAXSAMPLES = 4096;
    static constexpr int MAXPATTERNS = 256;
    static constexpr int MAXORDERS = 256;
    static constexpr int MAXROWS = 256;
    static constexpr int MAXSAMPLEPOOLENTRIES = 4096;
    static constexpr int MAXSAMPLESPERINSTRUMENT = 16;
    // The pattern record keeps its channel count in a byte.
    static constexpr int MAXCHANNELS = 255;
    static constexpr int IdentifyBufferSize = 2048;

    enum ModuleTypes
    {
        ModuleTypeUnknown = -1,
        ModuleType669 = 1,
        ModuleTypeAMF = 2,
        ModuleTypeAMS = 3,
        ModuleTypeCBA = 4,
        ModuleTypeDBM = 5,
        ModuleTypeDIGI = 6,
        ModuleTypeDSM = 7,
        ModuleTypeDSm = 8,
        ModuleTypeDTM1 = 9,
        ModuleTypeDTM2 = 10,
        ModuleTypeFAR = 11,
        ModuleTypeGDM = 12,
        ModuleTypeGMC = 13,
        ModuleTypeIMF = 14,
        ModuleTypeIT = 15,
        ModuleTypeMDL = 16,
        ModuleTypeMOD = 17,
        ModuleTypeMTM = 18,
        ModuleTypeMXM = 19,
        ModuleTypeOKT = 20,
        ModuleTypePLM = 21,
        ModuleTypePSM = 22,
        ModuleTypePTM = 23,
        ModuleTypeS3M = 24,
        ModuleTypeSTM = 25,
        ModuleTypeSFX = 26,
        ModuleTypeUNI = 27,
        ModuleTypeULT = 28,
        ModuleTypeXM = 29
    };

    // The envelope lists, in the order of the samples' envelope numbers.
    enum EnvelopeLists
    {
        EnvelopeListVolume = 0,        // venvs
        EnvelopeListPanning = 1,       // penvs
        EnvelopeListFrequency = 2,     // fenvs
        EnvelopeListVibrato = 3,       // vibenvs
        EnvelopeListPitchFilter = 4,   // pfenvs
        NumEnvelopeLists = 5
    };

    // Format flags of loadSample; several may be combined.
    enum
    {
        SampleDataDelta = 0x01,
        SampleDataUnsigned = 0x02,     // u - 128 / u - 32768 (UnsignedFlip8, UnsignedFlip16)
        SampleData16Bit = 0x04,
        SampleDataMDLPacked = 0x08,
        SampleDataByteDelta = 0x10,
        SampleDataBigEndian = 0x20,
        SampleDataITPacked = 0x40,
        SampleDataIT215Packed = 0x80,
        SampleDataADPCM = 0x100
    };

    // A module reader.
    class LoaderInterface
    {
    public:
        virtual ~LoaderInterface() {}
        // On the first 2048 bytes of a file (zero-filled beyond a shorter one)
        // and the file's size from the module's first byte: the reader's type
        // string, or null. Only what the file holds counts: a file too short
        // for the header its head seems to begin is no module of the format.
        virtual const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize) = 0;
        // The stream stands at the module's start. Results::Success, Corrupt
        // (or OutOfMemory) or Unsupported.
        virtual zp_sint32 load(XMFileBase& f, XModule* module) = 0;
    };

    // The registry of readers, in recognition order; built for one
    // identification or load.
    class LoaderManager
    {
    public:
        struct TLoaderInfo
        {
            LoaderInterface* loader;
            ModuleTypes moduleType;
        };

        LoaderManager();
        ~LoaderManager();
        LoaderManager(const LoaderManager&) = delete;
        LoaderManager& operator=(const LoaderManager&) = delete;

        void registerLoader(LoaderInterface* loader, ModuleTypes type);
        TLoaderInfo* getFirstLoaderInfo();
        TLoaderInfo* getNextLoaderInfo();
        int getNumLoaders() const { return numLoaders; }

    private:
        TLoaderInfo* loaders;
        int numLoaders;
        int numAllocated;
        int index;
    };

    // A packed-sample decoder, made for one call of loadSample.
    class SampleLoader
    {
    public:
        explicit SampleLoader(XMFileBase& file) : f(file) {}
        virtual ~SampleLoader() {}
        // size: packed bytes, length: samples to produce. 0 or -1.
        virtual int load_sample_8bits(void* buffer, int size, int length) = 0;
        virtual int load_sample_16bits(void* buffer, int size, int length) = 0;

    protected:
        XMFileBase& f;
    };

    // Tables shared by the readers and writers.
    static const zp_uint32 periods[12];
    static const zp_uint32 sfinetunes[16];
    static const zp_sbyte modfinetunes[16];
    static const zp_ubyte validXMEffects[24];
    static const zp_uint32 numValidXMEffects;

    zp_sint32 type;            // ModuleTypes
    bool moduleLoaded;
    zp_ubyte* samplePool[MAXSAMPLEPOOLENTRIES];
    zp_sint32 samplePoolCount;
    char* messageCursor;
    zp_ubyte subSongPositions[256][2];   // (first, last) order position
    zp_sint32 numSubSongs;

    TXMHeader header;
    // Allocated once with the module and never moved: a record's address
    // stays valid while the module lives. What a record points to (sample
    // data, pattern cells) and the envelope lists below do move.
    TXMInstrument* const instr;
    TXMSample* const smp;
    TXMPattern* const phead;

    zp_uint32 messageSize;
    char* message;

    // The envelope lists grow by reallocation (addEnvelope): whoever keeps an
    // envelope keeps its list and index and asks getEnvelope when it reads.
    TEnvelope* venvs;
    zp_uint32 numVEnvsAllocated;
    zp_uint32 numVEnvs;
    TEnvelope* penvs;
    zp_uint32 numPEnvsAllocated;
    zp_uint32 numPEnvs;
    TEnvelope* fenvs;
    zp_uint32 numFEnvsAllocated;
    zp_uint32 numFEnvs;
    TEnvelope* vibenvs;
    zp_uint32 numVibEnvsAllocated;
    zp_uint32 numVibEnvs;
    TEnvelope* pfenvs;
    zp_uint32 numPFEnvsAllocated;
    zp_uint32 numPFEnvs;

    XModule();
    ~XModule();
    XModule(const XModule&) = delete;
    XModule& operator=(const XModule&) = delete;

    // Records, memory and text.
    bool cleanUp();
    void createEmptySong(bool clearPatterns = true, bool clearInstruments = true, int numChannels = 8);
    zp_ubyte* allocSampleMem(unsigned int size);
    void freeSampleMem(zp_ubyte* data, bool assertFound = true);
    // False when the pool is full; the caller then keeps the block.
    bool insertSamplePtr(zp_ubyte* data);
    void removeSamplePtr(zp_ubyte* data);
    static bool addEnvelope(TEnvelope*& envs, const TEnvelope& envelope, zp_uint32& numEnvsAllocated,
                            zp_uint32& numEnvs);
    // Entry index (0-based) of a list, or null past its end or for a list
    // that does not exist.
    TEnvelope* getEnvelope(zp_sint32 list, zp_uint32 index);
    const TEnvelope* getEnvelope(zp_sint32 list, zp_uint32 index) const;
    zp_uint32 getNumEnvelopes(zp_sint32 list) const;
    char* allocateSongMessage(unsigned int size);
    void addSongMessageLine(const char* line);
    static void convertStr(char* dst, const char* src, int len, bool filter);
    void setDefaultPanning();

    // Loading and validation.
    static const char* identifyModule(const zp_ubyte* buffer, zp_uint32 fileSize);
    zp_sint32 loadModule(XMFileBase& f, bool buildSubSongs = false);
    zp_sint32 loadModule(const char* path, bool buildSubSongs = false);
    bool validate();
    void removeOrderSkips();
    // newIndex, when given, gets where each of the MAXPATTERNS patterns went:
    // its new number, -1 when it was removed (every number itself when
    // nothing moved).
    zp_sint32 removeUnusedPatterns(bool evaluate, zp_sint32* newIndex = nullptr);
    static void fixEnvelopes(TEnvelope* envelopes, unsigned int count);

    // Sample data.
    // Unsigned data holds u - 128 (8 bits) or u - 32768 (16 bits), as every
    // other program plays it: the top bit flips, and the same flip writes a
    // value back.
    static constexpr zp_ubyte UnsignedFlip8 = 0x80;
    static constexpr zp_uword UnsignedFlip16 = 0x8000;
    static bool loadSample(XMFileBase& f, void* buffer, unsigned int size, unsigned int length, int flags);
    zp_sint32 loadModuleSample(XMFileBase& f, int index, int flags8 = 0, int flags16 = SampleData16Bit,
                               unsigned int size = 0);
    zp_sint32 loadModuleSamples(XMFileBase& f, int flags8 = 0, int flags16 = SampleData16Bit);
    void postProcessSamples(bool smoothLoops = false);

    // Analysis and conversion.
    static int getc4spd(int relnote, int finetune);
    // The 16.16 ratios behind it: entries 0..11 the semitones 2^(n/12), then
    // 128 finetune steps 2^(k/1536).
    static const zp_uint32* getRateTable();
    static void convertc4spd(unsigned int c4spd, signed char* finetune, signed char* relnote);
    static int amigaPeriodToNote(unsigned int period);
    static void convertXMVolumeEffects(zp_ubyte volume, zp_ubyte& effect, zp_ubyte& operand);
    // What a MOD file of the song would lose (PTCompatibility).
    zp_sint32 isPTCompatible();
    PTCompatibility::Losses lossesAsMOD();
    void postLoadAnalyser();

    // Volumes of XM and MOD (0..64) on the internal 0..255 scale and back.
    static zp_ubyte vol64to255(zp_uint32 volume);
    static zp_ubyte vol255to64(zp_uint32 volume);
    // One XM cell (note, instrument, volume, effect, operand) into the first
    // six bytes of an internal cell: note, instrument, slot 0 from the volume
    // column, slot 1 from the effect column.
    static void convertXMCell(const zp_ubyte* xmCell, zp_ubyte* cell);

    // Sub-songs and text queries; defined with the native formats.
    void buildSubSongTable();
    int getSubSongPosStart(int index) const;
    int getSubSongPosEnd(int index) const;
    int getFirstSongMessageLineLength();
    int getNextSongMessageLineLength();
    void getSongMessageLine(char* line);
    void getTitle(char* text, bool filter = true) const;
    void getTracker(char* text, bool filter = true) const;
    void getSignature(char* text, bool filter = true) const;

    // Writers; defined with the native formats.
    zp_sint32 saveExtendedModule(const char* path);
    zp_sint32 saveProtrackerModule(const char* path);
    // The values of the song the MOD writer cannot keep (PTCompatibility bits).
    zp_sint32 valuesLostAsMOD() const;
    // The semitones the notes of MOD sample i (0 to 30) would move.
    zp_sint32 semitonesMovedAsMOD(int i) const;
    zp_sint32 getNumUsedInstruments();
    zp_sint32 getNumUsedPatterns();

private:
    // Every reason the song fails the MOD check for (bit 1 << r for reason
    // r), and the one found first (1 to 5, or 0).
    zp_sint32 ptIncompatibilities(zp_sint32& first);
    void freeAllSampleMem();
    void freeEnvelopes();
    void freeSongMessage();
};
