// The document behind one open module: it owns the module and the three
// editing models that work on it, keeps the file name and save format, tracks
// unsaved changes, and presents every instrument as exactly 16 sample slots
// (instrument i owns the module samples 16 i .. 16 i + 15). Every song it holds
// is an XM in memory; patterns it hands out are 32 channels wide. Whenever it
// reallocates data the audio thread may be reading, it suspends its player.
#pragma once

#include "core/KwString.h"
#include "document/AtomicSave.h"
#include "document/EditorBase.h"
#include "module/XModule.h"

#include "pattern/PatternEditorTools.h"

class PatternEditor;
class SampleEditor;
class EnvelopeEditor;
class ModuleServices;
class PlayerCriticalSection;
class XIInstrument;

class ModuleEditor
{
public:
    enum ModSaveTypes
    {
        ModSaveTypeDefault = -1,   // the stored name as it stands
        ModSaveTypeXM = 0,
        ModSaveTypeMOD = 1
    };

    enum SampleFormatTypes
    {
        SampleFormatTypeWAV = 0,
        SampleFormatTypeIFF = 1
    };

    enum Frequencies
    {
        FrequenciesAmiga = 0,
        FrequenciesLinear = 1
    };

    enum PanConversionTypes
    {
        PanConversionE8xTo8xx = 0,
        PanConversion80xTo8xx = 1,
        PanConversionRemoveE8x = 2,
        PanConversionRemove8xx = 3
    };

    static constexpr int MaxInstruments = 255;
    static constexpr int SlotsPerInstrument = 16;
    static constexpr int MappedNotes = 96;
    // The piano's mark for a note that plays nothing.
    static constexpr zp_ubyte NoSample = 255;

    // The editor's view of one module instrument.
    struct EditorInstrument
    {
        TXMInstrument* moduleInstrument;
        zp_sint32 numUsedSamples;
        zp_sint32 usedSamples[16];
        zp_ubyte noteToSlot[96];
        zp_sint32 volumeEnvelope;   // index in the module's list, -1 none
        zp_sint32 panningEnvelope;
        zp_uword fadeout;           // half the samples' value; 0x7FFF stands for 0xFFFF
        zp_ubyte vibratoType;
        zp_ubyte vibratoSweep;
        zp_ubyte vibratoDepth;      // half the samples' value
        zp_ubyte vibratoRate;

        void clear();
    };

    // The document's listener on its three editing models.
    class ChangesListener : public EditorBase::EditorNotificationListener
    {
    public:
        explicit ChangesListener(ModuleEditor& owner) : moduleEditor(owner) {}
        void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override;

    private:
        ModuleEditor& moduleEditor;
    };

    ModuleEditor();
    ~ModuleEditor();

    ModuleEditor(const ModuleEditor&) = delete;
    ModuleEditor& operator=(const ModuleEditor&) = delete;

    // --- The document --------------------------------------------------------

    XModule* getModule() const { return module; }
    PatternEditor* getPatternEditor() const { return patternEditor; }
    SampleEditor* getSampleEditor() const { return sampleEditor; }
    EnvelopeEditor* getEnvelopeEditor() const { return envelopeEditor; }
    ModuleServices* getModuleServices() const { return moduleServices; }

    // The tab manager connects the document to its player's section.
    void setPlayerCriticalSection(PlayerCriticalSection* section) { playerCriticalSection = section; }
    PlayerCriticalSection* getPlayerCriticalSection() const { return playerCriticalSection; }

    bool createNewSong(zp_uword numChannels = 8);
    void createEmptySong(bool clearPatterns, bool clearInstruments, zp_sint32 numChannels);
    // False when the file is missing, no reader takes it, it holds more than
    // 32 channels or 255 instruments, or it cannot be converted to XM: the
    // document is then as it was. preferredFileName names the document when
    // fileName is a temporary file an archive was unpacked to.
    bool openSong(const char* fileName, const char* preferredFileName = nullptr);
    // Writes beside the target and replaces it only when everything was
    // written; the name, type and changed flag follow only on success. The
    // name becomes fileName as written, so that the name shown is the file.
    bool saveSong(const char* fileName, ModSaveTypes saveType = ModSaveTypeXM);
    // Whether writing fileName would replace an existing file other than the
    // one the document was loaded from or last wrote, as it was then (the
    // name of a converted or unpacked song is made up, and another song may
    // have it; another program may have written the song's own file since).
    bool wouldReplaceAnotherFile(const char* fileName) const;
    // The crash handler's backup: XM, leaving name, type and changed alone.
    zp_sint32 saveBackup(const char* fileName);

    KwString getModuleFileNameFull(ModSaveTypes saveType = ModSaveTypeDefault);
    KwString getModuleFileName(ModSaveTypes saveType = ModSaveTypeDefault);
    // Appends the extension of the save type (doubling one that is there
    // unless asked to cut it first; a name that has it in any case is kept).
    void adjustExtension(bool removeOldExtension = false);
    ModSaveTypes getSaveType() const { return saveType; }

    bool isEmpty() const;
    static KwString getTempFilename();

    // Forward to the player's counted section: only the outermost leave
    // resumes the player.
    void enterCriticalSection();
    void leaveCriticalSection();

    bool hasChanged() const { return changed; }
    void setChanged(bool value) { changed = value; }

    // --- Editor instrument table ---------------------------------------------

    void buildInstrumentTable();
    void convertInstrument(zp_sint32 i);
    void validateInstruments();
    zp_ubyte* getSampleTable(zp_sint32 i);
    bool updateSampleTable(zp_sint32 i, const zp_ubyte* noteToSlot);
    bool updateInstrumentData(zp_sint32 i);
    // kind 0 the volume, 1 the panning envelope of the slot's sample; the
    // index in the module's list (XModule::getEnvelope), -1 none.
    void reloadEnvelope(zp_sint32 i, zp_sint32 slot, zp_sint32 kind);
    zp_sint32 getEnvelopeIndex(zp_sint32 i, zp_sint32 slot, zp_sint32 kind);
    void reloadSample(zp_sint32 i, zp_sint32 slot);
    zp_sint32 allocateInstrument();
    bool freeInstrument();
    TXMSample* getFirstSampleInfo();
    TXMSample* getNextSampleInfo();
    bool clearSample(zp_sint32 sample);
    bool clearSample(zp_sint32 i, zp_sint32 slot);
    zp_sint32 allocateSample(zp_sint32) { return 0; }
    void freeSample(zp_sint32) {}
    EditorInstrument* getInstrumentInfo(zp_sint32 i);

    // --- Order list, song settings and names ---------------------------------

    void increaseSongLength();
    void decreaseSongLength();
    void increaseRepeatPos();
    void decreaseRepeatPos();
    void setNumOrders(zp_sint32 n);
    zp_sint32 getOrderPosition(zp_sint32 pos) const { return module->header.ord[pos]; }
    void increaseOrderPosition(zp_sint32 pos);
    void decreaseOrderPosition(zp_sint32 pos);
    bool insertNewOrderPosition(zp_sint32 pos);
    bool seqCurrentOrderPosition(zp_sint32 pos, bool clone = false);
    void deleteOrderPosition(zp_sint32 pos);
    bool isEditingOrderPosition(zp_sint32 pos) const;
    void setNumChannels(zp_uint32 n);
    void setFrequency(Frequencies f);
    void setTitle(const char* text, zp_uint32 length);
    void setInstrumentName(zp_sint32 i, const char* text, zp_uint32 length);
    void setCurrentSampleName(const char* text, zp_uint32 length);
    void setSampleName(zp_sint32 i, zp_sint32 slot, const char* text, zp_uint32 length);
    void getTitle(char* buffer, zp_uint32 length) const;
    void getInstrumentName(zp_sint32 i, char* buffer, zp_uint32 length) const;
    void getSampleName(zp_sint32 i, zp_sint32 slot, char* buffer, zp_uint32 length) const;
    static void insertText(char* field, const char* text, zp_sint32 max);
    zp_sint32 panConvertSong(PanConversionTypes type);

    // --- Instrument and sample files and slots -------------------------------

    bool insertXIInstrument(zp_sint32 i, const XIInstrument* instrument);
    XIInstrument* extractXIInstrument(zp_sint32 i);
    bool loadInstrument(const char* fileName, zp_sint32 i);
    bool saveInstrument(const char* fileName, zp_sint32 i);
    bool zapInstrument(zp_sint32 i);
    static bool copyInstrument(ModuleEditor& dstModule, zp_sint32 dstIndex, ModuleEditor& srcModule,
                               zp_sint32 srcIndex);
    static bool swapInstruments(ModuleEditor& dstModule, zp_sint32 dstIndex, ModuleEditor& srcModule,
                                zp_sint32 srcIndex);
    static bool copySample(ModuleEditor& dstModule, zp_sint32 dstInsIndex, zp_sint32 dstIndex,
                           ModuleEditor& srcModule, zp_sint32 srcInsIndex, zp_sint32 srcIndex);
    static bool swapSamples(ModuleEditor& dstModule, zp_sint32 dstInsIndex, zp_sint32 dstIndex,
                            ModuleEditor& srcModule, zp_sint32 srcInsIndex, zp_sint32 srcIndex);
    bool loadSample(const char* fileName, zp_sint32 i, zp_sint32 slot, zp_sint32 channel = -1,
                    const char* preferredFileName = nullptr);
    bool saveSample(const char* fileName, zp_sint32 i, zp_sint32 slot, SampleFormatTypes format);
    // What a file of that format cannot keep of the slot's sample
    // (SampleLoaderIFF::ValuesLost; a WAV file keeps all).
    zp_sint32 getSampleValuesLost(zp_sint32 i, zp_sint32 slot, SampleFormatTypes format) const;
    zp_sint32 getNumSampleChannels(const char* fileName);
    const char* getNameOfSampleChannel(const char* fileName, zp_sint32 channel);
    void finishSamples();
    const KwString& getInstrumentFileName(zp_sint32 i);
    const KwString& getSampleFileName(zp_sint32 i, zp_sint32 slot);
    // The proposals with the extension (its dot included) of the format a
    // save writes: a name that has it in any case keeps it, so that the
    // sample loaded from KICK.WAV is proposed as KICK.WAV, not as a KICK.wav
    // beside it.
    KwString getInstrumentFileName(zp_sint32 i, const KwString& extension);
    KwString getSampleFileName(zp_sint32 i, zp_sint32 slot, const KwString& extension);

    // --- Patterns, song-wide tools and clean-ups -----------------------------

    TXMPattern* getPattern(zp_sint32 index, bool cleanUnused = true);
    static bool allocatePattern(TXMPattern* pattern);
    void cleanUnusedPatterns();
    void reloadCurrentPattern();
    // The clean-ups below fill newIndex, when given, with where each old
    // pattern (XModule::MAXPATTERNS entries), instrument (MaxInstruments)
    // or sample (XModule::MAXSAMPLES) went: its new number, -1 when it was
    // removed. The current pattern follows its pattern.
    zp_sint32 removeUnusedPatterns(bool evaluate, zp_sint32* newIndex = nullptr);
    // Instrument numbers of cells are 1-based; the result counts changed cells.
    zp_sint32 insRemapSong(zp_sint32 oldInstrument, zp_sint32 newInstrument);
    zp_sint32 noteTransposeSong(const PatternEditorTools::TransposeParameters& parameters, bool evaluate);
    zp_sint32 fillOperands(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    zp_sint32 zeroOperands(const PatternEditorTools::OperandOptimizeParameters& parameters, bool evaluate);
    zp_sint32 relocateCommands(const PatternEditorTools::RelocateParameters& parameters, bool evaluate);
    zp_sint32 removeUnusedInstruments(bool evaluate, bool remap, zp_sint32* newIndex = nullptr);
    zp_sint32 removeUnusedSamples(bool evaluate, zp_sint32* newIndex = nullptr);
    void optimizeSamples(bool convertTo8Bit, bool minimize, zp_sint32& numConverted, zp_sint32& numMinimized,
                         bool evaluate);

    // The owner keeps these.
    zp_sint32 currentOrderIndex;
    zp_sint32 currentPatternIndex;
    zp_sint32 currentInstrumentIndex;
    zp_sint32 currentSampleIndex;
    zp_sint32 currentCursorPosition[3];   // channel, row, inner position

private:
    // What an operation replaced without a step of its own loses its undo
    // steps (they would put the old data back); every other object keeps
    // its own. An instrument's are those of its 16 samples and its two
    // envelopes.
    void forgetInstrumentUndo(zp_sint32 i);
    void forgetSampleUndo(zp_sint32 sample);
    bool isPatternEmpty(const TXMPattern& pattern) const;
    // The module's sample in an instrument's slot, -1 out of range.
    zp_sint32 slotSampleIndex(zp_sint32 i, zp_sint32 slot) const;
    // The characters of the instrument's or slot's sample's name that may
    // stand in a file name, extension included; empty out of range.
    KwString instrumentNameCharacters(zp_sint32 i) const;
    KwString sampleNameCharacters(zp_sint32 i, zp_sint32 slot) const;
    bool isPatternUsed(zp_sint32 index) const;
    zp_sint32 findFreeEnvelope(bool panning, zp_sint32 firstSampleNumber);
    // The loaded song becomes the document's: table, patterns, name, type,
    // and its own file (an archive it was unpacked from).
    void takeLoadedSong(const char* name, bool unpacked, bool isMOD, const AtomicSave::FileIdentity& own);

    XModule* module;
    PatternEditor* patternEditor;
    SampleEditor* sampleEditor;
    EnvelopeEditor* envelopeEditor;
    ChangesListener* changesListener;
    ModuleServices* moduleServices;
    PlayerCriticalSection* playerCriticalSection;
    bool changed;
    KwString moduleFileName;
    // The file the document was loaded from or last wrote; none after new.
    AtomicSave::FileIdentity ownFile;
    KwString sampleFileName;
    KwString instrumentFileName;
    ModSaveTypes saveType;
    EditorInstrument* instruments;
    zp_sint32 lastRequestedPatternIndex;
    zp_sint32 sampleIterator;
};
