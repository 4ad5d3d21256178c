// The document: construction, new, open and save, names and the player's
// suspension.
#include "document/ModuleEditor.h"

#include "config/TrackerConfig.h"
#include "core/KwAssert.h"
#include "document/AtomicSave.h"
#include "instrument/EnvelopeEditor.h"
#include "module/XMFile.h"
#include "pattern/PatternEditor.h"
#include "playback/ModuleServices.h"
#include "sample/SampleEditor.h"
#include "playback/PlayerCriticalSection.h"
#include "system/System.h"

#include <cstring>
#include <memory>

void ModuleEditor::EditorInstrument::clear()
{
    moduleInstrument = nullptr;
    numUsedSamples = 0;
    for (int k = 0; k < 16; k++)
        usedSamples[k] = -1;
    std::memset(noteToSlot, 0, sizeof noteToSlot);
    volumeEnvelope = -1;
    panningEnvelope = -1;
}

void ModuleEditor::ChangesListener::editorNotification(EditorBase* sender, EditorBase::EditorNotifications code)
{
    switch (code) {
    case EditorBase::NotifyCriticalEnter:
        moduleEditor.enterCriticalSection();
        break;
    case EditorBase::NotifyCriticalLeave:
        moduleEditor.leaveCriticalSection();
        break;
    case EditorBase::NotifyContentChanged:
        if (sender == moduleEditor.sampleEditor)
            moduleEditor.finishSamples();
        moduleEditor.changed = true;
        break;
    default:
        break;
    }
}

ModuleEditor::ModuleEditor()
    : currentOrderIndex(0),
      currentPatternIndex(0),
      currentInstrumentIndex(0),
      currentSampleIndex(0),
      module(nullptr),
      patternEditor(nullptr),
      sampleEditor(nullptr),
      envelopeEditor(nullptr),
      changesListener(nullptr),
      moduleServices(nullptr),
      playerCriticalSection(nullptr),
      changed(false),
      saveType(ModSaveTypeXM),
      instruments(new EditorInstrument[MaxInstruments]),
      lastRequestedPatternIndex(0),
      sampleIterator(-1)
{
    currentCursorPosition[0] = currentCursorPosition[1] = currentCursorPosition[2] = 0;
    for (int i = 0; i < MaxInstruments; i++) {
        instruments[i].clear();
        instruments[i].fadeout = 0;
        instruments[i].vibratoType = instruments[i].vibratoSweep = 0;
        instruments[i].vibratoDepth = instruments[i].vibratoRate = 0;
    }
    moduleFileName = TrackerConfig::untitledSong;
    adjustExtension(false);

    module = new XModule();
    createNewSong(8);

    changesListener = new ChangesListener(*this);

    patternEditor = new PatternEditor();
    patternEditor->addNotificationListener(changesListener);
    reloadCurrentPattern();

    sampleEditor = new SampleEditor();
    sampleEditor->addNotificationListener(changesListener);
    sampleEditor->attachSample(&module->smp[instruments[0].usedSamples[0]], module);

    envelopeEditor = new EnvelopeEditor();
    envelopeEditor->addNotificationListener(changesListener);
    envelopeEditor->detachEnvelope();

    moduleServices = new ModuleServices(*module);
}

ModuleEditor::~ModuleEditor()
{
    delete moduleServices;
    delete sampleEditor;
    delete patternEditor;
    delete envelopeEditor;
    delete changesListener;
    delete module;
    delete[] instruments;
}

bool ModuleEditor::createNewSong(zp_uword numChannels)
{
    module->createEmptySong(true, true, numChannels);
    changed = false;
    saveType = ModSaveTypeXM;
    moduleFileName = TrackerConfig::untitledSong;
    adjustExtension(false);
    ownFile = AtomicSave::FileIdentity();
    buildInstrumentTable();
    lastRequestedPatternIndex = 0;
    return true;
}

void ModuleEditor::createEmptySong(bool clearPatterns, bool clearInstruments, zp_sint32 numChannels)
{
    if (!module)
        return;
    enterCriticalSection();
    currentOrderIndex = 0;
    currentPatternIndex = 0;
    module->createEmptySong(clearPatterns, clearInstruments, numChannels);
    if (clearPatterns && clearInstruments) {
        changed = false;
        saveType = ModSaveTypeXM;
        moduleFileName = TrackerConfig::untitledSong;
        adjustExtension(false);
        ownFile = AtomicSave::FileIdentity();
    } else {
        changed = true;
    }
    buildInstrumentTable();
    lastRequestedPatternIndex = 0;
    leaveCriticalSection();
}

namespace {

// A temporary file made for one conversion; it goes on every path.
class TemporaryFile
{
public:
    TemporaryFile() : name(System::getTempFileName()) {}
    ~TemporaryFile()
    {
        if (!name.isEmpty())
            XMFile::remove(name.getStrBuffer());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isValid() const { return !name.isEmpty(); }
    const char* path() const { return name.getStrBuffer(); }

private:
    KwString name;
};

} // namespace

bool ModuleEditor::openSong(const char* fileName, const char* preferredFileName)
{
    if (!fileName || !XMFile::exists(fileName))
        return false;
    // Another name than the file read is the archive's it was unpacked from,
    // and the archive is the song's own file. Taken before the read: a
    // change while it is read is another program's.
    const bool unpacked = preferredFileName != nullptr && std::strcmp(preferredFileName, fileName) != 0;
    const char* ownName = unpacked ? preferredFileName : fileName;
    const AtomicSave::FileIdentity own = AtomicSave::identify(ownName);

    // The file is first read into a scratch module: a file that cannot become
    // the document's song must leave the document as it was.
    XModule* scratch = new XModule();
    bool usable = scratch->loadModule(fileName, false) == 0 &&
                  scratch->header.channum <= (zp_uword)TrackerConfig::numPlayerChannels &&
                  scratch->header.insnum <= MaxInstruments;
    const bool isXM = scratch->type == XModule::ModuleTypeXM;
    const bool isMOD = scratch->type == XModule::ModuleTypeMOD;

    // The MOD reader marks loops that start at 0 or 1 and end short of the
    // sample's end with bit 0x20, which the MOD writer reads; the XM round
    // trip keeps only bits 0x13, so the marks are carried over by hand.
    zp_ubyte loopMarks[MaxInstruments];
    std::memset(loopMarks, 0, sizeof loopMarks);
    if (usable && isMOD) {
        for (int i = 0; i < scratch->header.insnum; i++) {
            const zp_sint32 s = scratch->instr[i].snum[0];
            if (s >= 0 && s < XModule::MAXSAMPLES)
                loopMarks[i] = scratch->smp[s].type & 0x20;
        }
    }

    std::unique_ptr<TemporaryFile> converted;
    if (usable && !isXM) {
        converted.reset(new TemporaryFile());
        usable = converted->isValid() && scratch->saveExtendedModule(converted->path()) == 0;
        if (usable) {
            // The conversion must read back before the document takes it.
            XModule check;
            usable = check.loadModule(converted->path(), false) == 0;
        }
    }
    delete scratch;
    if (!usable)
        return false;

    const char* source = isXM ? fileName : converted->path();
    if (module->loadModule(source, false) != 0 ||
        module->header.channum > (zp_uword)TrackerConfig::numPlayerChannels) {
        createNewSong(8);
        return false;
    }
    if (isMOD) {
        for (int i = 0; i < module->header.insnum && i < MaxInstruments; i++) {
            const zp_sint32 s = module->instr[i].snum[0];
            if (s >= 0 && s < XModule::MAXSAMPLES && loopMarks[i])
                module->smp[s].type |= 0x20;
        }
    }
    takeLoadedSong(ownName, unpacked, isMOD, own);
    return true;
}

void ModuleEditor::takeLoadedSong(const char* name, bool unpacked, bool isMOD, const AtomicSave::FileIdentity& own)
{
    changed = false;
    buildInstrumentTable();
    for (int i = 0; i < module->header.patnum; i++)
        getPattern(i, false);
    // Saved back by this name whatever the browsing does to the working
    // directory later. A packed song's name is the archive's without the
    // archive's extension (tune.xm.gz holds tune.xm); a name that has the
    // format's extension in any case is the file itself (SONG.XM), any other
    // gets the format's in place of its own.
    const KwString path = System::makeAbsolutePath(KwString(name));
    moduleFileName = unpacked ? path.stripExtension() : path;
    saveType = isMOD ? ModSaveTypeMOD : ModSaveTypeXM;
    adjustExtension(true);
    ownFile = own;
}

bool ModuleEditor::wouldReplaceAnotherFile(const char* fileName) const
{
    const AtomicSave::FileIdentity target = AtomicSave::identify(fileName);
    // What is not a regular file is never replaced: the writer refuses it.
    if (!target.regular)
        return false;
    // Told by the file the name leads to, not by its letters (on a folder
    // that ignores case, SONG.xm is SONG.XM): another file that took the
    // name, and the own file another program rewrote in place or made anew
    // on a reused inode number, differ in identity, size or time.
    return !target.sameFile(ownFile);
}

namespace {

struct SaveJob
{
    XModule* module;
    ModuleEditor::ModSaveTypes type;
};

bool writeSong(const char* path, void* context)
{
    SaveJob* job = static_cast<SaveJob*>(context);
    if (job->type == ModuleEditor::ModSaveTypeMOD)
        return job->module->saveProtrackerModule(path) == 0;
    return job->module->saveExtendedModule(path) == 0;
}

} // namespace

bool ModuleEditor::saveSong(const char* fileName, ModSaveTypes type)
{
    KW_ASSERT(type == ModSaveTypeXM || type == ModSaveTypeMOD);
    SaveJob job = {module, type};
    if (!AtomicSave::save(fileName, writeSong, &job))
        return false;
    saveType = type;
    // The name is the file written, extension or none: a name re-extended
    // here would send the next save to another file.
    moduleFileName = System::makeAbsolutePath(KwString(fileName));
    ownFile = AtomicSave::identify(moduleFileName.getStrBuffer());
    changed = false;
    return true;
}

zp_sint32 ModuleEditor::saveBackup(const char* fileName)
{
    return module->saveExtendedModule(fileName);
}

void ModuleEditor::adjustExtension(bool removeOldExtension)
{
    const char* extension = nullptr;
    switch (saveType) {
    case ModSaveTypeXM: extension = ".xm"; break;
    case ModSaveTypeMOD: extension = ".mod"; break;
    default: KW_ASSERT(false); return;
    }
    // A name that has the extension in any case keeps it: SONG.XM re-extended
    // would name a second file beside it.
    if (removeOldExtension)
        moduleFileName = moduleFileName.withExtensionReplaced(extension);
    else
        moduleFileName.append(extension);
}

KwString ModuleEditor::getModuleFileNameFull(ModSaveTypes type)
{
    const KwString stored = moduleFileName;
    if (type != ModSaveTypeDefault) {
        const ModSaveTypes oldType = saveType;
        saveType = type;
        adjustExtension(true);
        saveType = oldType;
    }
    const KwString result = moduleFileName;
    moduleFileName = stored;
    return result;
}

KwString ModuleEditor::getModuleFileName(ModSaveTypes type)
{
    const KwString full = getModuleFileNameFull(type);
    const char* text = full.getStrBuffer();
    for (kw_int32 i = (kw_int32)full.length() - 1; i >= 1; i--)
        if (text[i] == '/' || text[i] == '\\')
            return KwString(text + i + 1);
    return full;
}

bool ModuleEditor::isEmpty() const
{
    if (module->header.patnum != 1)
        return false;
    if (!isPatternEmpty(module->phead[0]))
        return false;
    return module->getNumUsedInstruments() == 0;
}

KwString ModuleEditor::getTempFilename()
{
    return System::getTempFileName();
}

void ModuleEditor::enterCriticalSection()
{
    if (playerCriticalSection)
        playerCriticalSection->enter(true);
}

void ModuleEditor::leaveCriticalSection()
{
    if (playerCriticalSection)
        playerCriticalSection->leave(true);
}
